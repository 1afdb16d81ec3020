// The terminal's reader stops reading: the program writes until the
// terminal takes no more, its write meeting EAGAIN, most often after a part
// of a line (the line end, which the terminal sends as two bytes, no longer
// fits), and waits. Meanwhile the port changes. Once the reader reads again
// the program must go on by itself, with no key: the rest of the cut line
// once, then lines of the new value, every line whole.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "behaviours/behaviours.hpp"
#include "process/wait_status.hpp"
#include "screen_session.hpp"
#include "temporary_file.hpp"

namespace {

using behaviours::line_for;

// The program's line end, "\r\n", as the terminal sends it on (ONLCR).
constexpr std::string_view line_end = "\r\r\n";

// Where the program finds the file whose first byte is the port.
constexpr int port_source_number = 3;

// Waits, reading nothing of the program's output, until `done`.
template <typename Condition>
bool await_unread(Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + pty::patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Every line of `output`, in turn, is `first`'s line and then,
// from some line on, `second`'s, and nothing follows the last line end.
::testing::AssertionResult whole_lines_of(std::string_view output, std::uint8_t first,
                                          std::uint8_t second)
{
    bool second_come = false;
    std::size_t number = 0;
    while (!output.empty()) {
        const std::size_t end = output.find(line_end);
        if (end == std::string_view::npos)
            return ::testing::AssertionFailure()
                   << "after " << number << " lines, output not ended by a line end: \"" << output
                   << "\"";
        const std::string_view line = output.substr(0, end);
        second_come = second_come || line == line_for(second);
        if (line != line_for(second_come ? second : first))
            return ::testing::AssertionFailure()
                   << "line " << number << " is \"" << line
                   << "\" (escaped: " << ::testing::PrintToString(std::string(line)) << ")";
        output.remove_prefix(end + line_end.size());
        ++number;
    }
    if (!second_come)
        return ::testing::AssertionFailure() << "no line of " << int{second} << " among " << number;
    return ::testing::AssertionSuccess();
}

// The value before the change: lines of three lengths, so that the terminal
// cuts one of them at a different place.
class HeldOutput : public testing::TestWithParam<std::uint8_t> {};

TEST_P(HeldOutput, GoesOnByItselfWithTheNewValueEveryLineWhole)
{
    const std::uint8_t first = GetParam();
    const std::uint8_t second = first == 17 ? 200 : 17;
    TemporaryFile port(std::string(1, static_cast<char>(first)));
    Launch launch;
    launch.program = LPTWATCH_SCRIPTED;
    launch.environment = {"LPTWATCH_TEST_PORT_SOURCE=" + std::to_string(port_source_number)};
    launch.passed = {{port.descriptor(), port_source_number}};
    ScreenSession session(launch);
    session.start();

    ASSERT_TRUE(await_unread([&] { return session.program_waits_in(SYS_ppoll); }))
        << "the program never came to wait for the terminal to take output";
    const auto value = static_cast<char>(second);
    ASSERT_EQ(pwrite(port.descriptor(), &value, 1, 0), 1);

    const std::string new_line = line_for(second) + std::string(line_end);
    EXPECT_TRUE(session.pump_until(
        [&] { return session.output().find(new_line) != std::string::npos; }, pty::patience))
        << "no line of the new value once the terminal took output again; "
        << session.output().size() << " bytes came";
    session.type("k");
    const int status = session.wait_for_exit();

    ASSERT_TRUE(WIFEXITED(status)) << process::describe_wait_status(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(whole_lines_of(session.output(), first, second));
    EXPECT_EQ(session.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(Linux, HeldOutput, testing::Values(5, 17, 255),
                         [](const testing::TestParamInfo<std::uint8_t>& parameter) {
                             return "From" + std::to_string(parameter.param);
                         });

}  // namespace
