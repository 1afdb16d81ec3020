#include "break_left.hpp"

namespace dos_cases {

namespace {

constexpr std::size_t keyboard_head = 0x1A;
constexpr std::size_t keyboard_buffer_end = 0x3E;  // the buffer's last word ends here
constexpr std::size_t cursors = 0x50;              // a word for each of eight pages
constexpr std::size_t cursors_end = 0x60;

}  // namespace

std::vector<int> changed_bios_data(const std::vector<std::uint8_t>& before,
                                   const std::vector<std::uint8_t>& after)
{
    std::vector<int> changed;
    for (std::size_t at = 0; at < before.size(); ++at) {
        if ((at >= keyboard_head && at < keyboard_buffer_end) ||
            (at >= cursors && at < cursors_end))
            continue;
        const std::uint8_t ignored = at == break_flag_offset ? break_flag_bit : 0;
        if ((before[at] & ~ignored) != (after[at] & ~ignored))
            changed.push_back(static_cast<int>(at));
    }
    return changed;
}

}  // namespace dos_cases
