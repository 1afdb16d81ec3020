// The text screen as the console: characters go straight into the video
// memory at the console's cursor, nothing goes through DOS.
#include "platform/console_device.hpp"

#include "bios.hpp"
#include "break_key.hpp"
#include "far_memory.hpp"
#include "screen.hpp"

namespace {

using screen::cursor;
using screen::layout;

// Puts characters into the video memory from the cursor on, a row piece at
// a time: a character that would fall past the right edge starts a new row.
void put_characters(const char* text, std::uint16_t length)
{
    while (length != 0) {
        if (cursor.column == layout.columns)
            screen::line_feed();
        auto piece = static_cast<std::uint16_t>(layout.columns - cursor.column);
        if (piece > length)
            piece = length;
        auto offset = static_cast<std::uint16_t>(cursor.row_start + cursor.column * 2);
        far_memory::store_cells(layout.segment, offset, text, piece, layout.attribute_high);
        cursor.column = static_cast<std::uint8_t>(cursor.column + piece);
        length = static_cast<std::uint16_t>(length - piece);
    }
}

}  // namespace

namespace console_device {

void put(const char* text, std::size_t length)
{
    put_characters(text, static_cast<std::uint16_t>(length));
    screen::place_cursor();
}

void put_line(const char* text, std::size_t length)
{
    put_characters(text, static_cast<std::uint16_t>(length - line_end_length));
    screen::line_feed();
    screen::place_cursor();
}

bool take_break()
{
    return break_key::take_press();
}

void discard_input()
{
    while (bios::key_in_buffer())
        bios::remove_key();
}

// The one DOS call the program makes while a key may be waiting, and it
// cannot be avoided: only AH=4Ch ends a program with an exit code. With
// BREAK ON, DOS is documented to look for Ctrl-C on every function but 06h
// and 07h, 4Ch included, and a Ctrl-C it finds is taken out of the keyboard
// buffer before INT 23h is called, so a handler there would not keep it
// either. Switching BREAK off first would take a DOS call of its own and
// leave the user's setting changed after the exit. So a Ctrl-C keystroke
// that ended the loop may be lost here when BREAK is ON; nothing the
// program can do keeps it.
void finish(int exit_code)
{
    break_key::give_back();
    const auto terminate_with_code = static_cast<std::uint16_t>(0x4C00 | (exit_code & 0xFF));
    asm volatile("int $0x21" : : "a"(terminate_with_code));
    __builtin_unreachable();
}

}  // namespace console_device
