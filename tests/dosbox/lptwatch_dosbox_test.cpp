// LPTWATCH.COM as built, run in DOSBox: its DOS, its BIOS and its video
// hardware, none of them the tests' own. One session per machine, all of
// them side by side before the first test; each test then reads the dump
// its case left on the session's drive.
//   lptwatch_dosbox_test DOSBOX LPTWATCH.COM RUNNER.COM WORK_DIRECTORY [gtest options]
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dosbox_cases.hpp"
#include "dosbox_session.hpp"
#include "expected_cells.hpp"
#include "play.hpp"
#include "runner_files.hpp"
#include "screen_left.hpp"

namespace dosbox_test {

void PrintTo(const DosboxCase& c, std::ostream* out)
{
    *out << '"' << c.name << '"';
}

namespace {

using behaviours::Ending;
using dos_test::is_text_mode;

struct Played {
    const Session* session;
    std::size_t index;  // in the session's cases
};

// Filled in main, before the tests run.
std::vector<std::unique_ptr<Session>> sessions;
std::map<std::string, Played> played;  // by the case's name

void run_sessions(const Programs& programs, const std::filesystem::path& work)
{
    for (const Machine machine : machines) {
        std::vector<const DosboxCase*> on_machine;
        for (const DosboxCase& c : cases())
            if (c.machine == machine) {
                played[c.name] = {nullptr, on_machine.size()};
                on_machine.push_back(&c);
            }
        sessions.push_back(std::make_unique<Session>(machine, work / machine_setting(machine),
                                                     on_machine, programs));
        for (const DosboxCase* c : on_machine)
            played[c->name].session = sessions.back().get();
    }
    for (const std::unique_ptr<Session>& session : sessions)
        session->start();
    for (const std::unique_ptr<Session>& session : sessions)
        session->wait();
}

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

class InDosbox : public testing::TestWithParam<DosboxCase> {};

TEST_P(InDosbox, PlaysTheCase)
{
    const DosboxCase& c = GetParam();
    const behaviours::Case& b = c.dos.behaviour;
    const Played& where = played.at(c.name);
    const std::optional<Dump> found = read_dump(where.session->dump_file(where.index));
    ASSERT_TRUE(found) << "no dump from the case; " << where.session->report();
    const Dump& dump = *found;

    ASSERT_FALSE(dump.watchdog_fired) << "the program ran on after " << dump.port_reads
                                      << " reads and " << dump.instructions << " instructions";
    EXPECT_EQ(dump.exit_kind, 0) << "it ended through INT 21h AH=4Ch";
    ASSERT_EQ(dump.exit_code, b.exit_status);
    EXPECT_EQ(dump.port_reads, b.ending == Ending::key_at_start ? 1 : b.lines)
        << "one port read per line";
    EXPECT_EQ(dump.other_port_reads, 0);
    EXPECT_EQ(dump.port_writes, 0);
    EXPECT_EQ(+dump.data_after, +dump.data_written) << "the data register was written";
    EXPECT_EQ(+dump.control_after, +dump.control_written) << "the control register was written";
    // Switching a graphics mode to text, the video BIOS points INT 43h at
    // the font of the new mode; no other vector may change.
    const std::vector<int> changes_allowed =
        is_text_mode(c.dos.video.mode) ? std::vector<int>{} : std::vector<int>{0x43};
    EXPECT_EQ(changed_vectors(dump), changes_allowed) << "the vector table must be as it was found";

    ASSERT_EQ(dump.keys_typed_after_break, static_cast<int>(c.dos.typed_after_break.size()))
        << "the BIOS refused keys typed after the break";
    dos_test::expect_screen_left(dump, c.dos, dos_test::expected_scrolls(b));

    if (c.output_to_file) {
        const std::filesystem::path output = where.session->output_file(where.index);
        ASSERT_TRUE(std::filesystem::exists(output)) << "DOS made no file for the output";
        EXPECT_EQ(std::filesystem::file_size(output), 0U) << "nothing may go through DOS";
    }
}

INSTANTIATE_TEST_SUITE_P(Dosbox, InDosbox, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<DosboxCase>& param) {
                             return behaviours::test_name(param.param.name.c_str());
                         });

}  // namespace
}  // namespace dosbox_test

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 5) {
        (void)std::fprintf(
            stderr, "usage: %s DOSBOX LPTWATCH.COM RUNNER.COM WORK_DIRECTORY [gtest options]\n",
            argv[0]);
        return 2;
    }
    dosbox_test::run_sessions({argv[1], argv[2], argv[3]}, argv[4]);
    return RUN_ALL_TESTS();
}
