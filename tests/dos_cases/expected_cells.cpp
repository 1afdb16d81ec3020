#include "expected_cells.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "start_screen.hpp"

namespace dos_cases {

int expected_scrolls(const behaviours::Case& c)
{
    const std::vector<std::string> lines = behaviours::printed_lines(c);
    const bool first_line_wraps =
        c.start_column + static_cast<int>(lines.front().size()) > c.columns;
    const int line_feeds = static_cast<int>(lines.size()) + (first_line_wraps ? 1 : 0);
    return std::max(0, c.start_row + line_feeds - (c.rows - 1));
}

std::optional<std::uint8_t> expected_attribute(const DosCase& c, const behaviours::Screen& screen,
                                               int scrolls, int row, int column)
{
    const behaviours::Case& b = c.behaviour;
    const std::uint8_t text =
        is_text_mode(c.video.mode) ? c.start_attribute & 0x7F : background_attribute;
    if (row >= b.rows - scrolls)
        return text;
    const int first_written = b.start_row - scrolls;
    if (row < first_written || row >= screen.cursor_row)
        return background_attribute;
    if (row == first_written && column < b.start_column)
        return background_attribute;
    if (column < static_cast<int>(screen.rows[static_cast<std::size_t>(row)].size()))
        return text;
    return std::nullopt;  // a trailing blank: written or not, it cannot be told
}

}  // namespace dos_cases
