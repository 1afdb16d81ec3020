// Console text output: texts and decimal numbers go to the device as they
// come, and the break key is answered at each line end and at the close.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console_device.hpp"
#include "platform/platform.hpp"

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
[[noreturn, gnu::noinline, gnu::cold]] void echo_break()
{
    console_device::discard_input();
    static constexpr char echo[] = "^C";
    console_device::put(echo, sizeof echo - 1);
    console_device::end_line();
    console_device::finish(255);
}

void answer_break()
{
    if (console_device::take_break())
        echo_break();
}

}  // namespace

namespace platform {

// The three steps of every line are flattened, the device's steps inlined
// into them (and they, called once, into the loop), so that a line makes
// no call beyond the device's own.

[[gnu::flatten]] void write_text(const char* text)
{
    console_device::put(text, std::strlen(text));
}

[[gnu::flatten]] void write_integer(std::int32_t value)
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
    console_device::put(first, static_cast<std::size_t>(end - first));
}

[[gnu::flatten]] void end_line()
{
    console_device::end_line();
    answer_break();
}

int output_status()
{
    return 0;
}

void terminate(int exit_code)
{
    answer_break();
    console_device::finish(exit_code);
}

}  // namespace platform
