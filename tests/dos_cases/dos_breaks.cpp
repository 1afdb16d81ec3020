#include "dos_breaks.hpp"

namespace dos_cases {

namespace {

constexpr std::uint8_t ctrl_c = 0x03;

bool is_ctrl_c(std::uint16_t key)
{
    return (key & 0xFF) == ctrl_c;
}

}  // namespace

bool looks_for_break(bool break_on, std::uint8_t function)
{
    return break_on || (function >= 0x01 && function <= 0x0C);
}

WaitingBreak waiting_break(std::uint8_t break_flag_byte, const std::vector<std::uint16_t>& keys)
{
    if ((break_flag_byte & break_flag_bit) != 0)
        return WaitingBreak::break_flag;
    if (!keys.empty() && is_ctrl_c(keys.front()))
        return WaitingBreak::ctrl_c_key;
    return WaitingBreak::none;
}

Exit expected_exit(const DosCase& c)
{
    const behaviours::Case& b = c.behaviour;
    const bool key_left = b.ending != behaviours::Ending::break_key;
    if (c.break_on && key_left && is_ctrl_c(key_word(b.key)))
        return {exit_type_break, exit_code_of_break};
    return {exit_type_normal, b.exit_status};
}

}  // namespace dos_cases
