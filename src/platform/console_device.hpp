// What a target's console hardware or terminal provides to the shared
// console output (console.cpp): the few steps that differ between targets.
#pragma once

#include <cstddef>

namespace console_device {

// Puts text on the screen at the cursor: a carriage return goes to the left
// edge, a line feed one row down, scrolling the window on the bottom row.
void put(const char* text, std::size_t length);

// True once for each break-key press since the last call.
bool take_break();

// Throws away every keystroke waiting in the keyboard buffer.
void discard_input();

// Restores what start-up changed and ends the program with `exit_code`.
[[noreturn]] void finish(int exit_code);

}  // namespace console_device
