// The controlling terminal, which is the program's console: never standard
// input or output, so that redirecting them changes nothing.
#pragma once

#include <cstddef>

namespace terminal {

// Opens /dev/tty and keeps its modes, which the C library's exit then puts
// back on every way out that goes through it; ends the program when there is
// no terminal.
void open_controlling();

// Every key an ordinary keystroke, nothing echoed, a break condition raising
// SIGINT without flushing; waiting input stays where it is. The line's own
// settings (the control modes: speed, character size, parity, flow control)
// stay as the terminal has them, and the pace is taken from them.
void enter_monitor_mode();

// Puts back the modes that open_controlling() found, the line's own settings
// left as the terminal has them now. Safe to call at any time, and again.
void restore();

// Ends the program for SIGTERM, SIGHUP and SIGQUIT and stops it for SIGTSTP,
// the modes put back first, and re-enters monitor mode once it is continued.
void act_on_pending_signals();

// Writes all of `text`. While the terminal takes no output it waits, acting
// on the signals that come meanwhile; ends the program when the terminal
// takes nothing any more. On a serial line it returns only once the line has
// sent all but `text` (or a signal came): the kernel's queue for the line
// then never holds more than the line last written, and what the screen at
// its other end shows is never older than that.
void write_all(const char* text, std::size_t length);

// Throws away every keystroke waiting in the terminal's input queue.
void discard_input();

int descriptor();

}  // namespace terminal
