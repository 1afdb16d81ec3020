// LPTWATCH.COM itself, run on the test PC: every shared behaviour and the
// ones only DOS has, checked on the video memory, the keyboard buffer, the
// exit code and everything else the program may or may not touch.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos_cases/dos_cases.hpp"
#include "dos_cases/expected_cells.hpp"
#include "dos_cases/screen_left.hpp"
#include "play.hpp"

namespace dos_cases {

void PrintTo(const DosCase& c, std::ostream* out)
{
    *out << '"' << c.behaviour.name << '"';
}

}  // namespace dos_cases

namespace unicorn_pc {

void PrintTo(const Pc::Position& at, std::ostream* out)
{
    *out << "row " << at.row << ", column " << at.column;
}

namespace {

using behaviours::Ending;
using dos_cases::DosCase;

const std::vector<std::uint8_t>& image()
{
    static const std::vector<std::uint8_t> loaded = dos_cases::load_image(LPTWATCH_COM);
    return loaded;
}

class LptwatchCom : public testing::TestWithParam<DosCase> {};

TEST_P(LptwatchCom, PlaysTheCase)
{
    const DosCase& c = GetParam();
    const behaviours::Case& b = c.behaviour;
    const Played played = play(c, image());
    const Pc& pc = *played.pc;

    EXPECT_EQ(pc.faults, std::vector<std::string>{});
    ASSERT_EQ(pc.exit_code, b.exit_status);
    EXPECT_EQ(pc.port_reads, b.ending == Ending::key_at_start ? 1 : b.lines)
        << "one port read per line";
    EXPECT_EQ(pc.port_writes, 0);
    EXPECT_EQ(pc.dos_output, std::vector<std::string>{}) << "nothing may go through DOS";
    EXPECT_EQ(pc.vector_table(), played.vector_table_before)
        << "the vector table must be as it was found";

    EXPECT_EQ(pc.scrolls, dos_cases::expected_scrolls(b))
        << "one BIOS scroll per line end on the bottom row";
    dos_cases::expect_screen_left(pc, c, pc.scrolls);
}

// The BIOS cursor is where the next program, or a person, finds the output
// ending: it must follow every line end while the program runs, not only
// reach its place at the exit. At each port read it stands where the screen
// after the lines so far puts the cursor.
TEST_P(LptwatchCom, KeepsTheBiosCursorWhereTheNextLineStarts)
{
    const DosCase& c = GetParam();
    const Played played = play(c, image());
    const Pc& pc = *played.pc;
    ASSERT_EQ(pc.faults, std::vector<std::string>{});

    std::vector<Pc::Position> expected;
    for (int read = 1; read <= pc.port_reads; ++read) {
        behaviours::Case so_far = c.behaviour;
        so_far.ending = Ending::key;
        so_far.lines = read - 1;
        const behaviours::Screen screen = behaviours::expected_screen(so_far);
        expected.push_back({screen.cursor_row, screen.cursor_column});
    }
    EXPECT_EQ(pc.cursor_at_port_read, expected);
}

std::string name_of(const testing::TestParamInfo<DosCase>& info)
{
    return behaviours::test_name(info.param.behaviour);
}

INSTANTIATE_TEST_SUITE_P(Shared, LptwatchCom, testing::ValuesIn(dos_cases::shared_cases()),
                         name_of);
INSTANTIATE_TEST_SUITE_P(DosOnly, LptwatchCom, testing::ValuesIn(dos_cases::dos_only_cases()),
                         name_of);

}  // namespace
}  // namespace unicorn_pc
