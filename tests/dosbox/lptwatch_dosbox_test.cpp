// LPTWATCH.COM as built, run in DOSBox: its DOS, its BIOS and its video
// hardware, none of them the tests' own. One session per machine, all of
// them side by side before the first test; each test then reads the dump
// its case left on the session's drive.
//   lptwatch_dosbox_test DOSBOX LPTWATCH.COM RUNNER.COM WORK_DIRECTORY [gtest options]
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dosbox_cases.hpp"
#include "dosbox_session.hpp"
#include "runner_com/played_case.hpp"
#include "runner_com/runner_files.hpp"

namespace dosbox_test {

void PrintTo(const DosboxCase& c, std::ostream* out)
{
    *out << '"' << c.name << '"';
}

namespace {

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
        std::vector<const runner_com::RunnerCase*> on_machine;
        for (const DosboxCase& c : cases())
            if (c.machine == machine) {
                played[c.name] = {nullptr, on_machine.size()};
                on_machine.push_back(&c);
            }
        sessions.push_back(std::make_unique<Session>(machine, work / machine_setting(machine),
                                                     on_machine, programs));
        for (const runner_com::RunnerCase* c : on_machine)
            played[c->name].session = sessions.back().get();
    }
    for (const std::unique_ptr<Session>& session : sessions)
        session->start();
    for (const std::unique_ptr<Session>& session : sessions)
        session->wait();
}

class InDosbox : public testing::TestWithParam<DosboxCase> {};

TEST_P(InDosbox, PlaysTheCase)
{
    const DosboxCase& c = GetParam();
    const Played& where = played.at(c.name);
    const std::optional<runner_com::Dump> found =
        runner_com::read_dump(where.session->dump_file(where.index));
    ASSERT_TRUE(found) << "no dump from the case; " << where.session->report();
    ASSERT_NO_FATAL_FAILURE(runner_com::expect_played(*found, c.dos));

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
