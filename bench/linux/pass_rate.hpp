// Passes per second of lptwatch's loop against the floor program, in
// alternating rounds on identical pseudo-terminals that a reader drains.
#pragma once

#include <vector>

#include "monitored_run.hpp"
#include "pty/command.hpp"

struct RoundRates {
    double floor = 0;  // passes per second
    double monitor = 0;
};

// Each round runs both programs, in turn first, so that a drift of the
// machine's load falls on both alike. Throws unless both print the same bytes per line.
std::vector<RoundRates> measure_pass_rates(const pty::Command& floor, const pty::Command& monitor,
                                           int rounds, KeyTiming timing);
