// Memory outside the program's own segment: the BIOS data area, the
// interrupt vector table and the video memory.
#pragma once

#include <cstdint>

namespace far_memory {

constexpr std::uint16_t bios_data_segment = 0x0040;

inline std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset)
{
    std::uint8_t value;
    asm volatile("pushw %%es\n\tmovw %[segment], %%es\n\tmovb %%es:(%[offset]), %[value]\n\tpopw %%es"
                 : [value] "=q"(value)
                 : [segment] "r"(segment), [offset] "b"(offset));
    return value;
}

inline std::uint16_t read_word(std::uint16_t segment, std::uint16_t offset)
{
    std::uint16_t value;
    asm volatile("pushw %%es\n\tmovw %[segment], %%es\n\tmovw %%es:(%[offset]), %[value]\n\tpopw %%es"
                 : [value] "=r"(value)
                 : [segment] "r"(segment), [offset] "b"(offset));
    return value;
}

// Swaps the far pointer at `offset` of `segment` for `value` in one
// instruction, so that no interrupt can find it half written.
inline std::uint32_t exchange_double_word(std::uint16_t segment, std::uint16_t offset, std::uint32_t value)
{
    asm volatile("pushw %%es\n\tmovw %[segment], %%es\n\txchgl %[value], %%es:(%[offset])\n\tpopw %%es"
                 : [value] "+r"(value)
                 : [segment] "r"(segment), [offset] "b"(offset)
                 : "memory");
    return value;
}

// The video memory is reached through FS, which the compiled code never
// uses: selected once per line, then one store per character.
inline void select_video(std::uint16_t segment)
{
    asm volatile("movw %0, %%fs" : : "r"(segment));
}

inline void store_video_cell(std::uint16_t offset, std::uint16_t cell)
{
    asm volatile("movw %[cell], %%fs:(%[offset])" : : [cell] "r"(cell), [offset] "b"(offset) : "memory");
}

}  // namespace far_memory
