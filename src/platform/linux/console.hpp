// The console's steps over a line buffer: texts and decimal numbers go into
// the line as they come, and the break key is answered at each line end and
// at the close. The program's console (platform.hpp) takes them over the
// line that goes to the terminal.
#pragma once

#include <cstdint>

#include "line_buffer.hpp"

namespace console {

void write_text(LineBuffer& line, const char* text);
void write_integer(LineBuffer& line, std::int32_t value);

// Ends the line and hands it over; then the signals that came meanwhile are
// acted on (terminal::act_on_pending_signals), and a break key pressed since
// the last line end ends the program: the keys waiting thrown away, "^C" on a
// line of its own, status 255.
void end_line(LineBuffer& line);

// A pending break first, as at a line end: the keys waiting are thrown away
// and "^C" ends the program with 255. Otherwise what the line still holds
// goes out, unended, and the program ends with `exit_code`.
[[noreturn]] void close(LineBuffer& line, int exit_code);

}  // namespace console
