// A terminal's screen as a person sees it, kept by a real terminal emulator
// (libvterm) from the bytes a program writes, with the rows that scrolled off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;

class TerminalScreen {
public:
    TerminalScreen(int rows, int columns);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void feed(std::string_view bytes);

    // A blank screen with the cursor at the top left, the history forgotten.
    void clear();

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // A row's text without its trailing blanks.
    std::string row_text(int index) const;
    int cursor_row() const;
    int cursor_column() const;
    // The palette index of the cell's foreground colour, or -1 for the
    // terminal's default colour.
    int foreground_index(int row, int column) const;

    // Every row written so far, oldest first: those scrolled off, then the
    // screen's rows down to the last one that is not blank.
    std::vector<std::string> history() const;

    // The last row a line end has completed: the row above the cursor when
    // the cursor stands at the left edge, empty when there is none.
    std::string last_complete_line() const;

private:
    int rows_;
    int columns_;
    VTerm* terminal_ = nullptr;
    std::vector<std::string> scrolled_off_;
};
