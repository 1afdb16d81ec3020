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

// What fills every page but the active one before the run.
constexpr Cell other_page_marker{'.', 0x5A};

// A cell of the active page that differs from the page's fill.
struct PlacedCell {
    int row;
    int column;
    Cell cell;
};

// A text-mode case's screen before the run, whichever PC it is laid out
// on: every page filled with one cell, then a few cells of the active page.
// Blanks and the earlier output are in the background attribute, the cell
// under the cursor in the case's start attribute, the other pages full of
// the marker.
struct StartScreen {
    std::vector<Cell> page_fills;  // one per page, the first page first
    std::vector<PlacedCell> on_active_page;
};

StartScreen start_screen(const DosCase& c);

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
            std::uint64_t instruction_limit = 20'000'000);

}  // namespace dos_test
