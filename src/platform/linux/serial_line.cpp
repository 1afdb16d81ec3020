// The kernel's own termios2, for the speed as a number of bits per second
// whatever it is set to; it cannot share a file with the C library's termios.
#include "serial_line.hpp"

#include <cstdint>

#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace serial_line {

std::optional<Pace> pace_of(int terminal)
{
    // Only the serial drivers (the UARTs, USB serial adapters, modems) answer
    // TIOCGSERIAL. TIOCOUTQ cannot tell them apart: every terminal answers it.
    serial_struct line{};
    termios2 modes{};
    if (ioctl(terminal, TIOCGSERIAL, &line) != 0 || ioctl(terminal, TCGETS2, &modes) != 0 ||
        modes.c_ospeed == 0)
        return std::nullopt;
    const tcflag_t size = modes.c_cflag & CSIZE;
    const std::int64_t data_bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    // A start bit, the data, the parity bit if any, one stop bit or two.
    const std::int64_t bits = 1 + data_bits + ((modes.c_cflag & PARENB) != 0 ? 1 : 0) +
                              ((modes.c_cflag & CSTOPB) != 0 ? 2 : 1);
    return Pace{std::chrono::nanoseconds(bits * 1'000'000'000 / modes.c_ospeed),
                line.xmit_fifo_size > 1 ? static_cast<std::size_t>(line.xmit_fifo_size) : 1};
}

}  // namespace serial_line
