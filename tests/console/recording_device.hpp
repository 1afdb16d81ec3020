// A console device that records what the shared console hands it, for the
// tests of console.cpp on the host.
#pragma once

#include <string>
#include <vector>

namespace recording_device {

struct Handed {
    std::string text;  // what put was given; empty for a line end
    bool line_end;     // through end_line rather than put
};

// Everything handed over since the last reset, in order.
extern std::vector<Handed> handed;
// Break-key presses that take_break has still to report, one per call.
extern int pending_breaks;
extern int input_discards;
// How much had been handed over when the input was last thrown away.
extern std::size_t handed_at_discard;

// Thrown by finish, which must not return.
struct Finished {
    int exit_code;
};

void reset();

}  // namespace recording_device
