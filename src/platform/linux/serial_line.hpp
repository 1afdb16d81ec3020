// The terminal's serial line, where it is one. A serial driver sends what is
// written at the line's own speed and keeps count of the bytes still waiting
// to go (TIOCOUTQ); a virtual console or a pseudo-terminal passes them on at
// once and answers the same count with 0 whatever waits on the other side.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// What the kernel tells of a terminal's line.
struct Settings {
    // The control modes (termios c_cflag): the character size, the parity
    // bit, one stop bit or two.
    std::uint32_t control_modes;
    // The speed the line sends at, in bits per second; 0 hangs it up.
    std::uint32_t output_speed;
    // The size of the UART's transmit FIFO, as the serial driver gives it;
    // nothing where no serial driver answered for the terminal.
    std::optional<int> transmit_fifo;
};

// The pace of a line with `line`'s settings; nothing for a terminal that no
// serial driver answers for, and for a line set to speed 0 (hanging up),
// whose bytes go at whatever speed its driver falls back to, if they go at
// all: no byte time can be drawn from it.
std::optional<Pace> pace_for(const Settings& line);

// The pace of the line of `terminal`, from what its driver tells.
std::optional<Pace> pace_of(int terminal);

}  // namespace serial_line
