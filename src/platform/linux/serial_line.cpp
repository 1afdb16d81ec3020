// The kernel's own termios2, for the speed as a number of bits per second
// whatever it is set to; it cannot share a file with the C library's termios.
#include "serial_line.hpp"

#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace serial_line {

std::optional<Pace> pace_for(const Settings& line)
{
    if (!line.transmit_fifo || line.output_speed == 0)
        return std::nullopt;
    const std::uint32_t size = line.control_modes & CSIZE;
    const std::int64_t data_bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    // A start bit, the data, the parity bit if any, one stop bit or two.
    const std::int64_t bits = 1 + data_bits + ((line.control_modes & PARENB) != 0 ? 1 : 0) +
                              ((line.control_modes & CSTOPB) != 0 ? 2 : 1);
    return Pace{std::chrono::nanoseconds(bits * 1'000'000'000 / line.output_speed),
                *line.transmit_fifo > 1 ? static_cast<std::size_t>(*line.transmit_fifo) : 1};
}

std::optional<Pace> pace_of(int terminal)
{
    // Only the serial drivers (the UARTs, USB serial adapters, modems) answer
    // TIOCGSERIAL. TIOCOUTQ cannot tell them apart: every terminal answers it.
    // Any other terminal's settings do not matter.
    Settings settings = {0, 0, std::nullopt};
    if (serial_struct line{}; ioctl(terminal, TIOCGSERIAL, &line) == 0) {
        termios2 modes{};
        if (ioctl(terminal, TCGETS2, &modes) != 0)
            return std::nullopt;
        settings = {modes.c_cflag, modes.c_ospeed, line.xmit_fifo_size};
    }
    return pace_for(settings);
}

}  // namespace serial_line
