// What lptwatch does as a person at the screen sees it, target by target the
// same: one table of cases that each target's harness plays and checks.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace behaviours {

enum class Ending {
    key,           // `key` arrives while line `lines` is being made: exactly `lines` lines
    key_at_start,  // `key` is waiting before the program starts: exactly one line
    break_key,     // the break key while line `lines` is being made: that line, then "^C"
};

struct Case {
    const char* name;
    std::vector<std::uint8_t> port_values;  // read in turn; the last one repeats
    int rows;
    int columns;
    int start_row;  // the cursor when the program starts
    int start_column;
    Ending ending;
    int lines;
    std::uint8_t key;  // for the endings with a key
    int exit_status;
};

const std::vector<Case>& cases();

// What the screen holds before the program starts, on the row above the
// cursor where there is one: the program must leave it there.
inline constexpr std::string_view earlier_output = "C:\\> lptwatch";

// The text of the line for a port value.
std::string line_for(std::uint8_t value);

// The lines a case prints, in order, "^C" included.
std::vector<std::string> printed_lines(const Case& c);

struct Screen {
    std::vector<std::string> rows;  // each row's text, trailing blanks removed
    int cursor_row;
    int cursor_column;
};

// The screen after the case: the earlier output, then every printed line
// written at the cursor, wrapping at the right edge, each line end taking
// the cursor to the left edge and one row down, scrolling on the bottom row.
Screen expected_screen(const Case& c);

// A case's name as a test name: letters, digits and underscores.
std::string test_name(const char* name);
std::string test_name(const Case& c);

// How GoogleTest shows a case in a failure: by its name.
inline void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

}  // namespace behaviours
