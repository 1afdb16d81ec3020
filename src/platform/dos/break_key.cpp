#include "break_key.hpp"

#include <cstdint>

#include "far_memory.hpp"

namespace {

constexpr std::uint16_t vector_table_segment = 0;
constexpr std::uint16_t break_vector_address = 0x1B * 4;

// Set by the handler, cleared by take_press.
volatile std::uint8_t break_pressed asm("lptwatch_break_pressed");

std::uint32_t vector_found;

}  // namespace

extern "C" void lptwatch_break_handler();

// The handler runs inside the keyboard interrupt, where DS is whatever the
// BIOS made it: the flag is reached through CS, which is the program's.
asm(R"(
        .pushsection .text
lptwatch_break_handler:
        movb    $1, %cs:lptwatch_break_pressed
        iretw
        .popsection
)");

namespace break_key {

// The vector is written straight into the vector table rather than through
// DOS: with BREAK ON, DOS checks for Ctrl-C on its calls and would read a
// Ctrl-C keystroke that must stay in the keyboard buffer.
void take_over()
{
    std::uint16_t code_segment;
    asm("movw %%cs, %0" : "=r"(code_segment));
    const std::uint32_t handler =
        static_cast<std::uint32_t>(code_segment) << 16 |
        static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(&lptwatch_break_handler));
    vector_found =
        far_memory::exchange_double_word(vector_table_segment, break_vector_address, handler);
}

bool take_press()
{
    if (break_pressed == 0)
        return false;
    break_pressed = 0;
    return true;
}

void give_back()
{
    far_memory::exchange_double_word(vector_table_segment, break_vector_address, vector_found);
}

}  // namespace break_key
