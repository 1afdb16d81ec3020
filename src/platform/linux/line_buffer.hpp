// A line of terminal output held back until its end, so that the terminal
// takes the whole line in one write.
#pragma once

#include <cstddef>

namespace line_buffer {

// Holds up to 64 characters of a line; a text that does not fit goes ahead
// in full buffers, each only once a character more is to follow.
void append(const char* text, std::size_t length);

// Adds the line end, "\r\n", which always joins its line, and hands the line
// over.
void end_line();

// Hands over what is held, if anything.
void hand_over();

// Takes what the buffer hands over, whole; the user of the buffer provides it.
void deliver(const char* text, std::size_t length);

}  // namespace line_buffer
