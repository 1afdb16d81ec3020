// The demo as a newcomer sees it: scripts/demo.sh on a terminal of its own,
// the emulated PC's serial line on it, the keys typed at it.
#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "behaviours/behaviours.hpp"
#include "process/loaded_processor.hpp"
#include "process/wait_status.hpp"
#include "pty/session.hpp"
#include "pty/terminal_modes.hpp"
#include "screen/terminal_screen.hpp"

namespace {

using namespace std::chrono_literals;

// A boot under emulation on a loaded machine, then three of the values.
constexpr auto patience = 300s;
// How long the whole test may take (TIMEOUT in tests/demo/CMakeLists.txt).
constexpr std::chrono::seconds time_limit{600};

// A terminal window as wide as many are, so that the introduction's lines
// stay on one row each.
constexpr unsigned short rows = 24;
constexpr unsigned short columns = 120;

pty::Terminal terminal_window()
{
    pty::Terminal terminal;
    terminal.size = {rows, columns, 0, 0};
    return terminal;
}

// What the demo says first. Built at its first use, where an exception
// can be caught.
const std::vector<std::string>& introduction()
{
    static const std::vector<std::string> lines = {
        "lptwatch on an emulated PC whose parallel port counts up once a second, on this terminal.",
        "Any key ends it (status 0); Ctrl-A then b sends the serial line's break, the break key "
        "(^C, 255).",
        "Ctrl-A then x switches the PC off (status 3).",
    };
    return lines;
}

// QEMU's own line as it switches the PC off, on a row of its own.
constexpr std::string_view switched_off = "QEMU: Terminated";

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

// The port's values in the order their lines showed them, each once however
// many lines it had.
std::vector<int> values_shown(std::span<const std::string> lines)
{
    std::vector<int> values;
    for (const std::string& line : lines) {
        const std::optional<int> value = port_value(line);
        if (value && (values.empty() || values.back() != *value))
            values.push_back(*value);
    }
    return values;
}

// How many of the port's values the terminal has shown so far, from what it
// received line by line.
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
            if (value && value != last_value_) {
                ++values_;
                last_value_ = value;
            }
            ++lines_;
        }
    }

    std::size_t lines() const { return lines_; }
    std::size_t values() const { return values_; }

private:
    std::string pending_;
    std::size_t lines_ = 0;
    std::size_t values_ = 0;
    std::optional<int> last_value_;
};

struct DemoCase {
    const char* name;
    std::string_view keys;
    int exit_status;
    std::vector<std::string> last_lines;  // after lptwatch's lines of the port
    // Switched off, QEMU's line cuts the port's last line short, or comes
    // after it.
    bool switches_off;
};

// Ctrl-A then x is QEMU's: the PC switched off. QEMU's own line comes on a
// row of its own, and nothing of the PC's after it.
DemoCase switching_off()
{
    return {"CtrlAThenXTheSwitchOff",
            "\001x",
            3,
            {std::string(switched_off), "demo: the PC was switched off before lptwatch ended"},
            true};
}

// gtest names a failing case by this instead of its bytes.
void PrintTo(const DemoCase& c, std::ostream* out)
{
    *out << c.name;
}

pty::Command demo_command()
{
    return {.arguments = {LPTWATCH_DEMO, "--built", LPTWATCH_BUILT},
            .added_environment = {"LPTWATCH_VM_CACHE=" LPTWATCH_VM_CACHE}};
}

// The demo started by `command`, `c.keys` typed once it has shown the count
// going on, and the screen it leaves.
void run_demo(const DemoCase& c, const pty::Command& command)
{
    pty::Session session(terminal_window());
    Transcript transcript;
    TerminalScreen screen(rows, columns);
    session.on_output([&](std::string_view bytes) {
        transcript.add(bytes);
        screen.feed(bytes);
    });
    const termios before = session.modes();
    session.start(command);

    // Three values: the count is seen to go on, not only to start. Their
    // lines are all in when a fourth has come, whose last line a switch-off
    // may cut short.
    ASSERT_TRUE(session.pump_until([&] { return transcript.values() >= 4; }, patience))
        << "the demo never showed four of the port's values; it wrote " << transcript.lines()
        << " lines";
    session.type(c.keys);
    const int status = session.wait_for_exit(60s);

    ASSERT_TRUE(WIFEXITED(status)) << process::describe_wait_status(status);
    EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    EXPECT_TRUE(pty::same_modes(session.modes(), before)) << "the terminal's modes differ";

    // The rows as a person reads them. Whatever the preparation (the
    // packages' check, the kernel's fetch) printed comes before the
    // introduction.
    const std::vector<std::string> lines = screen.history();
    const auto intro = std::ranges::find(lines, introduction().front());
    ASSERT_NE(intro, lines.end()) << "the demo never introduced itself";
    ASSERT_GE(lines.end() - intro,
              static_cast<std::ptrdiff_t>(introduction().size() + c.last_lines.size()));
    const auto end_of_intro = intro + static_cast<std::ptrdiff_t>(introduction().size());
    EXPECT_EQ(std::vector<std::string>(intro, end_of_intro), introduction());

    const auto last_lines = lines.end() - static_cast<std::ptrdiff_t>(c.last_lines.size());
    EXPECT_EQ(std::vector<std::string>(last_lines, lines.end()), c.last_lines);
    auto end_of_port_lines = last_lines;
    if (c.switches_off) {
        // The row above QEMU's: the port's last line, as far as it came.
        ASSERT_NE(last_lines, end_of_intro) << "no line of the port before QEMU's";
        const std::string& cut = *(last_lines - 1);
        EXPECT_TRUE(!cut.empty() && begins_a_port_line(cut))
            << "above QEMU's last line: '" << cut << "'";
        end_of_port_lines = last_lines - 1;
    }
    // Between them, lptwatch's lines alone.
    for (auto line = end_of_intro; line != end_of_port_lines; ++line)
        EXPECT_TRUE(port_value(*line)) << "not a line of the port's value: '" << *line << "'";

    const std::vector<int> values = values_shown({end_of_intro, end_of_port_lines});
    ASSERT_GE(values.size(), 3U) << "the count did not go on";
    EXPECT_EQ(values.front(), 0) << "the count starts at 0";
    for (std::size_t at = 1; at < values.size(); ++at)
        EXPECT_EQ(values[at], (values[at - 1] + 1) % 256)
            << "the count went from " << values[at - 1] << " to " << values[at];
}

class Demo : public testing::TestWithParam<DemoCase> {};

TEST_P(Demo, ShowsTheCountAndEndsWithItsStatus)
{
    run_demo(GetParam(), demo_command());
}

// Ctrl-A then b is QEMU's too: a break condition on the serial line.
INSTANTIATE_TEST_SUITE_P(
    OnThisTerminal, Demo,
    testing::Values(DemoCase{"AKey", "x", 0, {"demo: lptwatch ended with status 0"}, false},
                    DemoCase{"CtrlAThenBTheBreak",
                             "\001b",
                             255,
                             {"^C", "demo: lptwatch ended with status 255"},
                             false},
                    switching_off()),
    [](const testing::TestParamInfo<DemoCase>& parameter) {
        return std::string(parameter.param.name);
    });

// On a loaded machine, where QEMU, the relay and the terminal each wait their
// turn: the demo and this test's terminal kept to one processor beside a busy
// loop, switched off again and again.
TEST(DemoOnALoadedProcessor, SwitchedOffEndsWithQemusLineOnARowOfItsOwnEveryTime)
{
    constexpr int runs = 4;
    const process::LoadedProcessor loaded(time_limit);
    for (int run = 1; run <= runs && !testing::Test::HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + " of " + std::to_string(runs));
        run_demo(switching_off(), demo_command());
    }
}

}  // namespace
