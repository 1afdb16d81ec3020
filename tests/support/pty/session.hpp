// A program run on a fresh pseudo-terminal as its controlling terminal, the
// way a shell runs a command in a terminal window: in its own process group,
// the foreground job of a session that a small holder process leads. The
// caller plays the person at the keyboard and gets every byte the program
// writes; what it does with them (count lines, keep a screen) is its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include "command.hpp"
#include "process/descriptor.hpp"

namespace pty {

// How long a wait lasts unless told otherwise: generous, for a loaded machine.
inline constexpr std::chrono::milliseconds patience{10'000};

struct Terminal {
    winsize size{24, 80, 0, 0};
    // Changes the modes the pty driver starts with, before the program runs.
    std::function<void(termios&)> adjust_modes;
    // Without it the program finds no /dev/tty, though the terminal is its
    // standard input and output.
    bool controlling_terminal = true;
    // The program as the terminal's foreground job, or in the background, as
    // a shell runs `program &`: then the terminal's modes are not its to set.
    bool foreground_job = true;
    // Whether the session keeps its own descriptor of the terminal while the
    // program runs, to look at the modes and the queued input. Without it the
    // master sees the end (closed()) as soon as the program closes the terminal.
    bool watched_after_start = true;
};

class Session {
public:
    using OutputHandler = std::function<void(std::string_view)>;

    // Opens the terminal; the program starts with start().
    explicit Session(const Terminal& terminal = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Gets every chunk the program writes, as the waits below read them.
    void on_output(OutputHandler handler) { on_output_ = std::move(handler); }

    // Returns once the program runs; throws, saying why, when it cannot start.
    // What was typed before stays waiting for it.
    void start(const Command& command);

    // Keystrokes at the keyboard.
    void type(std::string_view keys);
    // Keystrokes typed before start(), once the terminal has queued them.
    void type_ahead(std::string_view keys, std::chrono::milliseconds limit = patience);
    // Throws when the terminal has not queued `bytes` typed bytes in time.
    void await_queued_input(std::size_t bytes, std::chrono::milliseconds limit = patience);

    // Reads the program's output until `done`, false when `limit` passed
    // first. A descriptor that `done` reads from can be given to wake on.
    bool pump_until(const std::function<bool()>& done, std::chrono::steady_clock::duration limit,
                    int woken_by = -1);
    // Every holder of the terminal has closed it and all it wrote was read.
    bool closed() const { return closed_; }

    void send_signal(int number);
    // Closes the master, as when a line drops.
    void hang_up();

    // The program's wait status once it has ended, with its last output
    // read. Past `limit` the program's process group is killed and this throws.
    int wait_for_exit(std::chrono::milliseconds limit = patience);
    // The signal that stopped the program (job control) within `limit`;
    // nothing when it ended or went on running instead.
    std::optional<int> await_stop(std::chrono::milliseconds limit = patience);
    // Whether the terminal's modes came to satisfy `accept` within `limit`.
    bool await_modes(const std::function<bool(const termios&)>& accept,
                     std::chrono::milliseconds limit = patience);

    // The session's own descriptor of the terminal the program runs on.
    int terminal() const;
    pid_t program() const { return program_; }
    termios modes() const;
    std::size_t queued_input() const;
    // Reads what waits in the terminal's input queue, without waiting.
    std::string take_queued_input();
    // What the program has written on its standard error (capture_errors).
    std::string error_output();

private:
    void pump_once(int timeout_ms, int woken_by);
    // Takes the holder's waiting reports of the program's wait statuses.
    void take_reports();
    void await_start(const process::Descriptor& start_channel, const std::string& program);
    // What the program wrote just before it ended may still be on its way.
    void drain_after_exit();

    bool controlling_terminal_;
    bool foreground_job_;
    bool watched_after_start_;
    process::Descriptor master_;
    process::Descriptor own_terminal_;
    std::string terminal_path_;
    process::Descriptor errors_;
    process::Descriptor reports_;
    process::Descriptor release_;  // closed to let the holder end
    pid_t holder_ = -1;
    pid_t program_ = -1;
    std::deque<int> stops_unseen_;  // the signal of each stop, oldest first
    std::optional<int> exit_status_;
    OutputHandler on_output_;
    std::vector<char> buffer_;
    std::size_t bytes_read_ = 0;
    bool closed_ = false;
};

}  // namespace pty
