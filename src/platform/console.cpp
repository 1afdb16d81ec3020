// Console text output shared by every target: a line collects in a small
// buffer and is handed to the device whole, and the break key is answered at
// each line end and at the close.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console_device.hpp"
#include "platform.hpp"

namespace {

// Room for the longest line the loop writes, and for any text at all: a text
// that does not fit is handed over in pieces before the line ends. The line
// end has room of its own behind, so that it always joins its line.
constexpr std::size_t line_capacity = 64;

char pending_line[line_capacity + console_device::line_end_length];
std::size_t pending_length;

void hand_over_pending()
{
    console_device::put(pending_line, pending_length);
    pending_length = 0;
}

// Copies whole texts at once; a full buffer goes to the device only when a
// character more is to follow, as if the characters came one by one.
void append(const char* text, std::size_t length)
{
    while (length > line_capacity - pending_length) {
        const std::size_t room = line_capacity - pending_length;
        std::memcpy(pending_line + pending_length, text, room);
        pending_length = line_capacity;
        text += room;
        length -= room;
        hand_over_pending();
    }
    std::memcpy(pending_line + pending_length, text, length);
    pending_length += length;
}

[[noreturn]] void echo_break()
{
    console_device::discard_input();
    static constexpr char echo[] = "^C\r\n";
    console_device::put_line(echo, sizeof echo - 1);
    console_device::finish(255);
}

void answer_break()
{
    if (console_device::take_break())
        echo_break();
}

}  // namespace

namespace platform {

void write_text(const char* text)
{
    append(text, std::strlen(text));
}

void write_integer(std::int32_t value)
{
    // The magnitude as unsigned, so that the most negative value is exact.
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0)
        magnitude = 0U - magnitude;
    char text[11];  // a sign and ten digits
    char* const end = text + sizeof text;
    char* first = end;
    do {
        *--first = static_cast<char>('0' + magnitude % 10U);
        magnitude /= 10U;
    } while (magnitude != 0U);
    if (value < 0)
        *--first = '-';
    append(first, static_cast<std::size_t>(end - first));
}

void end_line()
{
    std::memcpy(pending_line + pending_length, console_device::line_end,
                console_device::line_end_length);
    console_device::put_line(pending_line, pending_length + console_device::line_end_length);
    pending_length = 0;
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
