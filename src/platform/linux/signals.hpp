// Signals are only noted when they arrive; the program acts on them at its
// own pace, between lines or while a write waits (terminal.hpp). Every
// disposition the program gives a signal is given here.
#pragma once

#include <chrono>

namespace signals {

// From here on SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP and SIGCONT are
// noted, not acted on by the kernel.
void install();

// Until install(), SIGINT and SIGTERM end the program by their default
// action, even where they came in ignored.
void end_on_break_or_termination();

// The number of a SIGTERM, SIGHUP or SIGQUIT that has come; 0 for none.
int termination_pending();

// True once for each SIGTSTP, SIGCONT and SIGINT (the break key) since the
// last call.
bool take_stop();
bool take_continue();
bool take_break();

// Ends the program by the signal `number` as its default action would, or
// with status 128 + `number` where that action does not end it.
[[noreturn]] void end_by(int number);

// Stops the program as SIGTSTP's default action would; returns once it is
// continued, SIGTSTP noted again from then on.
void stop_until_continued();

// Waits until `descriptor` can take output again, or a signal that ends or
// stops the program has come (or has already come: none slips in unseen).
void wait_for_output_room(int descriptor);

// Sleeps for `span`, unless a signal that ends or stops the program or the
// break key comes first (or has already come). True when it slept it all.
bool sleep_unless_signalled(std::chrono::nanoseconds span);

}  // namespace signals
