// What to run on a pseudo-terminal, and what the program gets besides it.
#pragma once

#include <string>
#include <vector>

namespace pty {

// One of the session's descriptors, given to the program as `number` (3 or more).
struct PassedDescriptor {
    int descriptor;
    int number;
};

// The empty braces let designated initializers leave members out unwarned.
struct Command {
    std::vector<std::string> arguments{};          // the program first, found on PATH when bare
    std::vector<std::string> added_environment{};  // "NAME=value", over this process's environment
    // Descriptors to give the program instead of the terminal (-1: the terminal).
    int standard_input = -1;
    int standard_output = -1;
    // Standard error into a pipe that Session::error_output() reads, instead
    // of the terminal, so that messages can be told apart from the screen.
    bool capture_errors = false;
    std::vector<PassedDescriptor> passed{};
};

// `program` started by a tool, as in "strace -c -- program".
Command wrapped_in(std::vector<std::string> tool, const Command& program);

}  // namespace pty
