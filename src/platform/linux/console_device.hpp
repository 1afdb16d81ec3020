// What the terminal provides to the console output (console.cpp): the few
// steps that touch it, kept apart so that the console's tests can record
// them instead.
#pragma once

#include <cstddef>

namespace console_device {

// Puts text on the screen at the cursor; a character that would fall past
// the right edge continues at the start of the next row. A device may hold
// the text back until the line end, so that a terminal takes a whole line
// at once, or store it as it comes.
void put(const char* text, std::size_t length);

// The line end: the cursor goes to the left edge one row down, scrolling
// the window on the bottom row, and whatever the device held goes out.
void end_line();

// True once for each break-key press since the last call.
bool take_break();

// Throws away every keystroke waiting in the keyboard buffer.
void discard_input();

// Puts out whatever the device still holds, restores what start-up changed
// and ends the program with `exit_code`.
[[noreturn]] void finish(int exit_code);

}  // namespace console_device
