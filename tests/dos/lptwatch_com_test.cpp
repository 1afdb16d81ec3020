// LPTWATCH.COM itself, run on the test PC: every shared behaviour and the
// ones only DOS has, checked on the video memory, the keyboard buffer, the
// exit code and everything else the program may or may not touch.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_cells.hpp"
#include "play.hpp"
#include "screen_left.hpp"

namespace dos_test {

void PrintTo(const DosCase& c, std::ostream* out)
{
    *out << '"' << c.behaviour.name << '"';
}

namespace {

using behaviours::Ending;

const std::vector<std::uint8_t>& image()
{
    static const std::vector<std::uint8_t> loaded = load_image(LPTWATCH_COM);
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

    EXPECT_EQ(pc.scrolls, expected_scrolls(b)) << "one BIOS scroll per line end on the bottom row";
    expect_screen_left(pc, c, pc.scrolls);
}

std::string name_of(const testing::TestParamInfo<DosCase>& info)
{
    return behaviours::test_name(info.param.behaviour);
}

INSTANTIATE_TEST_SUITE_P(Shared, LptwatchCom, testing::ValuesIn(shared_cases()), name_of);
INSTANTIATE_TEST_SUITE_P(DosOnly, LptwatchCom, testing::ValuesIn(dos_only_cases()), name_of);

class OlderProcessor : public testing::TestWithParam<Processor> {};

TEST_P(OlderProcessor, SaysSoThroughDosAndEndsWithOne)
{
    DosCase c = shared_cases().front();
    // With the blink bit, which the program clears on every cell it writes,
    // so that even a blank written in the start attribute shows.
    c.start_attribute = 0x9E;
    const Played played = play(c, image(), GetParam());
    const Pc& pc = *played.pc;

    EXPECT_EQ(pc.faults, std::vector<std::string>{});
    EXPECT_EQ(pc.exit_code, 1);
    EXPECT_EQ(pc.dos_output,
              std::vector<std::string>{"LPTWATCH needs an 80386 or later processor.\r\n"});
    EXPECT_EQ(pc.port_reads, 0);
    EXPECT_EQ(pc.vector_table(), played.vector_table_before);
    EXPECT_EQ(screen_cells(pc), played.screen_before) << "the screen is left alone";
    EXPECT_EQ(pc.cursor_row(), c.behaviour.start_row) << "the cursor is left alone";
    EXPECT_EQ(pc.cursor_column(), c.behaviour.start_column) << "the cursor is left alone";
}

INSTANTIATE_TEST_SUITE_P(Processors, OlderProcessor,
                         testing::Values(Processor::i8086, Processor::i80286),
                         [](const testing::TestParamInfo<Processor>& processor) {
                             return processor.param == Processor::i8086 ? std::string("i8086")
                                                                        : std::string("i80286");
                         });

}  // namespace
}  // namespace dos_test
