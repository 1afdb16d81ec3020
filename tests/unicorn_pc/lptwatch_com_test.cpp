// LPTWATCH.COM itself, run on the test PC: every shared behaviour and the
// ones only DOS has, checked on the video memory, the keyboard buffer, the
// exit code and everything else the program may or may not touch.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos_cases/break_left.hpp"
#include "dos_cases/dos_breaks.hpp"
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

// The characters of the rows that hold any, the cursor and the keys.
void PrintTo(const Pc::Snapshot& machine, std::ostream* out)
{
    for (std::size_t row = 0; row < machine.screen.size(); ++row) {
        std::string text;
        for (std::size_t at = 0; at < machine.screen[row].size(); at += 2)
            text += machine.screen[row][at];
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty())
            *out << "\n  row " << row << ": \"" << text << '"';
    }
    *out << "\n  cursor: ";
    PrintTo(machine.cursor, out);
    *out << "\n  keys:" << std::hex;
    for (const std::uint16_t key : machine.keys)
        *out << ' ' << key;
    *out << std::dec;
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
    const dos_cases::Exit exit = dos_cases::expected_exit(c);
    ASSERT_GE(pc.exit_code, 0) << "it did not end through DOS";
    EXPECT_EQ(pc.exit_code, exit.code);
    EXPECT_EQ(pc.exit_type, exit.type) << "the termination type";
    EXPECT_EQ(pc.dos_breaks, 0) << "DOS found a break that the program left behind";
    EXPECT_EQ(pc.port_reads, b.ending == Ending::key_at_start ? 1 : b.lines)
        << "one port read per line";
    EXPECT_EQ(pc.port_writes, 0);
    EXPECT_EQ(pc.dos_output, std::vector<std::string>{}) << "nothing may go through DOS";
    EXPECT_EQ(pc.vector_table(), played.vector_table_before)
        << "the vector table must be as it was found";

    EXPECT_EQ(pc.scrolls, dos_cases::expected_scrolls(b))
        << "one BIOS scroll per line end on the bottom row";
    dos_cases::expect_screen_left(pc, c, pc.scrolls);
    if (b.ending == Ending::break_key)
        dos_cases::expect_break_left_nothing(pc, pc.bios_data_at_start, pc.bios_data_at_exit);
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

// With BREAK ON, a Ctrl-C keystroke that ended the loop is DOS's to take at
// the exit call: it reads the key, writes "^C" and a line end, and INT 23h
// ends the program. Up to that call the program must have done just what it
// does with BREAK OFF, where the shared case checks all of it.
TEST(LptwatchComBreakOn, LeavesAWaitingCtrlCToDosAtTheExitCall)
{
    const std::vector<DosCase> shared = dos_cases::shared_cases();
    const auto ctrl_c = std::ranges::find_if(shared, [](const DosCase& c) {
        return c.behaviour.ending == Ending::key && c.behaviour.key == 0x03;
    });
    ASSERT_NE(ctrl_c, shared.end());
    DosCase break_on = *ctrl_c;
    break_on.break_on = true;
    const Played with_break_off = play(*ctrl_c, image());
    const Played with_break_on = play(break_on, image());
    const Pc& pc = *with_break_on.pc;
    ASSERT_EQ(pc.faults, std::vector<std::string>{});

    EXPECT_EQ(pc.at_exit_call, with_break_off.pc->snapshot())
        << "up to the exit call the program does what it does with BREAK OFF";
    EXPECT_EQ((dos_cases::Exit{pc.exit_type, pc.exit_code}), dos_cases::expected_exit(break_on));
    EXPECT_EQ(pc.exit_type, dos_cases::exit_type_break);
    EXPECT_EQ(pc.dos_breaks, 1);
    Pc::Snapshot expected = pc.at_exit_call;
    const Pc::Position at = expected.cursor;
    std::string& row = expected.screen.at(static_cast<std::size_t>(at.row));
    row.at(static_cast<std::size_t>(at.column) * 2) = '^';
    row.at(static_cast<std::size_t>(at.column) * 2 + 2) = 'C';
    expected.cursor = {at.row + 1, 0};
    expected.keys = {};
    EXPECT_EQ(pc.snapshot(), expected) << "DOS took the key and wrote \"^C\" where the lines end";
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
