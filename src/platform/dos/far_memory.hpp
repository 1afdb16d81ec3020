// Memory outside the program's own segment: the BIOS data area, the
// interrupt vector table and the video memory.
#pragma once

#include <cstdint>

namespace far_memory {

constexpr std::uint16_t bios_data_segment = 0x0040;

inline std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset)
{
    std::uint8_t value;
    asm volatile(
        "pushw %%es\n\tmovw %[segment], %%es\n\tmovb %%es:(%[offset]), %[value]\n\tpopw %%es"
        : [value] "=q"(value)
        : [segment] "r"(segment), [offset] "b"(offset));
    return value;
}

inline std::uint16_t read_word(std::uint16_t segment, std::uint16_t offset)
{
    std::uint16_t value;
    asm volatile(
        "pushw %%es\n\tmovw %[segment], %%es\n\tmovw %%es:(%[offset]), %[value]\n\tpopw %%es"
        : [value] "=r"(value)
        : [segment] "r"(segment), [offset] "b"(offset));
    return value;
}

// Swaps the far pointer at `offset` of `segment` for `value` in one
// instruction, so that no interrupt can find it half written.
inline std::uint32_t exchange_double_word(std::uint16_t segment, std::uint16_t offset,
                                          std::uint32_t value)
{
    asm volatile(
        "pushw %%es\n\tmovw %[segment], %%es\n\txchgl %[value], %%es:(%[offset])\n\tpopw %%es"
        : [value] "+r"(value)
        : [segment] "r"(segment), [offset] "b"(offset)
        : "memory");
    return value;
}

// Stores `count` characters of `text`, at least one, as cells with the
// attribute in the high byte of `attribute_high` into the video memory at
// `segment`:`offset`, and leaves `text` behind them: two string
// instructions and a loop per character. ES is the compiler's (its string
// instructions take it for DS), so it is borrowed for the stores only.
inline void store_cells(std::uint16_t segment, std::uint16_t offset, const char*& text,
                        std::uint16_t count, std::uint16_t attribute_high)
{
    std::uint16_t cell = attribute_high;
    asm volatile("pushw   %%es\n\t"
                 "movw    %[segment], %%es\n\t"
                 "1:\n\t"
                 "lodsb\n\t"
                 "stosw\n\t"
                 "loop    1b\n\t"
                 "popw    %%es"
                 : "+S"(text), "+D"(offset), "+c"(count), "+a"(cell)
                 : [segment] "r"(segment)
                 : "memory");
}

}  // namespace far_memory
