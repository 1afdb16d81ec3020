// Console text output: the terminal keeps its own cursor, scrolls by itself
// and answers the line end, so a line is simply written to it, whole.
#include "console.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "signals.hpp"
#include "terminal.hpp"

namespace console {

namespace {

// Writes the two digits of `pair` (below 100) in front of `end`; returns where
// they start.
char* write_two_digits(char* end, std::uint32_t pair)
{
    end[-2] = static_cast<char>('0' + pair / 10U);
    end[-1] = static_cast<char>('0' + pair % 10U);
    return end - 2;
}

// Kept out of the line end, which the hot path inlines whole: it runs once.
[[noreturn, gnu::noinline, gnu::cold]] void echo_break(LineBuffer& line)
{
    terminal::discard_input();
    static constexpr char echo[] = "^C";
    line.append(echo, sizeof echo - 1);
    line.end_line();
    std::exit(255);
}

void answer_break(LineBuffer& line)
{
    terminal::act_on_pending_signals();
    if (signals::take_break())
        echo_break(line);
}

}  // namespace

void write_text(LineBuffer& line, const char* text)
{
    line.append(text, std::strlen(text));
}

void write_integer(LineBuffer& line, std::int32_t value)
{
    // The magnitude as unsigned, so that the most negative value is exact.
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0)
        magnitude = 0U - magnitude;
    char text[11];  // a sign and ten digits
    char* const end = text + sizeof text;
    char* first = end;
    // Two digits to a step, each pair split by one division that leaves
    // both of them.
    while (magnitude >= 100U) {
        const std::uint32_t rest = magnitude / 100U;
        first = write_two_digits(first, magnitude % 100U);
        magnitude = rest;
    }
    if (magnitude >= 10U)
        first = write_two_digits(first, magnitude);
    else
        *--first = static_cast<char>('0' + magnitude);
    if (value < 0)
        *--first = '-';
    line.append(first, static_cast<std::size_t>(end - first));
}

void end_line(LineBuffer& line)
{
    line.end_line();
    answer_break(line);
}

void close(LineBuffer& line, int exit_code)
{
    answer_break(line);
    line.hand_over();
    std::exit(exit_code);
}

}  // namespace console

namespace {

constinit LineBuffer terminal_line(terminal::write_all);

}  // namespace

namespace platform {

// The three steps of every line are flattened, the console's steps inlined
// into them (and they, called once, into the loop), so that a line makes no
// call but to the line buffer and to the look at the signals.

[[gnu::flatten]] void write_text(const char* text)
{
    console::write_text(terminal_line, text);
}

[[gnu::flatten]] void write_integer(std::int32_t value)
{
    console::write_integer(terminal_line, value);
}

[[gnu::flatten]] void end_line()
{
    console::end_line(terminal_line);
}

int output_status()
{
    return 0;
}

void terminate(int exit_code)
{
    console::close(terminal_line, exit_code);
}

}  // namespace platform
