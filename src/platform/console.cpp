// Console text output shared by every target: a line collects in a small
// buffer and is handed to the device whole, and the break key is answered at
// each line end and at the close.
#include <cstddef>
#include <cstdint>

#include "console_device.hpp"
#include "platform.hpp"

namespace {

// Room for the longest line the loop writes, and for any text at all: a text
// that does not fit is handed over in pieces before the line ends.
constexpr std::size_t line_capacity = 64;

char pending_line[line_capacity];
std::size_t pending_length;

void hand_over_pending()
{
    console_device::put(pending_line, pending_length);
    pending_length = 0;
}

void append(char character)
{
    if (pending_length == line_capacity)
        hand_over_pending();
    pending_line[pending_length++] = character;
}

void answer_break()
{
    if (!console_device::take_break())
        return;
    console_device::discard_input();
    static constexpr char echo[] = "^C\r\n";
    console_device::put(echo, sizeof echo - 1);
    console_device::finish(255);
}

}  // namespace

namespace platform {

void write_text(const char* text)
{
    while (*text != '\0')
        append(*text++);
}

void write_integer(std::int32_t value)
{
    // The magnitude as unsigned, so that the most negative value is exact.
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        append('-');
        magnitude = 0U - magnitude;
    }
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10U);
        magnitude /= 10U;
    } while (magnitude != 0U);
    while (count > 0)
        append(digits[--count]);
}

void end_line()
{
    append('\r');
    append('\n');
    hand_over_pending();
    answer_break();
}

int output_status()
{
    return 0;
}

void terminate(int exit_code)
{
    if (pending_length != 0)
        hand_over_pending();
    answer_break();
    console_device::finish(exit_code);
}

}  // namespace platform
