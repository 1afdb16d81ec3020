// The demo as a newcomer sees it: scripts/demo.sh on a terminal of its own,
// the emulated PC's serial line on it, the keys typed at it.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "behaviours/behaviours.hpp"
#include "pty/session.hpp"
#include "pty/terminal_modes.hpp"
#include "pty/wait_status.hpp"

namespace {

using namespace std::chrono_literals;

// A boot under emulation on a loaded machine, then three of the values.
constexpr auto patience = 300s;

// What the demo says first. Built at its first use, where an exception
// can be caught.
const std::vector<std::string>& introduction()
{
    static const std::vector<std::string> lines = {
        "lptwatch on an emulated PC whose parallel port counts up once a second, on this terminal.",
        "Any key ends it (status 0); Ctrl-A then B sends the serial line's break, the break key "
        "(^C, 255).",
        "Ctrl-A then X switches the PC off.",
    };
    return lines;
}

// The value of a line "PORT #378:N", nothing when it is any other line.
std::optional<int> port_value(const std::string& line)
{
    constexpr std::string_view label = "PORT #378:";
    if (!line.starts_with(label) || line.size() > label.size() + 3)
        return std::nullopt;
    int value = 0;
    for (const char digit : line.substr(label.size())) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    if (value > 255 || line != behaviours::line_for(static_cast<std::uint8_t>(value)))
        return std::nullopt;
    return value;
}

// Whether `text` is how a line of the port begins, the empty text included.
bool begins_a_port_line(std::string_view text)
{
    for (int value = 0; value <= 255; ++value)
        if (behaviours::line_for(static_cast<std::uint8_t>(value)).starts_with(text))
            return true;
    return false;
}

// What the terminal received, line by line as a person reads it, and the
// port's values in the order they showed, each once however many lines it had.
class Transcript {
public:
    void add(std::string_view bytes)
    {
        pending_.append(bytes);
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            // Carriage returns at either end show nothing: each line end
            // passes through two terminals that add one, and QEMU's last
            // line has one after its line feed.
            const std::size_t first = line.find_first_not_of('\r');
            line = first == std::string::npos
                       ? ""
                       : line.substr(first, line.find_last_not_of('\r') - first + 1);
            const std::optional<int> value = port_value(line);
            if (value && (values_.empty() || values_.back() != *value))
                values_.push_back(*value);
            lines_.push_back(std::move(line));
        }
    }

    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<int>& values() const { return values_; }

private:
    std::string pending_;
    std::vector<std::string> lines_;
    std::vector<int> values_;
};

struct DemoCase {
    const char* name;
    std::string_view keys;
    int exit_status;
    std::vector<std::string> last_lines;  // after lptwatch's lines of the port
    // The first of them may end a line of the port that the end cut short.
    bool cuts_a_line_short;
};

// gtest names a failing case by this instead of its bytes.
void PrintTo(const DemoCase& c, std::ostream* out)
{
    *out << c.name;
}

class Demo : public testing::TestWithParam<DemoCase> {};

TEST_P(Demo, ShowsTheCountAndEndsWithLptwatchsStatus)
{
    const DemoCase& c = GetParam();
    pty::Session session;
    Transcript transcript;
    session.on_output([&](std::string_view bytes) { transcript.add(bytes); });
    const termios before = session.modes();
    session.start({.arguments = {LPTWATCH_DEMO, "--built", LPTWATCH_BUILT}});

    // Three values: the count is seen to go on, not only to start.
    ASSERT_TRUE(session.pump_until([&] { return transcript.values().size() >= 3; }, patience))
        << "the demo never showed three of the port's values; it wrote "
        << transcript.lines().size() << " lines";
    session.type(c.keys);
    const int status = session.wait_for_exit(60s);

    ASSERT_TRUE(WIFEXITED(status)) << pty::describe_wait_status(status);
    EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    EXPECT_TRUE(pty::same_modes(session.modes(), before)) << "the terminal's modes differ";

    std::vector<std::string> lines = transcript.lines();
    // Switched off, QEMU may still pass on a piece of the line the guest was
    // sending after its own last line; the demo puts its closing line on a
    // line of its own, after that piece or an empty line.
    if (c.cuts_a_line_short && lines.size() >= 2 && begins_a_port_line(lines[lines.size() - 2]))
        lines.erase(lines.end() - 2);
    ASSERT_GE(lines.size(), introduction().size() + 1 + c.last_lines.size());
    const auto end_of_intro = lines.begin() + static_cast<std::ptrdiff_t>(introduction().size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), end_of_intro), introduction());
    const auto last_lines = lines.end() - static_cast<std::ptrdiff_t>(c.last_lines.size());
    std::vector<std::string> seen_last(last_lines, lines.end());
    if (c.cuts_a_line_short && seen_last.front().ends_with(c.last_lines.front())) {
        std::string cut =
            seen_last.front().substr(0, seen_last.front().size() - c.last_lines.front().size());
        // Cut before its line feed, it may keep the carriage returns before.
        cut.erase(cut.find_last_not_of('\r') + 1);
        EXPECT_TRUE(begins_a_port_line(cut)) << "before QEMU's last line: '" << cut << "'";
        seen_last.front() = c.last_lines.front();
    }
    EXPECT_EQ(seen_last, c.last_lines);
    // Between them, lptwatch's lines alone.
    for (auto line = end_of_intro; line != last_lines; ++line)
        EXPECT_TRUE(port_value(*line)) << "not a line of the port's value: '" << *line << "'";

    const std::vector<int>& values = transcript.values();
    EXPECT_EQ(values.front(), 0) << "the count starts at 0";
    for (std::size_t at = 1; at < values.size(); ++at)
        EXPECT_EQ(values[at], (values[at - 1] + 1) % 256)
            << "the count went from " << values[at - 1] << " to " << values[at];
}

// Ctrl-A then B and Ctrl-A then X are QEMU's: a break condition on the
// serial line, and the PC switched off.
INSTANTIATE_TEST_SUITE_P(
    OnThisTerminal, Demo,
    testing::Values(DemoCase{"AKey", "x", 0, {"demo: lptwatch ended with status 0"}, false},
                    DemoCase{"CtrlAThenBTheBreak",
                             "\001b",
                             255,
                             {"^C", "demo: lptwatch ended with status 255"},
                             false},
                    DemoCase{
                        "CtrlAThenXTheSwitchOff",
                        "\001x",
                        1,
                        {"QEMU: Terminated", "demo: the PC was switched off before lptwatch ended"},
                        true}),
    [](const testing::TestParamInfo<DemoCase>& parameter) {
        return std::string(parameter.param.name);
    });

}  // namespace
