#include "line_buffer.hpp"

#include <cstring>

namespace line_buffer {

namespace {

// Room for the longest line the loop writes, and for any text at all: a text
// that does not fit is handed over in pieces before the line ends. The line
// end has room of its own behind.
constexpr std::size_t capacity = 64;
constexpr char line_end[] = "\r\n";
constexpr std::size_t line_end_length = sizeof line_end - 1;

char held[capacity + line_end_length];
std::size_t held_length;

}  // namespace

// Copies whole texts at once; a full buffer goes out only when a character
// more is to follow, as if the characters came one by one.
void append(const char* text, std::size_t length)
{
    while (length > capacity - held_length) {
        const std::size_t room = capacity - held_length;
        std::memcpy(held + held_length, text, room);
        held_length = capacity;
        text += room;
        length -= room;
        hand_over();
    }
    std::memcpy(held + held_length, text, length);
    held_length += length;
}

void end_line()
{
    std::memcpy(held + held_length, line_end, line_end_length);
    held_length += line_end_length;
    hand_over();
}

void hand_over()
{
    if (held_length == 0)
        return;
    deliver(held, held_length);
    held_length = 0;
}

}  // namespace line_buffer
