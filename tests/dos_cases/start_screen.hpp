// A text-mode case's screen before the run, whichever PC it is laid out
// on: every page filled with one cell, then a few cells of the active page.
// Blanks and the earlier output are in the background attribute, the cell
// under the cursor in the case's start attribute, the other pages full of
// the marker.
#pragma once

#include <cstdint>
#include <vector>

#include "dos_cases.hpp"

namespace dos_cases {

// The attribute of every cell the program did not write, in the start screen.
constexpr std::uint8_t background_attribute = 0x07;

// What fills every page but the active one before the run.
constexpr Cell other_page_marker{'.', 0x5A};

// A cell of the active page that differs from the page's fill.
struct PlacedCell {
    int row;
    int column;
    Cell cell;
};

struct StartScreen {
    std::vector<Cell> page_fills;  // one per page, the first page first
    std::vector<PlacedCell> on_active_page;
};

StartScreen start_screen(const DosCase& c);

}  // namespace dos_cases
