// A terminal's screen as a person sees it, kept by a real terminal emulator
// from the bytes a program writes.
#pragma once

#include <string>
#include <string_view>

struct VTerm;

namespace pty {

class TerminalScreen {
public:
    TerminalScreen(int rows, int columns);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void feed(std::string_view bytes);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // The row's text without trailing blanks.
    std::string row_text(int row) const;
    int cursor_row() const;
    int cursor_column() const;
    // The palette index of the cell's foreground colour, or -1 for the
    // terminal's default colour.
    int foreground_index(int row, int column) const;

private:
    int rows_;
    int columns_;
    VTerm* terminal_;
};

}  // namespace pty
