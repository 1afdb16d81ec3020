// The gate of the test build lptwatch_scripted (LPTWATCH_TEST_PORT_GATE): at
// each port read the program sends one byte on it and waits for one back, so
// that a test lets its port reads through one at a time.
#pragma once

#include <cstddef>

#include "process/descriptor.hpp"
#include "pty/command.hpp"

class PortGate {
public:
    PortGate();

    // Gives the program its end of the gate and the variable that names it.
    void hand_to(pty::Command& command) const;
    // Once the program has its end, the test keeps only its own.
    void close_program_end() { program_end_.reset(); }

    // The test's end: readable when the program has come to a port read.
    int descriptor() const { return test_end_.get(); }
    // Whether a port read waits, counting those that have come.
    bool read_waiting();
    // Lets one waiting port read go on; throws when none waits.
    void let_one_through();

private:
    process::Descriptor test_end_;
    process::Descriptor program_end_;
    std::size_t reads_waiting_ = 0;
};
