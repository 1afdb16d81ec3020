// The serial line's pace from what its driver tells: the time a byte takes,
// its start, data, parity and stop bits at the line's speed, and what the
// UART takes at a time; no pace where no serial driver answers or the line
// is hung up.
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

// The kernel's own flags, as the driver gives them to the program.
#include <asm/termbits.h>

#include "behaviours/behaviours.hpp"
#include "serial_line.hpp"

namespace {

using namespace std::chrono_literals;

struct PaceCase {
    const char* name;
    std::uint32_t control_modes;
    std::uint32_t speed;
    std::optional<int> transmit_fifo;                   // nothing: no serial driver answered
    std::optional<std::chrono::nanoseconds> byte_time;  // nothing: no pace
    std::size_t fifo_bytes;
};

void PrintTo(const PaceCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr int uart_16550a = 16;

constexpr PaceCase pace_cases[] = {
    {"8N1 at 9600 takes ten bits a byte", CS8, 9600, uart_16550a, 1'041'666ns, 16},
    {"7E1 counts its parity bit as one", CS7 | PARENB, 9600, uart_16550a, 1'041'666ns, 16},
    {"8E1 takes eleven bits", CS8 | PARENB, 9600, uart_16550a, 1'145'833ns, 16},
    {"8O2 at 115200 takes twelve bits", CS8 | PARENB | PARODD | CSTOPB, 115200, uart_16550a,
     104'166ns, 16},
    {"6N2 at 300 takes nine bits", CS6 | CSTOPB, 300, uart_16550a, 30ms, 16},
    {"5N1 takes seven bits", CS5, 1200, uart_16550a, 5'833'333ns, 16},
    {"the 16750's FIFO is taken as it is", CS8, 115200, 64, 86'805ns, 64},
    {"a UART without a FIFO takes a byte at a time", CS8, 9600, 1, 1'041'666ns, 1},
    {"a driver that gives no FIFO size takes a byte at a time", CS8, 9600, 0, 1'041'666ns, 1},
    {"a line at speed 0 is hanging up and has no pace", CS8, 0, uart_16550a, std::nullopt, 0},
    {"a terminal no serial driver answers for has no pace", CS8, 38400, std::nullopt, std::nullopt,
     0},
};

class SerialPace : public testing::TestWithParam<PaceCase> {};

TEST_P(SerialPace, FollowsTheLinesSettings)
{
    const PaceCase& c = GetParam();
    const std::optional<serial_line::Pace> pace =
        serial_line::pace_for({c.control_modes, c.speed, c.transmit_fifo});

    ASSERT_EQ(pace.has_value(), c.byte_time.has_value());
    if (pace) {
        EXPECT_EQ(pace->byte_time, *c.byte_time);
        EXPECT_EQ(pace->fifo_bytes, c.fifo_bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Linux, SerialPace, testing::ValuesIn(pace_cases),
                         [](const testing::TestParamInfo<PaceCase>& parameter) {
                             return behaviours::test_name(parameter.param.name);
                         });

}  // namespace
