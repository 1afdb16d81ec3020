// What a DOS kernel does with breaks, which a DOS program that answers the
// break key itself must leave nothing for. As MS-DOS and FreeDOS have it:
// - The BIOS keyboard code sets bit 7 of the byte at 0040:0071 on
//   Ctrl-Break, before its INT 1Bh. The kernel takes that bit for a break
//   not yet handled, and clears it when it handles one.
// - With BREAK ON every INT 21h call looks for a break before it does its
//   work, AH=4Ch included; with BREAK OFF only the character functions, 01h
//   to 0Ch, do.
// - Looking, it finds the break flag set, or else a Ctrl-C keystroke
//   (character 03h) first in the keyboard buffer. It takes what it found:
//   clears the flag, or reads the keystroke. It writes "^C" and a line end
//   at the cursor and issues INT 23h.
// - INT 23h's own handler, the kernel's, ends the program: termination type
//   1, exit code 0, which INT 21h AH=4Dh then gives in AH and AL. An exit
//   through AH=4Ch is type 0.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "dos_cases.hpp"

namespace dos_cases {

inline constexpr std::uint32_t bios_data_address = 0x400;  // 0040:0000
inline constexpr std::uint16_t break_flag_offset = 0x71;   // in the BIOS data area
inline constexpr std::uint8_t break_flag_bit = 0x80;

inline constexpr int exit_type_normal = 0;  // AH=4Ch
inline constexpr int exit_type_break = 1;   // INT 23h's own handler
inline constexpr int exit_code_of_break = 0;

// Whether the kernel looks for a break on the INT 21h function.
bool looks_for_break(bool break_on, std::uint8_t function);

enum class WaitingBreak { none, break_flag, ctrl_c_key };

// What a kernel that looks finds, from the byte at 0040:0071 and the words
// in the keyboard buffer, the first first.
WaitingBreak waiting_break(std::uint8_t break_flag_byte, const std::vector<std::uint16_t>& keys);

struct Exit {
    int type;  // as INT 21h AH=4Dh gives it in AH
    int code;  // and in AL
    bool operator==(const Exit&) const = default;
};

inline void PrintTo(const Exit& exit, std::ostream* out)
{
    *out << "type " << exit.type << ", code " << exit.code;
}

// How the case's program ends under such a kernel with the case's BREAK
// setting, the program doing its part: the break key answered with 255 and
// nothing of it left, a key left waiting and 0. A Ctrl-C keystroke left
// waiting is the kernel's to take at the exit call when BREAK is ON.
Exit expected_exit(const DosCase& c);

}  // namespace dos_cases
