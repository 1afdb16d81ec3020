// A login on one of the machine's serial lines and the shell it gives, as
// the person at that terminal uses them: log in at the getty's prompt, type
// a command line, read what it printed and its exit status.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "qemu/qemu_machine.hpp"

class GuestShell {
public:
    struct Result {
        std::string output;  // standard output and error, as the terminal got them
        int status;
    };

    GuestShell(QemuMachine& machine, SerialLine& line) : machine_(machine), line_(line) {}

    // At the next login prompt; throws when no shell comes within `timeout`.
    void log_in(std::string_view user, std::string_view password,
                std::chrono::milliseconds timeout);
    void log_out();

    // Types `command` on a line of its own and waits for it to end.
    Result run(std::string_view command,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Types `command` and leaves it running; the caller plays the rest on the line.
    void start(std::string_view command);
    // The status that `start`ed command line ends with, once its shell is back.
    int wait_for_status(std::chrono::milliseconds timeout);

    SerialLine& line() { return line_; }
    // Where the line's output stood when the last command was typed.
    std::size_t typed_at() const { return typed_at_; }

private:
    std::size_t wait_for(std::string_view text, std::size_t from, std::chrono::milliseconds timeout)
    {
        return machine_.wait_for(line_, text, from, timeout);
    }

    QemuMachine& machine_;
    SerialLine& line_;
    std::size_t seen_ = 0;  // how far the line's output has been taken in
    std::size_t typed_at_ = 0;
};
