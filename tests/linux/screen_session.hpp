// lptwatch on a fresh pseudo-terminal as a person at a terminal window sees
// it: its screen kept by a terminal emulator and, in the test build, its
// port reads let through one at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "port_gate.hpp"
#include "pty/session.hpp"
#include "pty/terminal_modes.hpp"
#include "screen/terminal_screen.hpp"

struct Launch {
    std::string program;
    // A tool that starts the program, as in "strace -- program"; none when empty.
    std::vector<std::string> started_by;
    std::vector<std::string> arguments;    // after the program's name
    std::vector<std::string> environment;  // NAME=VALUE, over the test's own
    int rows = 25;
    int columns = 80;
    bool controlling_terminal = true;
    bool background_job = false;  // started as `program &` is
    // Each port read waits for let_port_read(); otherwise the program runs freely.
    bool gated = false;
    bool echo = true;  // the terminal's echo before the program starts
    // Descriptors to give the program instead of the terminal.
    int standard_input = -1;
    int standard_output = -1;
    // Descriptors the program gets besides, as the numbers given (3 or more).
    std::vector<pty::PassedDescriptor> passed;
};

class ScreenSession : public pty::Session {
public:
    explicit ScreenSession(const Launch& launch);

    TerminalScreen& screen() { return screen_; }
    // Every byte the terminal received from the program.
    const std::string& output() const { return output_; }

    // Starts the program; what was typed before stays waiting for it.
    void start();

    // Waits until the program has come to its next port read, then lets it read.
    void await_port_read();
    void let_port_read();

    // Whether the program waits in the system call `number` (sys/syscall.h),
    // as the kernel shows it in /proc/PID/syscall.
    bool program_waits_in(long number) const;

private:
    PortGate& gate();

    pty::Command command_;
    TerminalScreen screen_;
    std::optional<PortGate> gate_;
    std::string output_;
};
