// The guest's text console as /dev/vcsa1 holds it, read back from the
// agent's "screen" report: what each cell shows and in which colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ConsoleScreen {
public:
    // "screen HEX" without its first word: the bytes of /dev/vcsa1 in hex.
    // Throws std::runtime_error on a report that is not a whole screen.
    explicit ConsoleScreen(const std::string& report);

    int rows() const { return rows_; }
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }

    // A row's characters, without the blanks at its end.
    std::string text(int row) const;
    // The VGA attribute byte of each of those characters.
    std::vector<std::uint8_t> attributes(int row) const;

private:
    // Where a cell's character is in `cells_`; its attribute follows it.
    std::size_t cell(int row, int column) const;

    int rows_ = 0;
    int columns_ = 0;
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    std::vector<std::uint8_t> cells_;  // character, attribute, row by row
};
