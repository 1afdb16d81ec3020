// Signals are only noted when they arrive; the program acts on them at its
// own pace, between lines or while a write waits.
#pragma once

namespace signals {

void install();

// Ends the program for SIGTERM, SIGHUP and SIGQUIT, stops it for SIGTSTP, and
// re-enters the terminal's monitor mode after SIGCONT, restoring the
// terminal's modes in between.
void act_on_pending();

// True once for each SIGINT: the break key.
bool take_break();

}  // namespace signals
