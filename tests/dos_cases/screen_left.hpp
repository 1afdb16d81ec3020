// What a run must leave on the screen and in the keyboard buffer, checked
// alike on every PC the cases are played on. `After` is that PC's view of
// the machine once the program has ended, with the same readers: video_mode,
// rows, columns, row_text (every column), cursor_row, cursor_column, cell,
// cell_of_page and keyboard_buffer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dos_cases.hpp"
#include "expected_cells.hpp"
#include "start_screen.hpp"

namespace dos_cases {

// `scrolls`: how often the bottom row scrolled, which decides the
// attribute of the rows that came in.
template <typename After>
void expect_screen_left(const After& after, const DosCase& c, int scrolls)
{
    const behaviours::Case& b = c.behaviour;
    const behaviours::Screen expected = behaviours::expected_screen(b);
    EXPECT_EQ(+after.video_mode(), is_text_mode(c.video.mode) ? +c.video.mode : 3);
    ASSERT_EQ(after.rows(), b.rows);
    ASSERT_EQ(after.columns(), b.columns);
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(b.rows));
    for (int row = 0; row < b.rows; ++row) {
        std::string text = after.row_text(row);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(std::move(text));
    }
    EXPECT_EQ(rows, expected.rows);
    EXPECT_EQ(after.cursor_row(), expected.cursor_row);
    EXPECT_EQ(after.cursor_column(), expected.cursor_column);

    for (int row = 0; row < b.rows; ++row)
        for (int column = 0; column < b.columns; ++column)
            if (const auto attribute = expected_attribute(c, expected, scrolls, row, column)) {
                ASSERT_EQ(+after.cell(row, column).attribute, +*attribute)
                    << "at row " << row << ", column " << column;
            }

    for (int page = 0; is_text_mode(c.video.mode) && page < page_count(c.video); ++page) {
        if (page == c.video.page)
            continue;
        for (int row = 0; row < b.rows; ++row)
            for (int column = 0; column < b.columns; ++column) {
                const Cell cell = after.cell_of_page(static_cast<std::uint8_t>(page), row, column);
                ASSERT_TRUE(cell.character == other_page_marker.character &&
                            cell.attribute == other_page_marker.attribute)
                    << "page " << page << " was written";
            }
    }

    if (b.ending == behaviours::Ending::break_key)
        EXPECT_EQ(after.keyboard_buffer(), std::vector<std::uint16_t>{})
            << "the break empties the buffer, and its answer every key typed after it";
    else
        EXPECT_EQ(after.keyboard_buffer(), std::vector<std::uint16_t>{key_word(b.key)})
            << "the key stays unread";
}

}  // namespace dos_cases
