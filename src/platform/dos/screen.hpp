// The text screen as the console start-up found it, and the console's own
// cursor on it.
#pragma once

#include <cstdint>

#include "bios.hpp"

namespace screen {

// Kept in the form in which the BIOS and the stores take them: a byte in
// the high half of a word is what goes into BH, DH or AH.
struct Layout {
    // The attribute of all text and of every row scrolled in, in the high
    // byte of each half: two cells at once, one in the low half alone.
    std::uint32_t attribute_pair;
    std::uint32_t row_bytes;      // two per cell: character and attribute
    std::uint16_t page_high;      // the active page
    std::uint16_t bottom_right;   // the last row and the last column
    std::uint16_t last_row_high;  // the last row alone
};

// Offsets into the video memory, which start-up selects through GS, held
// in 32 bits so that a text's end is found without a widening first.
struct Cursor {
    std::uint32_t next_cell;  // where the next character goes
    std::uint32_t row_end;    // just past the cursor's row: a full row has next_cell there
    std::uint16_t row_high;   // the cursor's row, in the high byte
};

// NOLINTBEGIN(bugprone-dynamic-static-initializers): the check takes these
// declarations for definitions; the definitions are zero-initialised data.
extern Layout layout;
extern Cursor cursor;
// NOLINTEND(bugprone-dynamic-static-initializers)

// Reads the video state from the BIOS, switching a graphics mode to colour
// text first, takes the cursor and the attribute under it, and selects the
// video memory.
void start_up();

[[gnu::always_inline]] inline std::uint16_t attribute_high()
{
    return static_cast<std::uint16_t>(layout.attribute_pair);
}

// Moves the cursor to the left edge of the next row, scrolling the screen
// up by one row when it is on the bottom row.
[[gnu::always_inline]] inline void line_feed()
{
    if (cursor.row_high >= layout.last_row_high) {
        bios::scroll_up(attribute_high(), layout.bottom_right);
        cursor.next_cell = cursor.row_end - layout.row_bytes;
        return;
    }
    cursor.row_high = static_cast<std::uint16_t>(cursor.row_high + 0x100);
    cursor.next_cell = cursor.row_end;
    cursor.row_end += layout.row_bytes;
}

// Shows the BIOS cursor at `column` of the console cursor's row.
[[gnu::always_inline]] inline void place_cursor(std::uint8_t column)
{
    bios::place_cursor(layout.page_high, static_cast<std::uint16_t>(cursor.row_high | column));
}

// Shows the BIOS cursor where the console's stands.
inline void place_cursor()
{
    const std::uint32_t row_start = cursor.row_end - layout.row_bytes;
    place_cursor(static_cast<std::uint8_t>((cursor.next_cell - row_start) / 2));
}

}  // namespace screen
