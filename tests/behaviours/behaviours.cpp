#include "behaviours.hpp"

#include <algorithm>
#include <cctype>

namespace behaviours {

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"values 0, 10 and 255", {0, 10, 255}, 25, 80, 0, 0, Ending::key, 3, 'x', 0},
        {"a key waiting at start", {0x55}, 25, 80, 0, 0, Ending::key_at_start, 1, 'q', 0},
        {"Ctrl-C is an ordinary key", {7}, 25, 80, 0, 0, Ending::key, 2, 0x03, 0},
        {"starts mid-screen and keeps the screen", {1, 2}, 25, 80, 12, 0, Ending::key, 4, ' ', 0},
        {"starts near the right edge and wraps", {255, 0}, 25, 80, 5, 75, Ending::key, 2, 'k', 0},
        {"a full screen scrolls", {9, 99, 199}, 25, 80, 20, 0, Ending::key, 30, '\r', 0},
        {"a 40-column screen", {128}, 25, 40, 3, 0, Ending::key, 3, 'z', 0},
        {"a 50-row screen scrolls", {42}, 50, 80, 47, 0, Ending::key, 6, 'm', 0},
        {"the break key during the loop", {3, 33, 133}, 25, 80, 1, 0, Ending::break_key, 3, 0, 255},
        {"the break key on a full screen", {200}, 25, 80, 24, 0, Ending::break_key, 2, 0, 255},
    };
    return table;
}

std::string line_for(std::uint8_t value)
{
    return "PORT #378:" + std::to_string(value);
}

std::vector<std::string> printed_lines(const Case& c)
{
    std::vector<std::string> lines;
    for (int index = 0; index < c.lines; ++index) {
        const std::size_t at = std::min(static_cast<std::size_t>(index), c.port_values.size() - 1);
        lines.push_back(line_for(c.port_values[at]));
    }
    if (c.ending == Ending::break_key)
        lines.emplace_back("^C");
    return lines;
}

Screen expected_screen(const Case& c)
{
    std::vector<std::string> cells(static_cast<std::size_t>(c.rows),
                                   std::string(static_cast<std::size_t>(c.columns), ' '));
    if (c.start_row > 0)
        cells[static_cast<std::size_t>(c.start_row - 1)].replace(0, earlier_output.size(),
                                                                 earlier_output);
    int row = c.start_row;
    int column = c.start_column;
    const auto line_feed = [&] {
        if (row + 1 < c.rows) {
            ++row;
            return;
        }
        cells.erase(cells.begin());
        cells.emplace_back(static_cast<std::size_t>(c.columns), ' ');
    };
    for (const std::string& line : printed_lines(c)) {
        for (const char character : line) {
            if (column == c.columns) {
                column = 0;
                line_feed();
            }
            cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column++)] = character;
        }
        column = 0;
        line_feed();
    }
    Screen screen{{}, row, column};
    for (std::string& text : cells) {
        text.erase(text.find_last_not_of(' ') + 1);
        screen.rows.push_back(text);
    }
    return screen;
}

std::string test_name(const char* name)
{
    std::string test;
    for (const char* p = name; *p != '\0'; ++p)
        test += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
    return test;
}

std::string test_name(const Case& c)
{
    return test_name(c.name);
}

}  // namespace behaviours
