// Plays one case on a fresh test PC: the screen and the keyboard as the
// case has them, the key or Ctrl-Break when it says, and the program run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos_cases.hpp"
#include "expected_cells.hpp"
#include "pc.hpp"

namespace dos_test {

// The screen before the run: blanks and the earlier output in the
// background attribute, the cell under the cursor in the case's start
// attribute, the other pages full of this marker.
constexpr Cell other_page_marker{'.', 0x5A};

// The word a key stands for in the keyboard buffer.
std::uint16_t key_word(std::uint8_t key);

int page_count(const VideoSetup& video);

std::vector<std::uint8_t> load_image(const std::string& path);

// The active page's rows, each character followed by its attribute.
std::vector<std::string> screen_cells(const Pc& pc);

struct Played {
    std::unique_ptr<Pc> pc;
    std::vector<std::uint8_t> vector_table_before;
    std::vector<std::string> screen_before;  // as screen_cells has it
};

Played play(const DosCase& c, const std::vector<std::uint8_t>& image,
            Processor processor = Processor::i386, std::uint64_t instruction_limit = 20'000'000);

}  // namespace dos_test
