// The PC BIOS services that the console uses, one software interrupt each.
#pragma once

#include <cstdint>

namespace bios {

struct VideoState {
    std::uint8_t mode;
    std::uint8_t columns;
    std::uint8_t page;  // the active display page
};

inline VideoState video_state()
{
    std::uint16_t ax = 0x0F00;
    std::uint16_t bx;
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx) : : "cc");
    return {static_cast<std::uint8_t>(ax), static_cast<std::uint8_t>(ax >> 8),
            static_cast<std::uint8_t>(bx >> 8)};
}

// Switches the video mode, which clears the screen. Some BIOSes lose BP
// here: the compiler keeps nothing in it across the call.
inline void set_video_mode(std::uint8_t mode)
{
    std::uint16_t ax = mode;
    asm volatile("int $0x10" : "+a"(ax) : : "cc", "ebp");
}

struct Cursor {
    std::uint8_t row;
    std::uint8_t column;
};

inline Cursor cursor(std::uint8_t page)
{
    std::uint16_t ax = 0x0300;
    std::uint16_t cx;
    std::uint16_t dx;
    asm volatile("int $0x10"
                 : "+a"(ax), "=c"(cx), "=d"(dx)
                 : "b"(static_cast<std::uint16_t>(page << 8))
                 : "cc");
    return {static_cast<std::uint8_t>(dx >> 8), static_cast<std::uint8_t>(dx)};
}

// `page_high` holds the page in its high byte and `position` the row in its
// high byte and the column in its low byte, as the BIOS takes them in BX
// and DX: the console keeps them so.
inline void place_cursor(std::uint16_t page_high, std::uint16_t position)
{
    asm volatile("int $0x10"
                 :
                 : "a"(static_cast<std::uint16_t>(0x0200)), "b"(page_high), "d"(position)
                 : "cc");
}

// The colour attribute of the screen cell under the cursor.
inline std::uint8_t attribute_at_cursor(std::uint8_t page)
{
    std::uint16_t ax = 0x0800;
    asm volatile("int $0x10" : "+a"(ax) : "b"(static_cast<std::uint16_t>(page << 8)) : "cc");
    return static_cast<std::uint8_t>(ax >> 8);
}

// Scrolls the rectangle from the top left corner to `bottom_right` (row in
// the high byte, column in the low one) of the active page up by one row,
// blanking the bottom row in the attribute in the high byte of
// `attribute_high`. Some BIOSes lose BP here: the compiler keeps nothing in
// it across the call.
inline void scroll_up(std::uint16_t attribute_high, std::uint16_t bottom_right)
{
    asm volatile("int $0x10"
                 :
                 : "a"(static_cast<std::uint16_t>(0x0601)), "b"(attribute_high),
                   "c"(static_cast<std::uint16_t>(0)), "d"(bottom_right)
                 : "cc", "ebp");
}

// True when a keystroke waits in the keyboard buffer; it stays there.
inline bool key_in_buffer()
{
    bool empty;
    std::uint16_t ax = 0x0100;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(empty) : :);
    return !empty;
}

// Takes the next keystroke out of the keyboard buffer.
inline void remove_key()
{
    std::uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "cc");
}

}  // namespace bios
