// lptwatch on a slow serial line: the guest's terminal line set to 9600
// baud for the run, and the host reading it no faster than such a line
// carries bytes. The guest's kernel then holds what the line has still to
// send; lptwatch must keep that to about a line, so that a change on the port
// shows within about two lines' time and a key or the break ends it with at
// most the line being sent and one more on the way, and it must sleep while
// the line is busy. Each case prints the figures it judges.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "agent_reports.hpp"
#include "behaviours/behaviours.hpp"
#include "qemu/machine_suite.hpp"
#include "qemu/paced_reader.hpp"
#include "vm_suite.hpp"

namespace {

using namespace std::chrono_literals;
using behaviours::line_for;

// The host reads as a 9600-baud line carries bytes: a start bit, eight data
// bits and a stop bit to each.
constexpr int bytes_per_second = 9600 / 10;
// Three digits, so that every line is the longest: "PORT #378:201" and the
// line end, "\r\n", which the terminal's ONLCR (on, as on most terminals)
// sends as "\r\r\n".
constexpr std::uint8_t first_value = 201;
constexpr std::uint8_t second_value = 202;
constexpr long line_length = 16;
// The guest UART's transmit FIFO, which the kernel's count leaves out: the
// bytes there have left the kernel but not yet the line.
constexpr long uart_fifo = 16;
constexpr long break_echo = 5;  // "^C\r\r\n"

enum class Ending { key, break_key };

struct SlowLineCase {
    const char* name;
    // The speed the guest sets for its line: that of the host's reading, or
    // faster, as for a far end slower than the line (flow control, a busy
    // reader), where only the kernel's count tells the program how the line goes.
    int line_speed;
    Ending ending;
    int exit_status;
    const char* left_waiting;  // what the next reader of the terminal gets, in hex
};

void PrintTo(const SlowLineCase& c, std::ostream* out)
{
    *out << c.name;
}

double figure(const std::map<std::string, double>& all, const std::string& name,
              const std::string& report)
{
    const auto found = all.find(name);
    if (found == all.end())
        throw std::runtime_error("the line watch gave no " + name + ": " + report);
    return found->second;
}

// The test machine, whose terminal nobody looks at between the cases.
std::unique_ptr<TestMachine> boot_unwatched_machine()
{
    auto booted = boot_test_machine();
    booted->terminal().hand_to([](std::string_view) {});
    return booted;
}

class SlowLineCases : public MachineSuite<TestMachine, testing::TestWithParam<SlowLineCase>> {
public:
    static void SetUpTestSuite() { boot_with(boot_unwatched_machine); }

    static void play(const SlowLineCase& c)
    {
        play_guarded([&] { play_on_machine(c); });
    }

private:
    static void play_on_machine(const SlowLineCase& c);
};

// Where `wanted`, a text and its first "\r", stands in what the host read
// after `from`, once it has come.
std::size_t await_text(TestMachine& on, const PacedReader& line, std::string_view wanted,
                       std::size_t from)
{
    constexpr auto patience = 60s;
    const auto deadline = TestMachine::Clock::now() + patience;
    std::size_t found = std::string::npos;
    on.wait_until(
        [&] {
            if (!line.failure().empty())
                throw std::runtime_error(line.failure());
            found = line.find(wanted, from);
            if (found == std::string::npos && TestMachine::Clock::now() >= deadline) {
                const std::string text = line.text();
                throw std::runtime_error(
                    "\"" + std::string(wanted.substr(0, wanted.size() - 1)) +
                    "\" never came on the slow line; its last bytes: \"" +
                    text.substr(text.size() - std::min<std::size_t>(text.size(), 200)) + "\"");
            }
            return found != std::string::npos;
        },
        patience + 10s, "the slow line");
    return found;
}

// The bytes that reached the host between `mark` and `position` in its text,
// less those that were already waiting in the host's socket at the mark:
// the bytes that were still in the guest then.
long bytes_in_the_guest(const PacedReader::Mark& mark, std::size_t position)
{
    return static_cast<long>(position - mark.received) - static_cast<long>(mark.waiting);
}

void SlowLineCases::play_on_machine(const SlowLineCase& c)
{
    machine->set_port(first_value);
    machine->terminal().hold(true);
    std::map<std::string, double> watched;
    std::string watch_report;
    RunOutcome outcome;
    long bytes_before_change = 0;
    long bytes_before_echo = 0;
    std::size_t host_backlog = 0;
    {
        PacedReader line(machine->terminal().socket().get(), bytes_per_second);
        machine->ask("run root " + std::to_string(c.line_speed));
        await_text(*machine, line, line_for(first_value) + "\r", 0);
        // Whatever can back up on the way has backed up by now.
        machine->read_for(3s);
        machine->ask("watch-line");
        EXPECT_EQ(machine->report("watching", 10s), "") << "the line watch";
        machine->read_for(2s);

        const PacedReader::Mark before_change = line.mark();
        host_backlog = before_change.waiting;
        machine->set_port(second_value);
        bytes_before_change = bytes_in_the_guest(
            before_change,
            await_text(*machine, line, line_for(second_value) + "\r", before_change.received));
        machine->read_for(2s);

        const PacedReader::Mark before_ending = line.mark();
        if (c.ending == Ending::key)
            machine->terminal().type("k");
        else
            machine->terminal().send_break();
        outcome = parse_outcome(machine->report("done", 60s));
        if (c.ending == Ending::break_key)
            bytes_before_echo = bytes_in_the_guest(
                before_ending, await_text(*machine, line, "^C\r", before_ending.received));
        machine->ask("line-watch");
        watch_report = machine->report("line-watch", 60s);
        watched = report_figures(watch_report);
    }
    machine->terminal().hold(false);
    machine->wait_for_quiet_terminal(300ms, 30s);

    const double queue_max = figure(watched, "queue-max", watch_report);
    const double cpu_ms = figure(watched, "cpu-ms", watch_report);
    const double watched_ms = figure(watched, "watched-ms", watch_report);
    // For the record: the figures the checks below judge.
    (void)std::printf("on the slow line (%s): %s; in the guest, %ld bytes before the new value's "
                      "line, %ld before the ^C; %zu bytes waiting for the host at the change\n",
                      c.name, watch_report.c_str(), bytes_before_change, bytes_before_echo,
                      host_backlog);

    EXPECT_EQ(outcome.exit_status, c.exit_status);
    EXPECT_EQ(outcome.left_waiting, c.left_waiting) << "what the next reader got";
    EXPECT_TRUE(outcome.modes_unchanged) << "the terminal's modes differ after the run";
    EXPECT_EQ(outcome.error_output, "");

    // Before each reading the kernel holds at most the line before it; the
    // line just written comes on top, and after a break its ^C.
    EXPECT_LE(queue_max, 2 * line_length + break_echo)
        << "bytes the guest's kernel held for the line at most";
    // The new value's line follows the line being sent and at most one more,
    // besides what the UART holds.
    EXPECT_LE(bytes_before_change, 2 * line_length + uart_fifo)
        << "bytes between the change of the latch and its line, in the guest";
    if (c.ending == Ending::key) {
        const double after_key = figure(watched, "after-key", watch_report);
        EXPECT_GE(after_key, 0) << "the line watch never saw the key come";
        EXPECT_LE(after_key, 2 * line_length) << "bytes the line sent after the key came";
    } else {
        EXPECT_LE(bytes_before_echo, 2 * line_length + uart_fifo)
            << "bytes between the break and the ^C, in the guest";
    }
    // A few per cent of a processor at most, on the emulated one too.
    EXPECT_LE(cpu_ms, 0.05 * watched_ms) << "processor time in " << watched_ms << " ms";
}

const SlowLineCase slow_line_cases[] = {
    {"the key ends it with the line before it on the way", 9600, Ending::key, 0, "6b"},
    {"the break ends it with the line before it on the way", 9600, Ending::break_key, 255, ""},
    {"a far end slower than the line's speed paces it too", 115200, Ending::key, 0, "6b"},
};

}  // namespace

TEST_P(SlowLineCases, Plays)
{
    play(GetParam());
}

INSTANTIATE_TEST_SUITE_P(OnASlowLine, SlowLineCases, testing::ValuesIn(slow_line_cases),
                         CaseName());

// The slow line changed under the program, on a machine of its own (ctest's
// vm_slow_line_changes): set to speed 0, set to another speed while the
// program was stopped, stalled for longer than the program's longest look.
namespace {

class ASlowLineChanged : public MachineSuite<TestMachine> {
public:
    static void SetUpTestSuite() { boot_with(boot_unwatched_machine); }

protected:
    // Runs lptwatch on the terminal's line set by the stty `setting`, the
    // host reading it at 9600 baud's pace; once the first line has come,
    // `meanwhile` plays the case's changes, and then a key ends the run.
    static RunOutcome run_on_the_line(const std::string& setting,
                                      const std::function<void(const PacedReader&)>& meanwhile)
    {
        machine->set_port(first_value);
        machine->terminal().hold(true);
        RunOutcome outcome;
        {
            PacedReader line(machine->terminal().socket().get(), bytes_per_second);
            machine->ask("run root " + setting);
            await_text(*machine, line, line_for(first_value) + "\r", 0);
            meanwhile(line);
            machine->terminal().type("k");
            outcome = parse_outcome(machine->report("done", 60s));
        }
        machine->terminal().hold(false);
        machine->wait_for_quiet_terminal(300ms, 30s);
        return outcome;
    }

    static void expect_ended_by_the_key(const RunOutcome& outcome)
    {
        EXPECT_EQ(outcome.exit_status, 0);
        EXPECT_EQ(outcome.left_waiting, "6b") << "what the next reader got";
        EXPECT_EQ(outcome.error_output, "");
    }
};

// Speed 0 hangs the line up: the program has no byte time to pace it by and
// writes as to any other terminal, while the driver sends what it is given.
TEST_F(ASlowLineChanged, AtSpeedZeroTheLinesGoUnpaced)
{
    play_guarded([] {
        const RunOutcome outcome =
            run_on_the_line("0", [](const PacedReader&) { machine->read_for(2s); });
        expect_ended_by_the_key(outcome);
        EXPECT_TRUE(outcome.modes_unchanged) << "the terminal's modes differ after the run";
    });
}

// Stopped on a line at 300 baud, the line set to 9600 meanwhile, as the
// host reads it, and continued: the pace follows the new speed. The program
// looks at the line again after the time its bytes take to go, at least
// every half FIFO: every 8 ms or so at 9600, where at 300 baud's pace it
// would look every 267 ms at most, four times a second. (What the line
// carries cannot tell the two apart here: QEMU's socket holds a few hundred
// bytes ahead of the host's reading, which outlast even the longer sleep.)
TEST_F(ASlowLineChanged, ContinuedThePaceFollowsASpeedSetWhileItWasStopped)
{
    play_guarded([] {
        const RunOutcome outcome = run_on_the_line("300", [](const PacedReader&) {
            machine->ask("signal STOP");
            machine->report("signalled", 10s);
            machine->ask("stty 9600");
            EXPECT_EQ(machine->report("stty", 10s), "0") << "stty's status";
            machine->ask("signal CONT");
            machine->report("signalled", 10s);
            machine->read_for(2s);
            machine->ask("watch-line");
            EXPECT_EQ(machine->report("watching", 10s), "") << "the line watch";
            machine->read_for(3s);
        });
        machine->ask("line-watch");
        const std::string watch_report = machine->report("line-watch", 60s);
        const std::map<std::string, double> watched = report_figures(watch_report);
        const double looks_per_second = figure(watched, "sleeps", watch_report) * 1000 /
                                        figure(watched, "watched-ms", watch_report);
        (void)std::printf("on the slow line set to 9600 while stopped: %s; %.1f sleeps a second\n",
                          watch_report.c_str(), looks_per_second);

        expect_ended_by_the_key(outcome);
        EXPECT_EQ(outcome.modes_after.c_cflag & CBAUD, static_cast<tcflag_t>(B9600))
            << "the speed after the run";
        EXPECT_GE(looks_per_second, 10) << "the program's sleeps between its looks at the line";
    });
}

// A line stalled for ten seconds, as a far end's flow control stalls it, then
// let go just as the program has begun a wait: the program looks at a
// stalled line at least once a second, so the new value's line comes within
// about a second, however long the stall was.
TEST_F(ASlowLineChanged, AfterALongStallTheNextLineComesWithinASecond)
{
    constexpr auto longest_look = 1s;
    play_guarded([&] {
        TestMachine::Clock::duration late{};
        const RunOutcome outcome = run_on_the_line("9600", [&](const PacedReader& line) {
            machine->ask("stall 10");
            EXPECT_EQ(machine->report("stalled", 10s), "");
            const std::size_t before_change = line.mark().received;
            machine->set_port(second_value);
            EXPECT_EQ(machine->report("resumed", 90s), "");
            const auto resumed = TestMachine::Clock::now();
            await_text(*machine, line, line_for(second_value) + "\r", before_change);
            late = TestMachine::Clock::now() - resumed;
        });
        const auto late_ms = std::chrono::duration_cast<std::chrono::milliseconds>(late);
        (void)std::printf("after a stall of 10 s the new value's line came %lld ms after the "
                          "line went on\n",
                          static_cast<long long>(late_ms.count()));

        expect_ended_by_the_key(outcome);
        // The look, the line before it and the report's way to the host,
        // with room for a loaded machine.
        EXPECT_LE(late_ms, longest_look + 1500ms)
            << "from the line going on to the new value's line";
    });
}

}  // namespace
