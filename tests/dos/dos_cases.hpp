// The behaviours that the DOS program is played through: the shared table
// on the PC its screen size suggests, and the cases only DOS has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "behaviours/behaviours.hpp"
#include "pc.hpp"

namespace dos_test {

struct DosCase {
    behaviours::Case behaviour;           // the screen as the person sees it
    VideoSetup video;                     // the machine as the program finds it
    std::uint8_t start_attribute = 0x1E;  // of the cell under the cursor
    bool break_at_key_poll = false;       // Ctrl-Break as the poll after line `lines` is made
    std::vector<std::uint8_t> typed_after_break = {};  // keys typed before the break is answered
};

std::vector<DosCase> shared_cases();
const std::vector<DosCase>& dos_only_cases();

bool is_text_mode(std::uint8_t mode);

}  // namespace dos_test
