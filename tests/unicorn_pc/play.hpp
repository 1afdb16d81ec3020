// Plays one case on a fresh test PC: the screen and the keyboard as the
// case has them, the key or Ctrl-Break when it says, and the program run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos_cases/dos_cases.hpp"
#include "pc.hpp"

namespace unicorn_pc {

struct Played {
    std::unique_ptr<Pc> pc;
    std::vector<std::uint8_t> vector_table_before;
    std::vector<std::string> screen_before;  // as screen_cells has it
};

Played play(const dos_cases::DosCase& c, const std::vector<std::uint8_t>& image,
            std::uint64_t instruction_limit = 20'000'000);

}  // namespace unicorn_pc
