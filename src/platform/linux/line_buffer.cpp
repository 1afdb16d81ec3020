#include "line_buffer.hpp"

#include <cstring>

// Copies whole texts at once; a full buffer goes out only when a character
// more is to follow, as if the characters came one by one.
void LineBuffer::append(const char* text, std::size_t length)
{
    while (length > capacity - held_length_) {
        const std::size_t room = capacity - held_length_;
        std::memcpy(held_ + held_length_, text, room);
        held_length_ = capacity;
        text += room;
        length -= room;
        hand_over();
    }
    std::memcpy(held_ + held_length_, text, length);
    held_length_ += length;
}

void LineBuffer::end_line()
{
    std::memcpy(held_ + held_length_, line_end, line_end_length);
    held_length_ += line_end_length;
    hand_over();
}

void LineBuffer::hand_over()
{
    if (held_length_ == 0)
        return;
    sink_(held_, held_length_);
    held_length_ = 0;
}
