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

// The video memory is reached through GS, which the compiled code never
// uses and the BIOS and every interrupt handler keep as they find it:
// start-up selects it once, and every store below goes through it, so that
// ES stays the compiler's for its string instructions.
[[gnu::always_inline]] inline void select_video_segment(std::uint16_t segment)
{
    asm volatile("movw %0, %%gs" : : "rm"(segment));
}

// Stores two cells, the first in the low half of `cells`, at
// `offset` + `displacement` of the video memory: one instruction.
[[gnu::always_inline]] inline void store_cell_pair(std::uint16_t offset, std::uint16_t displacement,
                                                   std::uint32_t cells)
{
    asm volatile("movl %[cells], %%gs:%c[displacement](%[offset])"
                 :
                 : [offset] "b"(offset), [displacement] "i"(displacement), [cells] "r"(cells));
}

// Stores `count` characters of `text` as cells with the attribute in the
// high byte of `attribute_high` into the video memory at `offset`: a load,
// a store and a loop per character, from the last one back to the first.
[[gnu::always_inline]] inline void store_cells(std::uint32_t offset, const char* text,
                                               std::uint32_t count, std::uint16_t attribute_high)
{
    std::uint16_t cell = attribute_high;
    asm volatile("jcxz    2f\n\t"
                 "1:\n\t"
                 "movb    -1(%[text],%[count]), %%al\n\t"
                 "movw    %%ax, %%gs:-2(%[offset],%[count],2)\n\t"
                 "loop    1b\n\t"
                 "2:"
                 : [count] "+c"(count), "+a"(cell)
                 : [text] "r"(text), [offset] "r"(offset)
                 : "memory");
}

}  // namespace far_memory
