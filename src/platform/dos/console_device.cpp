// The text screen as the console: characters go straight into the video
// memory at the console's cursor, nothing goes through DOS.
#include "platform/console_device.hpp"

#include "bios.hpp"
#include "break_key.hpp"
#include "far_memory.hpp"
#include "screen.hpp"

namespace console_device {

void put(const char* text, std::size_t length)
{
    using screen::cursor;
    using screen::layout;
    far_memory::select_video(layout.segment);
    const auto attribute = static_cast<std::uint16_t>(layout.attribute << 8);
    for (const char* const end = text + length; text != end; ++text) {
        const char character = *text;
        if (character == '\r') {
            cursor.column = 0;
        } else if (character == '\n') {
            screen::line_feed();
        } else {
            if (cursor.column == layout.columns)
                screen::line_feed();
            far_memory::store_video_cell(static_cast<std::uint16_t>(cursor.row_start + cursor.column * 2),
                                         static_cast<std::uint16_t>(attribute | static_cast<std::uint8_t>(character)));
            ++cursor.column;
        }
    }
    bios::place_cursor(layout.page, cursor.row, cursor.column);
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

void finish(int exit_code)
{
    break_key::give_back();
    const auto terminate_with_code = static_cast<std::uint16_t>(0x4C00 | (exit_code & 0xFF));
    asm volatile("int $0x21" : : "a"(terminate_with_code));
    __builtin_unreachable();
}

}  // namespace console_device
