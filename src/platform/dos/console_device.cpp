// The text screen as the console: characters go straight into the video
// memory at the console's cursor as they come, nothing goes through DOS.
#include "platform/console_device.hpp"

#include "bios.hpp"
#include "break_key.hpp"
#include "far_memory.hpp"
#include "screen.hpp"

namespace {

using screen::cursor;
using screen::layout;

// A text that runs past the right edge goes in row pieces: a character that
// would fall past the edge starts a new row.
[[gnu::noinline]] void put_in_row_pieces(const char* text, std::size_t length)
{
    while (length != 0) {
        if (cursor.next_cell == cursor.row_end)
            screen::line_feed();
        auto piece = static_cast<std::uint16_t>((cursor.row_end - cursor.next_cell) / 2);
        if (piece > length)
            piece = static_cast<std::uint16_t>(length);
        far_memory::store_cells(cursor.next_cell, text, piece, screen::attribute_high());
        cursor.next_cell += piece * 2U;
        text += piece;
        length -= piece;
    }
}

// A short text of an even length that the compiler knows, the line's
// label, is stored two cells to an instruction, from characters that the
// compiler knows as well, in at most eight stores; any other text a
// character at a time.
constexpr std::size_t most_unrolled = 16;

}  // namespace

namespace console_device {

// The line's texts come here one by one; the shared console inlines this
// where the line is made, so that the label's length and characters are
// known here.
void put(const char* text, std::size_t length)
{
    const std::uint32_t end = cursor.next_cell + length * 2;
    if (end > cursor.row_end) {
        put_in_row_pieces(text, length);
        return;
    }
    if (__builtin_constant_p(length) != 0 && length % 2 == 0 && length <= most_unrolled) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < length; i += 2) {
            const std::uint32_t characters =
                static_cast<std::uint8_t>(text[i]) |
                static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[i + 1])) << 16;
            // The attribute's bytes are clear where the characters go.
            far_memory::store_cell_pair(static_cast<std::uint16_t>(cursor.next_cell),
                                        static_cast<std::uint16_t>(i * 2),
                                        layout.attribute_pair + characters);
        }
    } else {
        far_memory::store_cells(cursor.next_cell, text, length, screen::attribute_high());
    }
    cursor.next_cell = end;
}

void end_line()
{
    screen::line_feed();
    screen::place_cursor(0);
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
    screen::place_cursor();
    break_key::give_back();
    const auto terminate_with_code = static_cast<std::uint16_t>(0x4C00 | (exit_code & 0xFF));
    asm volatile("int $0x21" : : "a"(terminate_with_code));
    __builtin_unreachable();
}

}  // namespace console_device
