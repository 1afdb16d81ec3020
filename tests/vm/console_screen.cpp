#include "console_screen.hpp"

#include <stdexcept>

ConsoleScreen::ConsoleScreen(const std::string& report)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at + 1 < report.size(); at += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(report.substr(at, 2), nullptr, 16)));
    // The header: rows, columns, then the cursor's column and row.
    if (report.size() % 2 != 0 || bytes.size() < 4)
        throw std::runtime_error("not a console screen: '" + report + "'");
    rows_ = bytes[0];
    columns_ = bytes[1];
    cursor_column_ = bytes[2];
    cursor_row_ = bytes[3];
    cells_.assign(bytes.begin() + 4, bytes.end());
    if (cells_.size() != cell(rows_, 0))
        throw std::runtime_error("a console screen of " + std::to_string(rows_) + " rows and " +
                                 std::to_string(columns_) + " columns holds " +
                                 std::to_string(cells_.size() / 2) + " cells");
}

std::size_t ConsoleScreen::cell(int row, int column) const
{
    return (static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
            static_cast<std::size_t>(column)) *
           2;
}

std::string ConsoleScreen::text(int row) const
{
    std::string characters;
    for (int column = 0; column < columns_; ++column)
        characters += static_cast<char>(cells_[cell(row, column)]);
    characters.erase(characters.find_last_not_of(' ') + 1);
    return characters;
}

std::vector<std::uint8_t> ConsoleScreen::attributes(int row) const
{
    const auto length = static_cast<int>(text(row).size());
    std::vector<std::uint8_t> found;
    found.reserve(static_cast<std::size_t>(length));
    for (int column = 0; column < length; ++column)
        found.push_back(cells_[cell(row, column) + 1]);
    return found;
}
