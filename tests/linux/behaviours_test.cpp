// The table of behaviours, played on a pseudo-terminal by the Linux build.
#include <csignal>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "behaviours/behaviours.hpp"
#include "process/wait_status.hpp"
#include "screen_session.hpp"

namespace {

using behaviours::Case;
using behaviours::Ending;

std::string port_values(const Case& c)
{
    std::string text;
    for (const std::uint8_t value : c.port_values)
        text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
}

std::string cursor_to(int row, int column)
{
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The byte the terminal queues for a key, after its input translation.
char queued_form(std::uint8_t key, const termios& modes)
{
    if (key == '\r' && (modes.c_iflag & ICRNL) != 0)
        return '\n';
    return static_cast<char>(key);
}

class Behaviour : public testing::TestWithParam<Case> {};

TEST_P(Behaviour, ScreenStatusAndInputAsAPersonSeesThem)
{
    const Case& c = GetParam();
    Launch launch;
    launch.program = LPTWATCH_SCRIPTED;
    launch.environment = {"LPTWATCH_TEST_PORT_VALUES=" + port_values(c)};
    launch.rows = c.rows;
    launch.columns = c.columns;
    launch.gated = c.ending != Ending::key_at_start;
    // Type-ahead behind a line editor is not echoed before the program starts.
    launch.echo = c.ending != Ending::key_at_start;
    ScreenSession session(launch);

    if (c.start_row > 0)
        session.screen().feed(cursor_to(c.start_row - 1, 0) +
                              std::string(behaviours::earlier_output));
    session.screen().feed(cursor_to(c.start_row, c.start_column));
    const termios before = session.modes();
    if (c.ending == Ending::key_at_start)
        session.type_ahead(std::string(1, static_cast<char>(c.key)));
    session.start();

    if (launch.gated) {
        for (int line = 1; line < c.lines; ++line) {
            session.await_port_read();
            session.let_port_read();
        }
        session.await_port_read();
        if (c.ending == Ending::key) {
            session.type(std::string(1, static_cast<char>(c.key)));
            session.await_queued_input(1);
        } else {
            // Keys typed before the break are thrown away with it.
            session.type("abc");
            session.await_queued_input(3);
            session.send_signal(SIGINT);
        }
        session.let_port_read();
    }
    const int status = session.wait_for_exit();

    ASSERT_TRUE(WIFEXITED(status)) << process::describe_wait_status(status);
    EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    const behaviours::Screen expected = behaviours::expected_screen(c);
    for (int row = 0; row < c.rows; ++row)
        EXPECT_EQ(session.screen().row_text(row), expected.rows[static_cast<std::size_t>(row)])
            << "row " << row;
    EXPECT_EQ(session.screen().cursor_row(), expected.cursor_row);
    EXPECT_EQ(session.screen().cursor_column(), expected.cursor_column);
    EXPECT_TRUE(pty::same_modes(session.modes(), before));
    EXPECT_EQ(session.error_output(), "");
    if (c.ending == Ending::break_key)
        EXPECT_EQ(session.take_queued_input(), "");
    else
        EXPECT_EQ(session.take_queued_input(), std::string(1, queued_form(c.key, before)));
}

INSTANTIATE_TEST_SUITE_P(Linux, Behaviour, testing::ValuesIn(behaviours::cases()),
                         [](const testing::TestParamInfo<Case>& parameter) {
                             return behaviours::test_name(parameter.param);
                         });

}  // namespace
