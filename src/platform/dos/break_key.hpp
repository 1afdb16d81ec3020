// Ctrl-Break: the BIOS keyboard code issues INT 1Bh for it, and the
// program's handler there only notes the press.
#pragma once

namespace break_key {

// Takes over INT 1Bh.
void take_over();

// True once for each press since the last call.
bool take_press();

// Puts back the INT 1Bh vector exactly as it was found.
void give_back();

}  // namespace break_key
