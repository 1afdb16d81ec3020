// A program run on a pseudo-terminal of its own, as its controlling terminal,
// the way a shell would start it in a terminal window: for harnesses that
// play the person at the keyboard and read the screen's bytes.
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pty {

struct Command {
    std::vector<std::string> arguments;          // the program first, found on PATH when bare
    std::vector<std::string> added_environment;  // "NAME=value", over this process's environment
};

struct Terminal {
    winsize size{24, 80, 0, 0};
    // Changes the modes the pty driver starts with, before the program runs.
    std::function<void(termios&)> adjust_modes;
};

// The program starts in a new session whose controlling terminal is the
// slave; its standard input, output and error are the slave too. Ending the
// session (the destructor) kills what is left of the program's process group.
class Session {
public:
    explicit Session(const Command& command, const Terminal& terminal = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Bytes into the terminal's input, as keys typed on it.
    void type(std::string_view keys);

    // What the program wrote, waiting at most `wait` for it: nothing when the
    // wait ran out, 0 bytes once every holder of the slave has closed it.
    std::optional<std::size_t> read_some(std::span<char> into, std::chrono::milliseconds wait);

    // The program's wait status. Past `limit` the program is killed and this
    // throws. Drain the output first: a program blocked on a full terminal never ends.
    int wait_for_exit(std::chrono::milliseconds limit);

    pid_t pid() const { return child_; }
    int master() const { return master_; }

private:
    void kill_and_reap();

    int master_ = -1;
    pid_t child_ = -1;
    bool reaped_ = false;
};

// "exit status 0", "killed by signal 9 (Killed)"...
std::string describe_wait_status(int status);

}  // namespace pty
