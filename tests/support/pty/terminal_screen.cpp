#include "terminal_screen.hpp"

#include <vterm.h>

namespace pty {

TerminalScreen::TerminalScreen(int rows, int columns)
    : rows_(rows), columns_(columns), terminal_(vterm_new(rows, columns))
{
    vterm_set_utf8(terminal_, 1);
    vterm_screen_reset(vterm_obtain_screen(terminal_), 1);
}

TerminalScreen::~TerminalScreen()
{
    vterm_free(terminal_);
}

void TerminalScreen::feed(std::string_view bytes)
{
    vterm_input_write(terminal_, bytes.data(), bytes.size());
}

std::string TerminalScreen::row_text(int row) const
{
    std::string text;
    const VTermScreen* screen = vterm_obtain_screen(terminal_);
    for (int column = 0; column < columns_; ++column) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        const uint32_t character = cell.chars[0];
        text += character == 0 ? ' ' : character < 0x80 ? static_cast<char>(character) : '?';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int TerminalScreen::cursor_row() const
{
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.row;
}

int TerminalScreen::cursor_column() const
{
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.col;
}

int TerminalScreen::foreground_index(int row, int column) const
{
    VTermScreenCell cell;
    vterm_screen_get_cell(vterm_obtain_screen(terminal_), VTermPos{row, column}, &cell);
    if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_INDEXED(&cell.fg))
        return -1;
    return cell.fg.indexed.idx;
}

}  // namespace pty
