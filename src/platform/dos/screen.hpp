// The text screen as the console start-up found it, and the console's own
// cursor on it.
#pragma once

#include <cstdint>

namespace screen {

struct Layout {
    std::uint16_t segment;     // of the video memory
    std::uint16_t page_start;  // offset of the active page in it
    std::uint8_t page;
    std::uint8_t columns;
    std::uint8_t rows;
    std::uint8_t attribute;    // of all text and of every row scrolled in
};

struct Cursor {
    std::uint16_t row_start;   // offset of the cursor's row in the video memory
    std::uint8_t row;
    std::uint8_t column;       // `columns` once a row is full
};

// NOLINTBEGIN(bugprone-dynamic-static-initializers): the check takes these
// declarations for definitions; the definitions are zero-initialised data.
extern Layout layout;
extern Cursor cursor;
// NOLINTEND(bugprone-dynamic-static-initializers)

// Reads the video state from the BIOS, switching a graphics mode to colour
// text first, and takes the cursor and the attribute under it.
void start_up();

// Moves the cursor to the left edge of the next row, scrolling the screen
// up by one row when it is on the bottom row.
void line_feed();

}  // namespace screen
