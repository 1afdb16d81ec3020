// What the break key must leave once the program has answered it, whichever
// PC it ran on: nothing of the break for DOS at the exit call or for the
// batch file after it, and nothing else of the BIOS data changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos_breaks.hpp"

namespace dos_cases {

// The offsets in the BIOS data area whose bytes differ between `before` and
// `after`, the same size, leaving out what the program and the break may change: the
// cursors, the keyboard buffer with its head and tail, and the break flag's
// bit, which expect_break_left_nothing checks on its own.
std::vector<int> changed_bios_data(const std::vector<std::uint8_t>& before,
                                   const std::vector<std::uint8_t>& after);

// `After` as screen_left.hpp has it; `data_at_start` and `data_at_exit` the
// BIOS data area (0040:0000 to 0040:00FF) as the program found it and as
// its end left it.
template <typename After>
void expect_break_left_nothing(const After& after, const std::vector<std::uint8_t>& data_at_start,
                               const std::vector<std::uint8_t>& data_at_exit)
{
    ASSERT_EQ(data_at_exit.size(), data_at_start.size());
    EXPECT_EQ(data_at_exit.at(break_flag_offset) & break_flag_bit, 0)
        << "the BIOS's break flag is left set, for DOS to take as a break not yet handled";
    int break_rows = 0;
    for (int row = 0; row < after.rows(); ++row) {
        std::string text = after.row_text(row);
        text.erase(text.find_last_not_of(' ') + 1);
        break_rows += text == "^C" ? 1 : 0;
    }
    EXPECT_EQ(break_rows, 1) << "one \"^C\" row, the program's answer";
    EXPECT_EQ(changed_bios_data(data_at_start, data_at_exit), std::vector<int>{})
        << "the BIOS data area must be as it was found, but for the cursor and the keys";
}

}  // namespace dos_cases
