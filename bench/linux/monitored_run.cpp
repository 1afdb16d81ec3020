#include "monitored_run.hpp"

#include <stdexcept>

#include <sys/wait.h>

#include "process/wait_status.hpp"
#include "pty/session.hpp"
#include "terminal_reader.hpp"

namespace {

// Generous, for a program slowed down by valgrind or strace.
constexpr std::chrono::milliseconds start_limit(30'000);
constexpr std::chrono::milliseconds end_limit(10'000);

constexpr char key = 'q';

// Non-canonical and without echo from the start, as lptwatch sets it: the
// floor program then sees the key as lptwatch does, and nothing is echoed.
// The output modes, which the written lines go through, stay the driver's.
// Unwatched, so that the reader sees the end once the program closes it.
pty::Terminal measuring_terminal()
{
    pty::Terminal terminal;
    terminal.watched_after_start = false;
    terminal.adjust_modes = [](termios& modes) {
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
    };
    return terminal;
}

}  // namespace

RunResult run_until_key(const pty::Command& command, std::optional<KeyTiming> timing)
{
    pty::Session session(measuring_terminal());
    TerminalReader reader(session);
    session.start(command);
    RunResult result;
    try {
        if (!timing)
            session.type(std::string(1, key));
        result.first_line = reader.first_line(start_limit);
        if (timing) {
            reader.lines_during(timing->warm_up);
            const auto opened = std::chrono::steady_clock::now();
            result.window_lines = reader.lines_during(timing->window);
            result.window_length = std::chrono::steady_clock::now() - opened;
            session.type(std::string(1, key));
        }
        reader.drain_until_closed(end_limit);
        const int status = session.wait_for_exit(end_limit);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("ended with " + process::describe_wait_status(status) +
                                     " instead of 0 after the key");
    } catch (const std::exception& failure) {
        throw std::runtime_error(command.arguments.front() + ": " + failure.what() +
                                 "; its last output: " + reader.recent_output());
    }
    result.lines = reader.total_lines();
    return result;
}
