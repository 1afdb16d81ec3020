#include "played_case.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "dos_cases/break_left.hpp"
#include "dos_cases/dos_breaks.hpp"
#include "dos_cases/expected_cells.hpp"
#include "dos_cases/screen_left.hpp"

namespace runner_com {

namespace {

// The numbers of the interrupt vectors that differ after the run.
std::vector<int> changed_vectors(const Dump& dump)
{
    std::vector<int> changed;
    for (std::size_t at = 0; at < dump.vector_table_before.size(); at += 4)
        if (!std::equal(dump.vector_table_before.begin() + static_cast<std::ptrdiff_t>(at),
                        dump.vector_table_before.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        dump.vector_table_after.begin() + static_cast<std::ptrdiff_t>(at)))
            changed.push_back(static_cast<int>(at / 4));
    return changed;
}

}  // namespace

void expect_played(const Dump& dump, const dos_cases::DosCase& c)
{
    const behaviours::Case& b = c.behaviour;
    ASSERT_FALSE(dump.invalid_opcode) << "the program ran an instruction the processor lacks";
    ASSERT_FALSE(dump.watchdog_fired) << "the program ran on after " << dump.port_reads
                                      << " reads and " << dump.instructions << " instructions";
    // Where the emulator's DOS keeps no termination type, AH=4Dh gives 0.
    const dos_cases::Exit exit = dos_cases::expected_exit(c);
    EXPECT_EQ(dump.exit_kind, exit.type) << "the termination type";
    ASSERT_EQ(dump.exit_code, exit.code);
    EXPECT_EQ(dump.port_reads, b.ending == behaviours::Ending::key_at_start ? 1 : b.lines)
        << "one port read per line";
    EXPECT_EQ(dump.other_port_reads, 0);
    EXPECT_EQ(dump.port_writes, 0);
    EXPECT_EQ(+dump.data_after, +dump.data_written) << "the data register was written";
    EXPECT_EQ(+dump.control_after, +dump.control_written) << "the control register was written";
    // Switching a graphics mode to text, the video BIOS points INT 43h at
    // the font of the new mode; no other vector may change.
    const std::vector<int> changes_allowed =
        dos_cases::is_text_mode(c.video.mode) ? std::vector<int>{} : std::vector<int>{0x43};
    EXPECT_EQ(changed_vectors(dump), changes_allowed) << "the vector table must be as it was found";

    ASSERT_EQ(dump.keys_typed_after_break, static_cast<int>(c.typed_after_break.size()))
        << "the BIOS refused keys typed after the break";
    dos_cases::expect_screen_left(dump, c, dos_cases::expected_scrolls(b));
    if (b.ending == behaviours::Ending::break_key)
        dos_cases::expect_break_left_nothing(dump, dump.bios_data_at_start, dump.bios_data_at_end);
}

}  // namespace runner_com
