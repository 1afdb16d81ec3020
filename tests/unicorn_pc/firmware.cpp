// The BIOS and DOS services of the test PC, performed by the harness when
// the program issues their software interrupts.
#include <algorithm>
#include <cstdio>

#include "dos_cases/dos_breaks.hpp"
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

// The BIOS's teletype output (INT 10h AH=0Eh), through which DOS writes to
// the screen: a character at the active page's cursor in the attribute its
// cell has, the cursor moved on and at the right edge to the next row; CR
// to the left edge; LF one row down, scrolling on the bottom row in the
// attribute under the cursor.
void Pc::teletype(char character)
{
    int row = cursor_row();
    int column = cursor_column();
    const auto line_feed = [&] {
        if (row + 1 < rows())
            ++row;
        else
            scroll_up(1, cell(row, column).attribute, 0, 0, rows() - 1, columns() - 1);
    };
    if (character == '\r') {
        column = 0;
    } else if (character == '\n') {
        line_feed();
    } else {
        put_cell(row, column, {character, cell(row, column).attribute});
        if (++column == columns()) {
            column = 0;
            line_feed();
        }
    }
    place_cursor(row, column);
}

// The first waiting keystroke into AX and out of the buffer.
void Pc::take_key()
{
    const std::vector<std::uint16_t> waiting = keyboard_buffer();
    if (waiting.empty()) {
        fault("the program waited for a keystroke");
        return;
    }
    set_reg(UC_X86_REG_AX, waiting.front());
    set_word(bios_data + 0x1A, word(bios_data + 0x1A) + 2 == word(bios_data + 0x82)
                                   ? word(bios_data + 0x80)
                                   : static_cast<std::uint16_t>(word(bios_data + 0x1A) + 2));
}

void Pc::keyboard_service()
{
    const auto function = static_cast<std::uint8_t>(reg(UC_X86_REG_AH));
    switch (function) {
    case 0x00: take_key(); break;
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
    if (function == 0x4C && !parent_running_)
        at_exit_call = snapshot();
    if (dos_cases::looks_for_break(break_on, function) && take_waiting_break())
        return;
    switch (function) {
    case 0x4C:
        end_program(dos_cases::exit_type_normal, static_cast<int>(reg(UC_X86_REG_AL)));
        break;
    case 0x0B:  // the input status, which only the parent asks for
        if (!parent_running_) {
            fault("the program asked DOS whether a key is waiting");
            return;
        }
        set_reg(UC_X86_REG_AL, keyboard_buffer().empty() ? 0x00 : 0xFF);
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

// A break waiting, where the call looks for one, is taken as a DOS kernel
// takes it; INT 23h's own handler then ends whoever made the call. Returns
// whether there was one.
bool Pc::take_waiting_break()
{
    const std::uint32_t flag = bios_data + dos_cases::break_flag_offset;
    switch (dos_cases::waiting_break(byte(flag), keyboard_buffer())) {
    case dos_cases::WaitingBreak::none: return false;
    case dos_cases::WaitingBreak::break_flag:
        set_byte(flag, static_cast<std::uint8_t>(byte(flag) & ~dos_cases::break_flag_bit));
        break;
    case dos_cases::WaitingBreak::ctrl_c_key: take_key(); break;
    }
    ++dos_breaks;
    for (const char character : {'^', 'C', '\r', '\n'})
        teletype(character);
    if (leads_into_program(0x23))
        fault("DOS took a break and would call the program's INT 23h handler");
    else if (parent_running_)
        uc_emu_stop(engine_);
    else
        end_program(dos_cases::exit_type_break, dos_cases::exit_code_of_break);
    return true;
}

void Pc::end_program(int type, int code)
{
    exit_type = type;
    exit_code = code;
    bios_data_at_exit = bios_data_area();
    uc_emu_stop(engine_);
}

}  // namespace unicorn_pc
