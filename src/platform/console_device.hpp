// What a target's console hardware or terminal provides to the shared
// console output (console.cpp): the few steps that differ between targets.
#pragma once

#include <cstddef>

namespace console_device {

// Ends every line on every target.
inline constexpr char line_end[] = "\r\n";
inline constexpr std::size_t line_end_length = sizeof line_end - 1;

// Puts text on the screen at the cursor; a character that would fall past
// the right edge continues at the start of the next row. The text holds no
// line end: the console hands those over through put_line alone, so that a
// device need not look at every character for one.
void put(const char* text, std::size_t length);

// Puts a line whose last characters are the line end: after the
// text the cursor goes to the left edge one row down, scrolling the window
// on the bottom row. The line end travels with the text so that a terminal
// takes the whole line in one write.
void put_line(const char* text, std::size_t length);

// True once for each break-key press since the last call.
bool take_break();

// Throws away every keystroke waiting in the keyboard buffer.
void discard_input();

// Restores what start-up changed and ends the program with `exit_code`.
[[noreturn]] void finish(int exit_code);

}  // namespace console_device
