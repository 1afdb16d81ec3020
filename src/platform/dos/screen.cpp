#include "screen.hpp"

#include "bios.hpp"
#include "far_memory.hpp"

namespace screen {

Layout layout;
Cursor cursor;

namespace {

// Where the BIOS keeps the offset of the active page and the number of rows
// less one; a BIOS older than the EGA keeps no rows and leaves zero there.
constexpr std::uint16_t page_start_address = 0x4E;
constexpr std::uint16_t last_row_address = 0x84;
constexpr std::uint8_t rows_without_record = 25;

constexpr std::uint8_t colour_text_mode = 3;
constexpr std::uint8_t monochrome_text_mode = 7;
constexpr std::uint8_t blink_bit = 0x80;

bool is_text_mode(std::uint8_t mode)
{
    return mode <= colour_text_mode || mode == monochrome_text_mode;
}

std::uint16_t row_offset(std::uint8_t row)
{
    return static_cast<std::uint16_t>(layout.page_start + row * layout.columns * 2);
}

}  // namespace

void start_up()
{
    bios::VideoState video = bios::video_state();
    if (!is_text_mode(video.mode)) {
        bios::set_video_mode(colour_text_mode);
        video = bios::video_state();
    }
    layout.segment = video.mode == monochrome_text_mode ? 0xB000 : 0xB800;
    layout.page = video.page;
    layout.columns = video.columns;
    const std::uint8_t last_row = far_memory::read_byte(far_memory::bios_data_segment, last_row_address);
    layout.rows = last_row != 0 ? static_cast<std::uint8_t>(last_row + 1) : rows_without_record;
    layout.page_start = far_memory::read_word(far_memory::bios_data_segment, page_start_address);
    layout.attribute = bios::attribute_at_cursor(video.page) & static_cast<std::uint8_t>(~blink_bit);

    const bios::Cursor at = bios::cursor(video.page);
    cursor = {row_offset(at.row), at.row, at.column};
}

void line_feed()
{
    cursor.column = 0;
    if (cursor.row + 1 < layout.rows) {
        ++cursor.row;
        cursor.row_start = static_cast<std::uint16_t>(cursor.row_start + layout.columns * 2);
        return;
    }
    bios::scroll_up(layout.attribute, static_cast<std::uint8_t>(layout.rows - 1),
                    static_cast<std::uint8_t>(layout.columns - 1));
}

}  // namespace screen
