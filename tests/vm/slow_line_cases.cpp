// lptwatch on a slow serial line: the guest's terminal line set to 9600
// baud for the run, and the host reading it no faster than such a line
// carries bytes. The guest's kernel then holds what the line has still to
// send; lptwatch must keep that below two lines, so that a change on the port
// shows within about two lines' time and a key or the break ends it with at
// most the line being sent and one more on the way; it must sleep while
// the line is busy, and yet never leave it idle while lines are due. Each
// case prints the figures it judges.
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

// The host reads as a 9600-baud line carries bytes.
constexpr int host_line_speed = 9600;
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
    // The guest's line, as stty sets it: the speed of the host's reading, or
    // faster, as for a far end slower than the line (flow control, a busy
    // reader), where only the kernel's count tells the program how the line
    // goes; and its character size and parity.
    const char* line_modes;
    // The bits the host's reading takes to a byte: a start bit, the data,
    // the parity bit if any and a stop bit.
    int frame_bits;
    // The share of the time the host may find the line with nothing to
    // send. Where the line is faster than its far end, the program learns
    // the pace only from the kernel's count, which then stays put for a
    // FIFO's time as if the line were stalled: it looks less often, and the
    // line may be idle a while before it looks again.
    double most_idle;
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

// The latch changed again and again while the program writes, and the most
// bytes that were still in the guest ahead of a new value's line then: the
// guest's line moves in bursts, as the socket to the host takes them, and a
// change in a pause of the line often finds nothing ahead of the new line.
struct LatchChanges {
    long most_bytes_in_the_guest;
    std::size_t host_backlog;  // the bytes waiting for the host at the last change
    int tries;
};

// The guest may send a byte or two while the monitor changes the latch, and
// nothing tells whether before the change or after it: a change is counted
// from the mark before it, but only where the guest sent no more than this
// meanwhile. On a loaded host the monitor may answer late: such a change is
// not counted, and another is made.
constexpr long monitor_slack = 4;

LatchChanges change_latch(TestMachine& on, const PacedReader& line)
{
    constexpr int counted_changes = 8;
    constexpr int most_tries = 40;
    LatchChanges changes{0, 0, 0};
    int counted = 0;
    while (counted < counted_changes) {
        if (++changes.tries > most_tries)
            throw std::runtime_error("the monitor changed the latch within " +
                                     std::to_string(monitor_slack) + " bytes' time only " +
                                     std::to_string(counted) + " times in " +
                                     std::to_string(most_tries) + " tries");
        const std::uint8_t value = changes.tries % 2 == 1 ? second_value : first_value;
        const PacedReader::Mark before = line.mark();
        on.set_port(value);
        const PacedReader::Mark after = line.mark();
        const long sent_meanwhile = static_cast<long>(after.received + after.waiting) -
                                    static_cast<long>(before.received + before.waiting);
        const std::size_t found = await_text(on, line, line_for(value) + "\r", before.received);
        if (sent_meanwhile > monitor_slack)
            continue;
        ++counted;
        changes.most_bytes_in_the_guest =
            std::max(changes.most_bytes_in_the_guest, bytes_in_the_guest(before, found));
        changes.host_backlog = before.waiting;
    }
    return changes;
}

// The share of the span between two marks that the host's reader spent
// waiting for a byte that was due.
double idle_share(const PacedReader::Mark& from, const PacedReader::Mark& to)
{
    return std::chrono::duration<double>(to.idle - from.idle).count() /
           std::chrono::duration<double>(to.at - from.at).count();
}

void SlowLineCases::play_on_machine(const SlowLineCase& c)
{
    machine->set_port(first_value);
    machine->terminal().hold(true);
    std::map<std::string, double> watched;
    std::string watch_report;
    RunOutcome outcome;
    long bytes_before_change = 0;
    int tries = 0;
    double idle = 0;
    std::size_t host_backlog = 0;
    {
        PacedReader line(machine->terminal().socket().get(), host_line_speed / c.frame_bits);
        machine->ask(std::string("run root ") + c.line_modes);
        await_text(*machine, line, line_for(first_value) + "\r", 0);
        // Whatever can back up on the way has backed up by now.
        machine->read_for(3s);
        machine->ask("watch-line");
        EXPECT_EQ(machine->report("watching", 10s), "") << "the line watch";
        const PacedReader::Mark watching = line.mark();
        machine->read_for(2s);

        const LatchChanges changes = change_latch(*machine, line);
        bytes_before_change = changes.most_bytes_in_the_guest;
        host_backlog = changes.host_backlog;
        tries = changes.tries;
        machine->read_for(2s);

        const PacedReader::Mark before_ending = line.mark();
        idle = idle_share(watching, before_ending);
        if (c.ending == Ending::key)
            machine->terminal().type("k");
        else
            machine->terminal().send_break();
        outcome = parse_outcome(machine->report("done", 60s));
        if (c.ending == Ending::break_key)
            await_text(*machine, line, "^C\r", before_ending.received);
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
    (void)std::printf("on the slow line (%s): %s; in the guest, at most %ld bytes before a new "
                      "value's line (%d changes made); %zu bytes waiting for the host at the last; "
                      "the host waited %.1f %% of the time for a byte\n",
                      c.name, watch_report.c_str(), bytes_before_change, tries, host_backlog,
                      100 * idle);

    EXPECT_EQ(outcome.exit_status, c.exit_status);
    EXPECT_EQ(outcome.left_waiting, c.left_waiting) << "what the next reader got";
    EXPECT_TRUE(outcome.modes_unchanged) << "the terminal's modes differ after the run";
    EXPECT_EQ(outcome.error_output, "");

    // Before each reading the kernel holds less than the line before it (the
    // program waits until it has sent all but the bytes it wrote, and the
    // terminal adds a byte to each line end); the line just written comes on
    // top, and after a break its ^C. Two lines held would reach two lines.
    const long echo = c.ending == Ending::break_key ? break_echo : 0;
    EXPECT_LE(queue_max, 2 * line_length - 1 + echo)
        << "bytes the guest's kernel held for the line at most";
    // The kernel's count falls by a FIFO's worth at a time, so what it holds
    // at most also tells where in that step each line is written. A new
    // value's line comes after no more than that and the UART's FIFO: a
    // reading taken before the wait rather than after it, or a line more
    // kept, would put another line in between.
    EXPECT_LE(bytes_before_change, static_cast<long>(queue_max) + uart_fifo + monitor_slack)
        << "bytes between the change of the latch and its line, in the guest";
    // The UART takes the rest of the line written when the key or the
    // break came and, at most, the line written after it: no more than the
    // kernel held at most, and the break's ^C.
    const double after_ending =
        figure(watched, c.ending == Ending::key ? "after-key" : "after-break", watch_report);
    EXPECT_GE(after_ending, 0) << "the line watch never saw the key or the break come";
    EXPECT_LE(after_ending, queue_max + static_cast<double>(echo))
        << "bytes the UART took to send after the key or the break";
    // The next line is queued while the UART still sends the last: the host
    // rarely finds the line with nothing to send.
    EXPECT_LE(idle, c.most_idle) << "share of the time the line left the host waiting";
    // A few per cent of a processor at most, on the emulated one too.
    EXPECT_LE(cpu_ms, 0.05 * watched_ms) << "processor time in " << watched_ms << " ms";
}

const SlowLineCase slow_line_cases[] = {
    {"the key ends it with the line before it on the way", "9600", 10, 0.05, Ending::key, 0, "6b"},
    {"the break ends it with the line before it on the way", "9600", 10, 0.05, Ending::break_key,
     255, ""},
    {"a far end slower than the line's speed paces it too", "115200", 10, 0.3, Ending::key, 0,
     "6b"},
    {"a parity bit to each byte, the line paced for it", "9600 parenb -parodd", 11, 0.05,
     Ending::key, 0, "6b"},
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
            // The line's 8 data bits and no parity: ten bits to a byte.
            PacedReader line(machine->terminal().socket().get(), host_line_speed / 10);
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
