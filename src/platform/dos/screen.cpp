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

}  // namespace

void start_up()
{
    bios::VideoState video = bios::video_state();
    if (!is_text_mode(video.mode)) {
        bios::set_video_mode(colour_text_mode);
        video = bios::video_state();
    }
    far_memory::select_video_segment(video.mode == monochrome_text_mode ? 0xB000 : 0xB800);
    layout.page_high = static_cast<std::uint16_t>(video.page << 8);
    layout.row_bytes = video.columns * 2U;
    std::uint8_t last_row = far_memory::read_byte(far_memory::bios_data_segment, last_row_address);
    if (last_row == 0)
        last_row = rows_without_record - 1;
    layout.last_row_high = static_cast<std::uint16_t>(last_row << 8);
    layout.bottom_right = static_cast<std::uint16_t>(layout.last_row_high | (video.columns - 1));
    const std::uint8_t attribute =
        bios::attribute_at_cursor(video.page) & static_cast<std::uint8_t>(~blink_bit);
    layout.attribute_pair = static_cast<std::uint32_t>(attribute) * 0x01000100U;

    const bios::Cursor at = bios::cursor(video.page);
    const std::uint16_t page_start =
        far_memory::read_word(far_memory::bios_data_segment, page_start_address);
    const std::uint32_t row_start = page_start + at.row * layout.row_bytes;
    cursor = {row_start + at.column * 2U, row_start + layout.row_bytes,
              static_cast<std::uint16_t>(at.row << 8)};
}

}  // namespace screen
