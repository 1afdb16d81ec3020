// The terminal's serial line, where it is one. A serial driver sends what is
// written at the line's own speed and keeps count of the bytes still waiting
// to go (TIOCOUTQ); a virtual console or a pseudo-terminal passes them on at
// once and answers the same count with 0 whatever waits on the other side.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace serial_line {

struct Pace {
    // How long the line takes to send one byte at its present speed and
    // character size.
    std::chrono::nanoseconds byte_time;
    // What the UART takes from the kernel's queue at a time, into a FIFO
    // that the count leaves out: the count falls by as much at once.
    std::size_t fifo_bytes;
};

// The line's pace, where `terminal` is a serial line; nothing for any other
// terminal, and for a line set to speed 0 (hanging up).
std::optional<Pace> pace_of(int terminal);

}  // namespace serial_line
