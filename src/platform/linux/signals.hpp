// Signals are only noted when they arrive; the program acts on them at its
// own pace, between lines or while a write waits.
#pragma once

namespace signals {

void install();

// Ends the program for SIGTERM, SIGHUP and SIGQUIT, stops it for SIGTSTP, and
// re-enters the terminal's monitor mode after SIGCONT, restoring the
// terminal's modes in between.
void act_on_pending();

// Waits until the terminal can take output again. The signals that end or
// stop the program are acted on while it waits, so that a terminal that
// takes nothing (output suspended) never holds the program for ever.
void wait_for_output_room(int terminal);

// True once for each SIGINT: the break key.
bool take_break();

}  // namespace signals
