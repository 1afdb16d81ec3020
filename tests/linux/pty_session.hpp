// A program run as the foreground job of a fresh pseudo-terminal, as a shell
// would run it (a small holder process leads the terminal's session, so the
// program's process group is not orphaned and job control works), with the terminal's screen kept by a terminal emulator and
// the program's port reads (in the test build) let through one at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "terminal_screen.hpp"

struct Launch {
    std::string program;
    std::vector<std::string> arguments;  // after the program's name
    std::vector<std::string> environment;  // NAME=VALUE, added to the test's own
    int rows = 25;
    int columns = 80;
    bool controlling_terminal = true;
    // Each port read waits for let_port_read(); otherwise the program runs freely.
    bool gated = false;
    bool echo = true;  // the terminal's echo before the program starts
    // Descriptors to give the program instead of the terminal.
    int standard_input = -1;
    int standard_output = -1;
};

class PtySession {
public:
    explicit PtySession(Launch launch);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    TerminalScreen& screen() { return screen_; }

    // Starts the program; what was typed before stays waiting for it.
    void start();

    // Keystrokes at the keyboard, and waiting until the terminal has queued them.
    void type(std::string_view keys);
    void await_queued_input(std::size_t bytes);
    // Keystrokes typed before start(), once the terminal has queued them.
    void type_ahead(std::string_view keys);

    // Waits until the program has come to its next port read, then lets it read.
    void await_port_read();
    void let_port_read();

    void send_signal(int number);
    // Closes the terminal's far end, as when a line drops.
    void hang_up();

    // The wait status once the program has ended; fails the test and kills
    // the program when it does not end in time.
    int wait_exit();
    // True once the program has stopped (job control).
    bool wait_stopped();
    // Waits until the terminal's modes satisfy `accept`.
    bool await_modes(const std::function<bool(const termios&)>& accept);

    // The test's own descriptor of the terminal the program runs on.
    int terminal() const { return slave_; }
    termios modes() const;
    std::size_t queued_input() const;
    // Reads what waits in the terminal's input queue, without waiting.
    std::string take_queued_input();
    // What the program has written on its standard error.
    std::string error_output();
    // Every byte the terminal received from the program.
    const std::string& output() const { return output_; }

private:
    // Feeds the program's output to the screen until `done` or the deadline.
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
    void pump_once(int timeout_ms);
    // The holder's ends of its pipes: the program's standard error, the
    // reports of its wait statuses, and the release at the test's end.
    struct HolderEnds {
        int errors;
        int reports;
        int release;
    };
    // Runs in the forked holder: never returns.
    [[noreturn]] void hold_session(char** arguments, char** environment, HolderEnds ends);
    // Waits for the holder's next report of a wait status of the program.
    bool await_report(const std::function<bool(int)>& wanted, int& status);

    Launch launch_;
    TerminalScreen screen_;
    int master_ = -1;
    int slave_ = -1;  // the test's own handle on the terminal
    std::string slave_name_;
    int gate_ = -1;
    int program_gate_ = -1;
    int errors_ = -1;
    int reports_ = -1;  // the program's wait statuses, from the holder
    int holder_release_ = -1;  // closed to let the holder end
    pid_t holder_ = -1;
    pid_t program_ = -1;
    bool ended_ = false;
    std::size_t port_reads_waiting_ = 0;
    std::string output_;
};

// Whether two sets of terminal modes are the same in every field a program can set.
bool same_modes(const termios& a, const termios& b);
