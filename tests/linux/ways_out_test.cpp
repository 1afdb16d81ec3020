// Every way the Linux program can end, and what it leaves behind: the
// terminal's modes as they were, and the right status; and its waits on the
// way, for a terminal that takes no output and a line that is not paced.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/io.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "process/wait_status.hpp"
#include "screen_session.hpp"
#include "temporary_file.hpp"

namespace {

Launch scripted(bool gated)
{
    Launch launch;
    launch.program = LPTWATCH_SCRIPTED;
    launch.environment = {"LPTWATCH_TEST_PORT_VALUES=17"};
    launch.gated = gated;
    return launch;
}

// Lets `count` lines through and waits at the port read after them.
void let_lines_through(ScreenSession& session, int count)
{
    for (int line = 0; line < count; ++line) {
        session.await_port_read();
        session.let_port_read();
    }
    session.await_port_read();
}

// At the port read the program waits in: a key typed, the terminal's queue
// holding it, the read let through, so that the line it makes is the last.
// Returns the wait status.
int end_with_key(ScreenSession& session, std::string_view key)
{
    session.type(key);
    session.await_queued_input(key.size());
    session.let_port_read();
    return session.wait_for_exit();
}

bool in_monitor_mode(const termios& modes)
{
    return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

// Whether the process is inside a system call, rather than running: the
// kernel shows the call's number in /proc/PID/syscall, or "running".
bool inside_a_system_call(pid_t process)
{
    std::ifstream state("/proc/" + std::to_string(process) + "/syscall");
    long number = -1;
    return static_cast<bool>(state >> number);
}

// The program waits for a terminal that takes no output (TCOOFF): SIGTERM
// must end it there, by the signal, with the terminal's modes as `before`.
void expect_sigterm_ends_the_wait(ScreenSession& session, const termios& before)
{
    session.send_signal(SIGTERM);
    const int status = session.wait_for_exit();
    tcflow(session.terminal(), TCOON);

    ASSERT_TRUE(WIFSIGNALED(status)) << process::describe_wait_status(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(pty::same_modes(session.modes(), before));
}

// A case is named by its signal, as the shell's kill names it: SIGTERM.
std::string signal_name(const testing::TestParamInfo<int>& parameter)
{
    return std::string("SIG") + sigabbrev_np(parameter.param);
}

class TerminationSignal : public testing::TestWithParam<int> {};

TEST_P(TerminationSignal, RestoresTheTerminalAndEndsByTheSignal)
{
    const int number = GetParam();
    ScreenSession session(scripted(true));
    const termios before = session.modes();
    session.start();
    let_lines_through(session, 2);
    session.send_signal(number);
    session.let_port_read();
    const int status = session.wait_for_exit();

    ASSERT_TRUE(WIFSIGNALED(status)) << process::describe_wait_status(status);
    EXPECT_EQ(WTERMSIG(status), number);
    EXPECT_TRUE(pty::same_modes(session.modes(), before));
    EXPECT_EQ(session.screen().row_text(2), "PORT #378:17");
    EXPECT_EQ(session.screen().row_text(3), "");
}

INSTANTIATE_TEST_SUITE_P(Linux, TerminationSignal, testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         signal_name);

TEST(WaysOut, SigtermEndsItWhileTheTerminalTakesNoOutput)
{
    ScreenSession session(scripted(false));
    const termios before = session.modes();
    session.start();
    ASSERT_TRUE(session.await_modes(in_monitor_mode));
    // Output suspended: the program waits for room that never comes.
    tcflow(session.terminal(), TCOOFF);
    ASSERT_TRUE(
        session.pump_until([&] { return inside_a_system_call(session.program()); }, pty::patience))
        << "the program never came to wait for the terminal";
    expect_sigterm_ends_the_wait(session, before);
}

// A signal that has come before a wait begins ends the wait at once, the
// signals the program acts on let in again as at every other end of a wait:
// here SIGCONT, noted at a port read, as the line after it finds the
// terminal taking no output; SIGTERM must then still end the wait that follows.
TEST(WaysOut, ASignalPendingAsAWaitBeginsLeavesTheSignalsOpen)
{
    ScreenSession session(scripted(true));
    const termios before = session.modes();
    session.start();
    let_lines_through(session, 1);
    session.send_signal(SIGCONT);
    tcflow(session.terminal(), TCOOFF);
    session.let_port_read();
    ASSERT_TRUE(
        session.pump_until([&] { return session.program_waits_in(SYS_ppoll); }, pty::patience))
        << "the program never came to wait for the terminal";
    expect_sigterm_ends_the_wait(session, before);
}

// Stopped from outside, by SIGTSTP (which the program acts on: it restores
// the terminal and stops by SIGTSTP itself, as a shell expects to see it) or
// by SIGSTOP (which stops it where it is, in monitor mode); the shell puts
// its own modes back while the job is stopped; SIGCONT lets it go on. A
// second stop must find the program as ready for it as the first did.
class JobControl : public testing::TestWithParam<int> {};

TEST_P(JobControl, ContinuedItTakesTheTerminalAgainEachTime)
{
    const int stop_signal = GetParam();
    ScreenSession session(scripted(true));
    const termios before = session.modes();
    session.start();
    let_lines_through(session, 1);
    for (const int round : {1, 2}) {
        SCOPED_TRACE("stop " + std::to_string(round));
        session.send_signal(stop_signal);
        session.let_port_read();

        const std::optional<int> stop = session.await_stop();
        ASSERT_TRUE(stop.has_value()) << "it never stopped";
        EXPECT_EQ(*stop, stop_signal) << "stopped by SIG" << sigabbrev_np(*stop);
        if (stop_signal == SIGTSTP) {
            EXPECT_TRUE(pty::same_modes(session.modes(), before)) << "not restored while stopped";
        }
        ASSERT_EQ(tcsetattr(session.terminal(), TCSANOW, &before), 0);

        session.send_signal(SIGCONT);
        EXPECT_TRUE(session.await_modes(in_monitor_mode))
            << "the monitor modes were not applied again";
        session.await_port_read();
    }
    // Ctrl-C is a key again, not the break.
    const int status = end_with_key(session, "\x03");

    ASSERT_TRUE(WIFEXITED(status)) << process::describe_wait_status(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(pty::same_modes(session.modes(), before));
    EXPECT_EQ(session.screen().row_text(3), "PORT #378:17");
    EXPECT_EQ(session.screen().row_text(4), "");
}

// The line's speed is the line's and its far end's: one set while the
// program was stopped (at the prompt after SIGTSTP, or from another shell) is
// kept once it goes on, and is the speed left after it ends.
TEST_P(JobControl, ASpeedSetWhileItWasStoppedStands)
{
    const int stop_signal = GetParam();
    ScreenSession session(scripted(true));
    const termios before = session.modes();
    ASSERT_NE(cfgetospeed(&before), B300);
    session.start();
    let_lines_through(session, 1);
    session.send_signal(stop_signal);
    session.let_port_read();
    ASSERT_EQ(session.await_stop(), std::optional<int>(stop_signal)) << "it never stopped";
    termios slower = session.modes();
    ASSERT_EQ(cfsetspeed(&slower, B300), 0);
    ASSERT_EQ(tcsetattr(session.terminal(), TCSANOW, &slower), 0);
    session.send_signal(SIGCONT);
    // The next port read comes once the program has taken the terminal again.
    session.await_port_read();
    const termios going_on = session.modes();
    EXPECT_TRUE(in_monitor_mode(going_on));
    EXPECT_EQ(cfgetospeed(&going_on), B300) << "the speed once it went on";
    const int status = end_with_key(session, "x");

    ASSERT_TRUE(WIFEXITED(status)) << process::describe_wait_status(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    termios after = session.modes();
    EXPECT_EQ(cfgetospeed(&after), B300) << "the speed after the end";
    ASSERT_EQ(cfsetspeed(&after, cfgetospeed(&before)), 0);
    EXPECT_TRUE(pty::same_modes(after, before)) << "the other modes after the end";
}

INSTANTIATE_TEST_SUITE_P(Linux, JobControl, testing::Values(SIGTSTP, SIGSTOP), signal_name);

// The terminal lost while the program writes to it: its other end closed,
// as when a line drops. The session's leader ignores the hang-up signal, as
// a shell that goes on does, so that the program finds out by its write: it
// ends at once with status 1 and says that the write failed, not whatever
// call happened to fail after it.
struct LostTerminal {
    const char* name;
    bool gated;  // whether the program's port reads wait for the test
    // Brings the program to where it writes when the terminal is lost, hangs
    // the terminal up and lets the program go on.
    void (*lose)(ScreenSession& session);
};

void PrintTo(const LostTerminal& lost, std::ostream* out)
{
    *out << lost.name;
}

void hang_up_between_lines(ScreenSession& session)
{
    let_lines_through(session, 1);
    session.hang_up();
    session.let_port_read();
}

void hang_up_while_the_output_is_blocked(ScreenSession& session)
{
    tcflow(session.terminal(), TCOOFF);
    ASSERT_TRUE(
        session.pump_until([&] { return session.program_waits_in(SYS_ppoll); }, pty::patience))
        << "the program never came to wait for the terminal";
    session.hang_up();
}

class LostTerminalCase : public testing::TestWithParam<LostTerminal> {};

TEST_P(LostTerminalCase, EndsItAtOnceWithTheWritesOwnFailure)
{
    const LostTerminal& lost = GetParam();
    ScreenSession session(scripted(lost.gated));
    session.start();
    ASSERT_TRUE(session.await_modes(in_monitor_mode));
    lost.lose(session);
    const int status = session.wait_for_exit();

    ASSERT_TRUE(WIFEXITED(status)) << process::describe_wait_status(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(session.error_output(),
              "lptwatch: writing to the terminal failed: Input/output error\n");
}

INSTANTIATE_TEST_SUITE_P(Linux, LostTerminalCase,
                         testing::Values(LostTerminal{"BetweenTwoLines", true,
                                                      hang_up_between_lines},
                                         LostTerminal{"WhileTheOutputIsBlocked", false,
                                                      hang_up_while_the_output_is_blocked}),
                         [](const testing::TestParamInfo<LostTerminal>& parameter) {
                             return std::string(parameter.param.name);
                         });

TEST(WaysOut, StandardOutputAndInputAndArgumentsAreNotUsed)
{
    TemporaryFile output("");
    TemporaryFile input("typed ahead\n");
    Launch launch = scripted(true);
    launch.standard_output = output.descriptor();
    launch.standard_input = input.descriptor();
    launch.arguments = {"--help", "-q"};
    ScreenSession session(launch);
    session.start();
    let_lines_through(session, 2);
    const int status = end_with_key(session, "x");

    ASSERT_TRUE(WIFEXITED(status)) << process::describe_wait_status(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(session.screen().row_text(2), "PORT #378:17");
    EXPECT_EQ(session.screen().row_text(3), "");
    EXPECT_EQ(output.size(), 0);
    // The input file shares its offset with the program: it was never read.
    EXPECT_EQ(lseek(input.descriptor(), 0, SEEK_CUR), 0);
}

// How many calls in `trace`, strace's lines, make the ioctl request `request`.
std::size_t calls_asking(const std::string& trace, const std::string& request)
{
    const std::string asking = ", " + request + ",";
    std::size_t count = 0;
    for (auto at = trace.find(asking); at != std::string::npos; at = trace.find(asking, at + 1))
        ++count;
    return count;
}

// A pseudo-terminal is no serial line: its driver answers no TIOCGSERIAL and
// keeps no count of what it holds for the other end, so the program writes
// each line and goes on, with no look at the terminal's queue; the look for
// a waiting key is its only ioctl a line.
TEST(Unpaced, APseudoTerminalGetsNoPace)
{
    constexpr int lines = 20;
    Launch launch = scripted(true);
    // The trace on standard error, which the session keeps apart from the screen.
    launch.started_by = {"strace", "-qq", "-e", "trace=ioctl", "-e", "signal=none", "--"};
    // The sanitizers' leak check, where the build has it, cannot run under a tracer.
    launch.environment.emplace_back("LSAN_OPTIONS=detect_leaks=0");
    ScreenSession session(launch);
    session.start();
    let_lines_through(session, lines - 1);
    const int status = end_with_key(session, "x");
    const std::string trace = session.error_output();

    ASSERT_TRUE(WIFEXITED(status)) << process::describe_wait_status(status) << "\n" << trace;
    EXPECT_EQ(WEXITSTATUS(status), 0) << trace;
    EXPECT_EQ(session.screen().row_text(lines - 1), "PORT #378:17");
    EXPECT_EQ(calls_asking(trace, "FIONREAD"), lines) << trace;
    EXPECT_EQ(calls_asking(trace, "TIOCOUTQ"), 0U) << trace;
}

TEST(WaysOut, KeepsTheTerminalsColours)
{
    ScreenSession session(scripted(true));
    session.screen().feed("\x1b[31m");
    session.start();
    let_lines_through(session, 0);
    const int status = end_with_key(session, "x");

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << process::describe_wait_status(status);
    ASSERT_EQ(session.screen().row_text(0), "PORT #378:17");
    for (int column = 0; column < 12; ++column)
        EXPECT_EQ(session.screen().foreground_index(0, column), 1) << "column " << column;
}

// Runs a program that must refuse to run: status 1, never stopped (a
// background job that sets the terminal's modes is, by SIGTTOU), nothing on
// the terminal, its modes untouched. Returns what it said on standard error.
std::string refusal_of(const Launch& launch)
{
    ScreenSession session(launch);
    const termios before = session.modes();
    session.start();
    const std::optional<int> stop = session.await_stop();
    if (stop.has_value()) {
        ADD_FAILURE() << "stopped by SIG" << sigabbrev_np(*stop);
        return "";
    }
    const int status = session.wait_for_exit();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << process::describe_wait_status(status);
    EXPECT_EQ(session.output(), "");
    EXPECT_TRUE(pty::same_modes(session.modes(), before));
    return session.error_output();
}

TEST(Refusal, WithoutAControllingTerminal)
{
    Launch launch = scripted(false);
    launch.controlling_terminal = false;
    EXPECT_EQ(refusal_of(launch),
              "lptwatch: no controlling terminal to show the port on (/dev/tty: No such device "
              "or address)\n");
}

Launch shipped(bool background_job, bool controlling_terminal)
{
    Launch launch;
    launch.program = LPTWATCH_SHIPPED;
    launch.background_job = background_job;
    launch.controlling_terminal = controlling_terminal;
    return launch;
}

// The refusal names the port and both routes' reasons, on one line.
void expect_port_refusal(const std::string& message)
{
    EXPECT_EQ(message.find("lptwatch: cannot read I/O port 0x378 (ioperm: "), 0U) << message;
    EXPECT_NE(message.find("; /dev/port: "), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
}

bool port_refused_here()
{
    return ioperm(0x378, 1, 1) != 0 && access("/dev/port", R_OK) != 0;
}

// The port is asked for before the terminal is touched, so that a refusal
// is the port's, told as such, wherever the program runs.
struct RefusedLaunch {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    Launch launch;
};

void PrintTo(const RefusedLaunch& refused, std::ostream* out)
{
    *out << refused.name;
}

class RefusedPort : public testing::TestWithParam<RefusedLaunch> {};

TEST_P(RefusedPort, IsToldBeforeTheTerminalIsTouched)
{
    if (!port_refused_here())
        GTEST_SKIP() << "this machine grants port access, so the refusal cannot be shown here";
    expect_port_refusal(refusal_of(GetParam().launch));
}

INSTANTIATE_TEST_SUITE_P(Shipped, RefusedPort,
                         testing::Values(RefusedLaunch{"InTheForeground", shipped(false, true)},
                                         RefusedLaunch{"AsABackgroundJob", shipped(true, true)},
                                         RefusedLaunch{"WithoutAControllingTerminal",
                                                       shipped(false, false)}),
                         [](const testing::TestParamInfo<RefusedLaunch>& parameter) {
                             return std::string(parameter.param.name);
                         });

TEST(Refusal, AKernelWithoutRawPortAccessPointsToTheDriver)
{
    const bool no_ioperm = ioperm(0x378, 1, 1) != 0 && errno == ENOSYS;
    const bool no_dev_port = access("/dev/port", F_OK) != 0 && errno == ENOENT;
    const bool no_driver = access("/proc/sys/dev/parport", F_OK) != 0;
    if (!no_ioperm || !no_dev_port || !no_driver)
        GTEST_SKIP() << "this kernel has ioperm, /dev/port or the parallel-port driver";
    // Root gets this too: no privilege brings a route the kernel lacks.
    EXPECT_EQ(refusal_of(shipped(false, true)),
              "lptwatch: cannot read I/O port 0x378 (ioperm: Function not implemented; "
              "/dev/port: No such file or directory; parallel-port driver: not loaded): this "
              "kernel has neither the ioperm call nor /dev/port, but its parallel-port driver "
              "may reach the port: load the driver, as root: modprobe -a parport_pc ppdev, and "
              "join the group that owns /dev/parportN\n");
}

}  // namespace
