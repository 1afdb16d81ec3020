// A line of terminal output held back until its end, so that the terminal
// takes the whole line in one write.
#pragma once

#include <cstddef>

class LineBuffer {
public:
    // Takes what the buffer hands over, whole.
    using Sink = void (*)(const char* text, std::size_t length);

    explicit constexpr LineBuffer(Sink sink) noexcept : sink_(sink) {}

    // Holds up to 64 characters of a line; a text that does not fit goes
    // ahead in full buffers, each only once a character more is to follow.
    void append(const char* text, std::size_t length);

    // Adds the line end, "\r\n", which always joins its line, and hands the
    // line over.
    void end_line();

    // Hands over what is held, if anything.
    void hand_over();

private:
    // Room for the longest line the loop writes, and for any text at all: a
    // text that does not fit is handed over in pieces before the line ends.
    // The line end has room of its own behind.
    static constexpr std::size_t capacity = 64;
    static constexpr char line_end[] = "\r\n";
    static constexpr std::size_t line_end_length = sizeof line_end - 1;

    Sink sink_;
    char held_[capacity + line_end_length] = {};
    std::size_t held_length_ = 0;
};
