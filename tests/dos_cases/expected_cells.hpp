// What a DOS run must leave on the screen beyond its text, whichever PC it
// ran on: how often the bottom row scrolled and the attribute of each cell.
#pragma once

#include <cstdint>
#include <optional>

#include "dos_cases.hpp"

namespace dos_cases {

// How often the bottom row has to scroll for the case's output.
int expected_scrolls(const behaviours::Case& c);

// The attribute a cell must have afterwards, where it is bound: the rows
// that scrolled in and the text the program wrote take the start
// attribute, what it never touched keeps the background.
std::optional<std::uint8_t> expected_attribute(const DosCase& c, const behaviours::Screen& screen,
                                               int scrolls, int row, int column);

}  // namespace dos_cases
