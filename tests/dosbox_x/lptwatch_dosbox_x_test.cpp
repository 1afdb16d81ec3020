// LPTWATCH.COM as built, run in DOSBox-X on the processors that DOSBox 0.74
// and the tests' own PC cannot be: the 8086, the 80186 and the 286, and the
// 386 beside them. The behaviour table at each, played by RUNNER.COM, which
// also traps an instruction the processor lacks where the processor has
// that fault (from the 80186 on). One session per processor, side by side
// before the first test; each test then reads the dump its case left.
//   lptwatch_dosbox_x_test NODE PLAY_DOSBOX_X.MJS EMULATORS_PACKAGE LPTWATCH.COM RUNNER.COM
//                          WORK_DIRECTORY [gtest options]
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dosbox_x_session.hpp"
#include "runner_com/played_case.hpp"
#include "runner_com/runner_files.hpp"

namespace dosbox_x_test {

namespace {

using runner_com::RunnerCase;

// DOSBox-X's `cputype` values.
constexpr const char* cputypes[] = {"8086", "80186", "286", "386"};

struct ProcessorCase {
    RunnerCase played;  // named "<cputype>: <behaviour>"
    std::size_t session;
    std::size_t index;  // in the session's cases
};

const std::vector<ProcessorCase>& cases()
{
    static const std::vector<ProcessorCase> table = [] {
        std::vector<ProcessorCase> t;
        const std::vector<dos_cases::DosCase> shared = dos_cases::shared_cases();
        for (std::size_t session = 0; session < std::size(cputypes); ++session)
            for (std::size_t index = 0; index < shared.size(); ++index) {
                const dos_cases::DosCase& c = shared[index];
                t.push_back({{std::string(cputypes[session]) + ": " + c.behaviour.name, c},
                             session,
                             index});
            }
        return t;
    }();
    return table;
}

// Filled in main, before the tests run.
std::vector<std::unique_ptr<Session>> sessions;

void run_sessions(const Programs& programs, const std::filesystem::path& work)
{
    for (std::size_t session = 0; session < std::size(cputypes); ++session) {
        std::vector<const RunnerCase*> on_processor;
        for (const ProcessorCase& c : cases())
            if (c.session == session)
                on_processor.push_back(&c.played);
        sessions.push_back(std::make_unique<Session>(cputypes[session], work / cputypes[session],
                                                     on_processor, programs));
    }
    std::vector<std::future<void>> running(sessions.size());
    std::transform(sessions.begin(), sessions.end(), running.begin(),
                   [](const std::unique_ptr<Session>& session) {
                       return std::async(std::launch::async, [&session] { session->run(); });
                   });
    for (std::future<void>& session : running)
        session.get();
}

class OnProcessor : public testing::TestWithParam<ProcessorCase> {};

TEST_P(OnProcessor, PlaysTheCase)
{
    const ProcessorCase& c = GetParam();
    const Session& session = *sessions.at(c.session);
    const std::optional<runner_com::Dump> found = runner_com::read_dump(session.dump_file(c.index));
    ASSERT_TRUE(found) << "no dump from the case; " << session.report();
    runner_com::expect_played(*found, c.played.dos);
}

void PrintTo(const ProcessorCase& c, std::ostream* out)
{
    *out << '"' << c.played.name << '"';
}

INSTANTIATE_TEST_SUITE_P(DosboxX, OnProcessor, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<ProcessorCase>& param) {
                             return behaviours::test_name(param.param.played.name.c_str());
                         });

}  // namespace
}  // namespace dosbox_x_test

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 7) {
        (void)std::fprintf(stderr,
                           "usage: %s NODE PLAY_DOSBOX_X.MJS EMULATORS_PACKAGE LPTWATCH.COM "
                           "RUNNER.COM WORK_DIRECTORY [gtest options]\n",
                           argv[0]);
        return 2;
    }
    dosbox_x_test::run_sessions({argv[1], argv[2], argv[3], argv[4], argv[5]}, argv[6]);
    return RUN_ALL_TESTS();
}
