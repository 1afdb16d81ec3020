// The BIOS and DOS services of the test PC, performed by the harness when
// the program issues their software interrupts.
#include <algorithm>
#include <cstdio>

#include "pc.hpp"

namespace unicorn_pc {

namespace {

constexpr std::uint32_t bios_data = 0x400;
constexpr std::uint32_t flag_zero = 0x40;

std::string hex(unsigned value)
{
    char text[8];
    (void)std::snprintf(text, sizeof text, "%02Xh", value);
    return text;
}

}  // namespace

void Pc::serve(std::uint32_t number)
{
    switch (number) {
    case 0x10: video_service(); break;
    case 0x16: keyboard_service(); break;
    case 0x21: dos_service(); break;
    default: fault("INT " + hex(number) + " is no service the program should need");
    }
}

void Pc::video_service()
{
    const auto function = static_cast<std::uint8_t>(reg(UC_X86_REG_AH));
    const auto page = static_cast<std::uint8_t>(reg(UC_X86_REG_BH));
    const std::uint32_t cursor_address = bios_data + 0x50 + 2U * page;
    switch (function) {
    case 0x00: set_video_mode(static_cast<std::uint8_t>(reg(UC_X86_REG_AL))); break;
    case 0x02: set_word(cursor_address, static_cast<std::uint16_t>(reg(UC_X86_REG_DX))); break;
    case 0x03:
        set_reg(UC_X86_REG_DX, word(cursor_address));
        set_reg(UC_X86_REG_CX, 0x0607);
        break;
    case 0x06:
        ++scrolls;
        scroll_up(static_cast<int>(reg(UC_X86_REG_AL)),
                  static_cast<std::uint8_t>(reg(UC_X86_REG_BH)),
                  static_cast<int>(reg(UC_X86_REG_CH)), static_cast<int>(reg(UC_X86_REG_CL)),
                  static_cast<int>(reg(UC_X86_REG_DH)), static_cast<int>(reg(UC_X86_REG_DL)));
        break;
    case 0x08: {
        const std::uint16_t cursor = word(cursor_address);
        const Cell under = cell_of_page(page, cursor >> 8, cursor & 0xFF);
        set_reg(UC_X86_REG_AX,
                static_cast<std::uint32_t>(under.attribute << 8 |
                                           static_cast<std::uint8_t>(under.character)));
        break;
    }
    case 0x0F:
        set_reg(UC_X86_REG_AL, video_mode());
        set_reg(UC_X86_REG_AH, static_cast<std::uint32_t>(columns()));
        set_reg(UC_X86_REG_BH, active_page());
        break;
    default:
        fault("INT 10h function " + hex(function) + " is no video service the program should need");
    }
}

void Pc::set_video_mode(std::uint8_t mode)
{
    if (mode != 3) {
        fault("the test PC has no video mode " + hex(mode) + " to switch to");
        return;
    }
    set_byte(bios_data + 0x49, mode);
    set_word(bios_data + 0x4A, 80);
    set_word(bios_data + 0x4C, 0x1000);
    set_word(bios_data + 0x4E, 0);
    set_byte(bios_data + 0x62, 0);
    set_byte(bios_data + 0x84, 24);
    for (std::uint32_t page = 0; page < 8; ++page)
        set_word(bios_data + 0x50 + 2 * page, 0);
    for (std::uint8_t page = 0; page < 8; ++page)
        fill_page(page, {' ', 0x07});
}

void Pc::scroll_up(int lines, std::uint8_t attribute, int top, int left, int bottom, int right)
{
    bottom = std::min(bottom, rows() - 1);
    right = std::min(right, columns() - 1);
    const int height = bottom - top + 1;
    if (lines == 0 || lines > height)
        lines = height;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            put_cell(row, column,
                     row + lines <= bottom ? cell(row + lines, column) : Cell{' ', attribute});
}

void Pc::keyboard_service()
{
    const auto function = static_cast<std::uint8_t>(reg(UC_X86_REG_AH));
    const std::vector<std::uint16_t> waiting = keyboard_buffer();
    switch (function) {
    case 0x00:
        if (waiting.empty()) {
            fault("the program waited for a keystroke");
            return;
        }
        set_reg(UC_X86_REG_AX, waiting.front());
        set_word(bios_data + 0x1A, word(bios_data + 0x1A) + 2 == word(bios_data + 0x82)
                                       ? word(bios_data + 0x80)
                                       : static_cast<std::uint16_t>(word(bios_data + 0x1A) + 2));
        break;
    case 0x01: {
        ++key_polls;
        if (on_key_poll)
            on_key_poll(key_polls);
        const std::vector<std::uint16_t> now = keyboard_buffer();
        if (!now.empty())
            set_reg(UC_X86_REG_AX, now.front());
        set_zero_flag(now.empty());
        break;
    }
    default:
        fault("INT 16h function " + hex(function) +
              " is no keyboard service the program should need");
    }
}

void Pc::set_zero_flag(bool set)
{
    const std::uint32_t flags = reg(UC_X86_REG_EFLAGS);
    set_reg(UC_X86_REG_EFLAGS, set ? flags | flag_zero : flags & ~flag_zero);
}

void Pc::dos_service()
{
    const auto function = static_cast<std::uint8_t>(reg(UC_X86_REG_AH));
    switch (function) {
    case 0x4C:
        exit_code = static_cast<int>(reg(UC_X86_REG_AL));
        uc_emu_stop(engine_);
        break;
    case 0x09: {
        std::string text;
        const std::uint32_t start =
            static_cast<std::uint32_t>(reg(UC_X86_REG_DS)) * 16 + reg(UC_X86_REG_DX);
        for (std::uint32_t at = start; byte(at) != '$' && text.size() < 256; ++at)
            text += static_cast<char>(byte(at));
        dos_output.push_back(text);
        break;
    }
    default:
        fault("INT 21h function " + hex(function) + " is no DOS service the program should need");
    }
}

}  // namespace unicorn_pc
