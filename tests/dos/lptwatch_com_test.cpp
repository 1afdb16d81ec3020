// LPTWATCH.COM itself, run on the test PC: every shared behaviour and the
// ones only DOS has, checked on the video memory, the keyboard buffer, the
// exit code and everything else the program may or may not touch.
#include <optional>

#include <gtest/gtest.h>

#include "expected_cells.hpp"
#include "play.hpp"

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

std::vector<std::string> screen_text(const Pc& pc)
{
    std::vector<std::string> rows;
    for (int row = 0; row < pc.rows(); ++row) {
        std::string text = pc.row_text(row);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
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

    const behaviours::Screen expected = behaviours::expected_screen(b);
    EXPECT_EQ(pc.video_mode(), is_text_mode(c.video.mode) ? c.video.mode : 3);
    ASSERT_EQ(pc.rows(), b.rows);
    ASSERT_EQ(pc.columns(), b.columns);
    EXPECT_EQ(screen_text(pc), expected.rows);
    EXPECT_EQ(pc.cursor_row(), expected.cursor_row);
    EXPECT_EQ(pc.cursor_column(), expected.cursor_column);

    EXPECT_EQ(pc.scrolls, expected_scrolls(b)) << "one BIOS scroll per line end on the bottom row";
    for (int row = 0; row < b.rows; ++row)
        for (int column = 0; column < b.columns; ++column)
            if (const auto attribute = expected_attribute(c, expected, pc.scrolls, row, column)) {
                ASSERT_EQ(+pc.cell(row, column).attribute, +*attribute)
                    << "at row " << row << ", column " << column;
            }

    for (int page = 0; is_text_mode(c.video.mode) && page < page_count(c.video); ++page) {
        if (page == c.video.page)
            continue;
        for (int row = 0; row < b.rows; ++row)
            for (int column = 0; column < b.columns; ++column) {
                const Cell cell = pc.cell_of_page(static_cast<std::uint8_t>(page), row, column);
                ASSERT_TRUE(cell.character == other_page_marker.character &&
                            cell.attribute == other_page_marker.attribute)
                    << "page " << page << " was written";
            }
    }

    if (b.ending == Ending::break_key)
        EXPECT_EQ(pc.keyboard_buffer(), std::vector<std::uint16_t>{})
            << "Ctrl-Break empties the buffer";
    else
        EXPECT_EQ(pc.keyboard_buffer(), std::vector<std::uint16_t>{key_word(b.key)})
            << "the key stays unread";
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
