// The text screen as the console start-up found it, and the console's own
// cursor on it.
#pragma once

#include <cstdint>

#include "bios.hpp"

namespace screen {

// Kept in the form in which the BIOS and the stores take them: a byte in
// the high half of a word is what goes into BH, DH or AH.
struct Layout {
    std::uint16_t segment;         // of the video memory
    std::uint16_t row_bytes;       // two per cell: character and attribute
    std::uint16_t page_high;       // the active page
    std::uint16_t attribute_high;  // of all text and of every row scrolled in
    std::uint16_t bottom_right;    // the last row and the last column
    std::uint8_t columns;
};

struct Cursor {
    std::uint16_t row_start;  // offset of the cursor's row in the video memory
    std::uint8_t column;      // `columns` once a row is full
    std::uint8_t row;         // after the column, as the BIOS takes them in DX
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
inline void line_feed()
{
    cursor.column = 0;
    const auto last_row = static_cast<std::uint8_t>(layout.bottom_right >> 8);
    if (cursor.row >= last_row) {
        bios::scroll_up(layout.attribute_high, layout.bottom_right);
        return;
    }
    ++cursor.row;
    cursor.row_start = static_cast<std::uint16_t>(cursor.row_start + layout.row_bytes);
}

// Shows the BIOS cursor where the console's stands.
inline void place_cursor()
{
    bios::place_cursor(layout.page_high,
                       static_cast<std::uint16_t>(cursor.row << 8 | cursor.column));
}

}  // namespace screen
