// A console device that records what the shared console hands it, for the
// tests of console.cpp on the host.
#pragma once

#include <string>
#include <vector>

namespace recording_device {

struct Handed {
    std::string text;
    bool as_line;  // through put_line rather than put
};

// Everything handed over since the last reset, in order.
extern std::vector<Handed> handed;
// Break-key presses that take_break has still to report, one per call.
extern int pending_breaks;
extern int input_discards;

// Thrown by finish, which must not return.
struct Finished {
    int exit_code;
};

void reset();

}  // namespace recording_device
