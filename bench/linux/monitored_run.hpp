// One run of a line-printing program on a fresh pseudo-terminal, ended the
// way a person ends lptwatch: a keystroke, after which it must exit with 0.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "pty/command.hpp"

// The key goes in after `warm_up` plus `window` of printing, counted from
// the first line; the lines read during `window` are counted apart.
struct KeyTiming {
    std::chrono::milliseconds warm_up;
    std::chrono::milliseconds window;
};

struct RunResult {
    std::string first_line;  // as the terminal delivered it
    std::size_t lines = 0;   // every line the program printed
    std::size_t window_lines = 0;
    std::chrono::duration<double> window_length{};
};

// Without a timing the key is waiting before the program starts: one line.
// Throws with what the program wrote when it fails or ends otherwise.
RunResult run_until_key(const pty::Command& command, std::optional<KeyTiming> timing);
