// The controlling terminal, which is the program's console: never standard
// input or output, so that redirecting them changes nothing.
#pragma once

namespace terminal {

// Opens /dev/tty and keeps its modes; ends the program when there is none.
void open_controlling();

// Every key an ordinary keystroke, nothing echoed, a break condition raising
// SIGINT without flushing; waiting input stays where it is.
void enter_monitor_mode();

// Puts back the modes that open_controlling() found. Safe to call at any time.
void restore();

int descriptor();

}  // namespace terminal
