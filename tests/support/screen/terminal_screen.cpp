#include "terminal_screen.hpp"

#include <vterm.h>

namespace {

std::string without_trailing_blanks(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns) : rows_(rows), columns_(columns)
{
    clear();
}

TerminalScreen::~TerminalScreen()
{
    vterm_free(terminal_);
}

void TerminalScreen::clear()
{
    if (terminal_ != nullptr)
        vterm_free(terminal_);
    scrolled_off_.clear();
    terminal_ = vterm_new(rows_, columns_);
    vterm_set_utf8(terminal_, 0);
    VTermScreen* screen = vterm_obtain_screen(terminal_);
    // A row that scrolls off the top is kept, so that a case sees every line.
    static constexpr auto push_line = [](int columns, const VTermScreenCell* cells, void* self) {
        std::string text;
        for (int column = 0; column < columns; ++column) {
            const uint32_t character = cells[column].chars[0];
            text += character == 0 ? ' ' : static_cast<char>(character);
        }
        static_cast<TerminalScreen*>(self)->scrolled_off_.push_back(without_trailing_blanks(text));
        return 1;
    };
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = nullptr,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = push_line,
        .sb_popline = nullptr,
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
}

void TerminalScreen::feed(std::string_view bytes)
{
    vterm_input_write(terminal_, bytes.data(), bytes.size());
}

std::string TerminalScreen::row_text(int index) const
{
    VTermScreen* screen = vterm_obtain_screen(terminal_);
    std::string text(static_cast<std::size_t>(columns_) * 4, '\0');
    const VTermRect rect = {
        .start_row = index, .end_row = index + 1, .start_col = 0, .end_col = columns_};
    text.resize(vterm_screen_get_text(screen, text.data(), text.size(), rect));
    return without_trailing_blanks(text);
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

std::vector<std::string> TerminalScreen::history() const
{
    std::vector<std::string> lines = scrolled_off_;
    int last = rows_ - 1;
    while (last >= 0 && row_text(last).empty())
        --last;
    for (int index = 0; index <= last; ++index)
        lines.push_back(row_text(index));
    return lines;
}

std::string TerminalScreen::last_complete_line() const
{
    if (cursor_column() != 0)
        return {};
    if (cursor_row() > 0)
        return row_text(cursor_row() - 1);
    return scrolled_off_.empty() ? std::string() : scrolled_off_.back();
}
