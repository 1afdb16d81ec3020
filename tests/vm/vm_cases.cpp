// The shipped lptwatch on a real kernel with an emulated parallel port,
// driven from the host as a person at a serial terminal would drive it. One
// boot of the test machine serves every case of a table, in turn: the plain
// boot's, and those of a boot with the kernel locked down.
//   lptwatch_vm_tests KERNEL INITRAMFS [gtest options]
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "agent_reports.hpp"
#include "behaviours/behaviours.hpp"
#include "machine_suite.hpp"
#include "screen/terminal_screen.hpp"
#include "test_machine.hpp"

namespace {

using namespace std::chrono_literals;
using behaviours::line_for;

// How the agent starts lptwatch (the words its "run" command takes).
enum class Runner {
    root,
    user,
    user_with_capability,
    user_set_user_id,
    user_set_group_id,
    root_without_ioperm,
    root_without_raw_io,
    user_with_capability_without_ioperm,
};

const char* run_word(Runner runner)
{
    switch (runner) {
    case Runner::root: return "root";
    case Runner::user: return "user";
    case Runner::user_with_capability: return "cap";
    case Runner::user_set_user_id: return "suid";
    case Runner::user_set_group_id: return "sgid";
    case Runner::root_without_ioperm: return "no-ioperm";
    case Runner::root_without_raw_io: return "no-rawio";
    case Runner::user_with_capability_without_ioperm: return "cap-no-ioperm";
    }
    return "";
}

enum class Ending {
    key,                    // the key is typed once the last value is on the screen
    key_at_start,           // the key is typed before lptwatch starts
    break_key,              // a break condition on the line
    break_with_key_behind,  // the key and a break in one go
    refused,                // lptwatch may not read the port
    // SIGTERM once the host has stopped reading the terminal and the line's
    // output has backed up into the guest's output queue.
    terminated_while_stalled,
};

struct VmCase {
    const char* name;
    Runner runner;
    std::vector<std::uint8_t> values;  // set on the latch in turn while lptwatch runs
    Ending ending;
    char key;
    int exit_status;
    bool reads_dev_port;            // the /dev/port route rather than ioperm
    const char* refusal = nullptr;  // the line on standard error, when refused
    bool ignores_breaks = false;    // the terminal starts with IGNBRK set
};

// Built at its first use, inside main, rather than before main, where an
// exception could not be caught.
const std::vector<VmCase>& cases()
{
    static const std::vector<VmCase> all = {
        {"root reads 0, 10 and 255 as the latch changes",
         Runner::root,
         {0, 10, 255},
         Ending::key,
         'x',
         0,
         false},
        {"Ctrl-C is an ordinary key", Runner::root, {7}, Ending::key, '\x03', 0, false},
        {"a key waiting at start", Runner::root, {0x55}, Ending::key_at_start, 'q', 0, false},
        {"the break key", Runner::root, {33}, Ending::break_key, 0, 255, false},
        // Where the kernel would throw the break condition away unless
        // lptwatch clears IGNBRK.
        {"the break key on a terminal set to ignore breaks",
         Runner::root,
         {34},
         Ending::break_key,
         0,
         255,
         false,
         nullptr,
         true},
        // A restore that waited for the output to drain would wait forever.
        {"SIGTERM while the terminal's line takes no output",
         Runner::root,
         {35},
         Ending::terminated_while_stalled,
         0,
         128 + SIGTERM,
         false},
        {"the break key throws away a key behind it",
         Runner::root,
         {133},
         Ending::break_with_key_behind,
         'k',
         255,
         false},
        {"a normal user is refused",
         Runner::user,
         {0x5a},
         Ending::refused,
         0,
         1,
         false,
         "lptwatch: cannot read I/O port 0x378 (ioperm: Operation not permitted; /dev/port: "
         "Permission denied): run lptwatch as root, or grant the binary the capability with "
         "'setcap cap_sys_rawio+ep'"},
        {"root without cap_sys_rawio in its bounding set is refused",
         Runner::root_without_raw_io,
         {0x5b},
         Ending::refused,
         0,
         1,
         false,
         "lptwatch: cannot read I/O port 0x378 (ioperm: Operation not permitted; /dev/port: "
         "Operation not permitted): it runs as root but without CAP_SYS_RAWIO, which a "
         "container or the capability bounding set withholds; run it where root keeps that "
         "capability"},
        // As in a container: its runtime's seccomp filter refuses ioperm, and
        // /dev/port is root's alone.
        {"a normal user with cap_sys_rawio under a seccomp filter is refused",
         Runner::user_with_capability_without_ioperm,
         {0x5c},
         Ending::refused,
         0,
         1,
         false,
         "lptwatch: cannot read I/O port 0x378 (ioperm: Function not implemented; /dev/port: "
         "Permission denied): it holds CAP_SYS_RAWIO and is still refused, so a security "
         "policy such as seccomp refuses the call; that policy must allow it"},
        {"a normal user with cap_sys_rawio",
         Runner::user_with_capability,
         {200, 1},
         Ending::key,
         'c',
         0,
         false},
        {"a normal user with set-user-ID root",
         Runner::user_set_user_id,
         {201, 2},
         Ending::key,
         's',
         0,
         false},
        {"a normal user with set-group-ID root and cap_sys_rawio",
         Runner::user_set_group_id,
         {202, 3},
         Ending::key,
         'g',
         0,
         false},
        {"/dev/port when ioperm is refused",
         Runner::root_without_ioperm,
         {0, 10, 255},
         Ending::key,
         'p',
         0,
         true},
    };
    return all;
}

// Lockdown, as Secure Boot brings it: the port refused to root and to the
// capability alike. /dev/port keeps its mode 0640, so only root gets as far
// as the lockdown there.
const std::vector<VmCase>& locked_down_cases()
{
    static const std::string locked_down =
        "the kernel is locked down, which refuses port access to every user, root included; "
        "lockdown follows Secure Boot (or lockdown= on the kernel command line) and only a boot "
        "without it lifts it (see kernel_lockdown(7))";
    static const std::string as_root =
        "lptwatch: cannot read I/O port 0x378 (ioperm: Operation not permitted; /dev/port: "
        "Operation not permitted): " +
        locked_down;
    static const std::string as_user =
        "lptwatch: cannot read I/O port 0x378 (ioperm: Operation not permitted; /dev/port: "
        "Permission denied): " +
        locked_down;
    static const std::vector<VmCase> all = {
        {"root is refused", Runner::root, {0x3c}, Ending::refused, 0, 1, false, as_root.c_str()},
        {"a normal user with cap_sys_rawio is refused",
         Runner::user_with_capability,
         {0xc3},
         Ending::refused,
         0,
         1,
         false,
         as_user.c_str()},
    };
    return all;
}

// gtest names a failing case by this instead of its bytes.
void PrintTo(const VmCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string hex(char byte)
{
    char text[3];
    (void)std::snprintf(text, sizeof text, "%02x", static_cast<unsigned char>(byte));
    return text;
}

// The position of each row's value in `values`; nullopt for a row that is
// not exactly the line of one of them.
std::vector<std::optional<std::size_t>> value_positions(const std::vector<std::string>& rows,
                                                        const std::vector<std::uint8_t>& values)
{
    std::vector<std::optional<std::size_t>> positions;
    for (const std::string& row : rows) {
        std::optional<std::size_t> position;
        for (std::size_t index = 0; index < values.size(); ++index)
            if (row == line_for(values[index]))
                position = index;
        positions.push_back(position);
    }
    return positions;
}

class VmCases : public MachineSuite<VmCases, VmCase> {
public:
    static std::unique_ptr<TestMachine> boot(const std::string& kernel_options = "")
    {
        screen = std::make_unique<TerminalScreen>(25, 80);
        return start([](std::string_view bytes) { screen->feed(bytes); }, kernel_options);
    }

protected:
    void SetUp() override
    {
        MachineSuite::SetUp();
        if (!HasFatalFailure())
            screen->clear();
    }

    static void play(const VmCase& c) { play_guarded(c, play_on_machine); }

    static void play_on_machine(const VmCase& c);

    static inline std::unique_ptr<TerminalScreen> screen;
};

void expect_monitor_mode(const termios& modes)
{
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0U) << "canonical mode, echo or ISIG left on";
    EXPECT_NE(modes.c_lflag & NOFLSH, 0U) << "NOFLSH not set";
    EXPECT_NE(modes.c_iflag & BRKINT, 0U) << "BRKINT not set";
    EXPECT_EQ(modes.c_iflag & (IGNBRK | IXON), 0U) << "IGNBRK or IXON left on";
}

// Waits until the terminal's line has stopped sending: the count of bytes
// it has sent stays the same over a spell.
void await_stalled_line(TestMachine& on)
{
    std::optional<std::string> sent;
    for (int look = 0; look < 60; ++look) {
        on.ask("sent");
        std::string now = on.report("sent", 10s);
        if (now.empty())
            throw std::runtime_error("the guest shows no count of the bytes its terminal sent");
        if (now == sent)
            return;
        sent = std::move(now);
        std::this_thread::sleep_for(500ms);
    }
    throw std::runtime_error("the terminal's line kept sending while the host read nothing");
}

void VmCases::play_on_machine(const VmCase& c)
{
    const auto newest_line_is = [](std::uint8_t value) {
        return [value] { return screen->last_complete_line() == line_for(value); };
    };
    machine->set_port(c.values.front());
    // The latch is the test's to change; status and control are nobody's.
    ASSERT_EQ(int{machine->port()}, int{c.values.front()}) << "the latch as the test set it";
    const int status_before = machine->port(0x379);
    const int control_before = machine->port(0x37a);
    if (c.ending == Ending::key_at_start) {
        machine->type(std::string(1, c.key));
        // The terminal's echo shows that the key is in the guest's input queue.
        machine->wait_until([&] { return screen->row_text(0) == std::string(1, c.key); }, 10s,
                            "the echo of the key typed ahead");
    }
    machine->ask(std::string("run ") + run_word(c.runner) + (c.ignores_breaks ? " ignbrk" : ""));

    const bool runs = c.ending != Ending::refused && c.ending != Ending::key_at_start;
    if (runs) {
        for (const std::uint8_t value : c.values) {
            machine->set_port(value);
            machine->wait_until(newest_line_is(value), 30s, "the line of " + line_for(value));
        }
        machine->ask("snapshot");
        const RunningSnapshot running = parse_snapshot(machine->report("snapshot", 10s));
        const bool as_user = c.runner != Runner::root && c.runner != Runner::root_without_ioperm;
        const std::string identity = as_user ? "1000 1000 1000 1000" : "0 0 0 0";
        EXPECT_EQ(running.status.at("Uid"), identity)
            << "real, effective, saved and file-system user";
        EXPECT_EQ(running.status.at("Gid"), identity)
            << "real, effective, saved and file-system group";
        for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
            EXPECT_EQ(running.status.at(set), "0000000000000000")
                << set << " still holds a capability";
        EXPECT_EQ(running.holds_dev_port, c.reads_dev_port) << "holds /dev/port open";
        expect_monitor_mode(running.modes);
    }

    switch (c.ending) {
    case Ending::key: machine->type(std::string(1, c.key)); break;
    case Ending::break_key: machine->send_break(); break;
    case Ending::break_with_key_behind: machine->type(std::string(1, c.key), true); break;
    case Ending::terminated_while_stalled:
        machine->hold_terminal(true);
        await_stalled_line(*machine);
        machine->ask("signal TERM");
        break;
    case Ending::key_at_start:
    case Ending::refused: break;
    }
    // Promptly, with the line still stalled.
    const RunOutcome outcome = parse_outcome(machine->report("done", 30s));
    machine->hold_terminal(false);
    machine->wait_for_quiet_terminal(300ms, 30s);

    EXPECT_EQ(outcome.exit_status, c.exit_status);
    EXPECT_TRUE(outcome.modes_unchanged) << "the terminal's modes differ after the run";
    EXPECT_EQ((outcome.modes_after.c_iflag & IGNBRK) != 0, c.ignores_breaks)
        << "IGNBRK after the run";
    const bool key_stays = c.ending == Ending::key || c.ending == Ending::key_at_start;
    EXPECT_EQ(outcome.left_waiting, key_stays ? hex(c.key) : "") << "what the next reader got";
    EXPECT_EQ(machine->port(), c.values.back())
        << "the latch after the run: lptwatch never writes it";
    EXPECT_EQ(int{machine->port(0x379)}, status_before) << "the status register changed";
    EXPECT_EQ(int{machine->port(0x37a)}, control_before) << "the control register changed";

    const std::vector<std::string> rows = screen->history();
    switch (c.ending) {
    case Ending::refused:
        EXPECT_TRUE(rows.empty()) << "the terminal was written on: " << rows.front();
        EXPECT_EQ(screen->cursor_row() + screen->cursor_column(), 0);
        EXPECT_EQ(outcome.error_output, c.refusal);
        // The line as the machine printed it, for the record.
        (void)std::printf("refused on the test machine: %s\n", outcome.error_output.c_str());
        return;
    case Ending::key_at_start:
        EXPECT_EQ(rows, std::vector<std::string>{c.key + line_for(c.values.front())});
        break;
    case Ending::terminated_while_stalled:
        // The screen ends wherever the stall cut the output short. The word
        // is the agent's shell's, for a job that SIGTERM ended: lptwatch
        // itself has nothing to say.
        EXPECT_EQ(outcome.error_output, "Terminated");
        return;
    case Ending::break_key:
    case Ending::break_with_key_behind: {
        ASSERT_GE(rows.size(), 2U);
        EXPECT_EQ(rows.back(), "^C");
        const auto positions = value_positions({rows.begin(), rows.end() - 1}, c.values);
        EXPECT_EQ(std::count(positions.begin(), positions.end(), std::nullopt), 0)
            << "a row before ^C is not a whole line of the port's value";
        break;
    }
    case Ending::key: {
        const auto positions = value_positions(rows, c.values);
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(std::count(positions.begin(), positions.end(), std::nullopt), 0)
            << "a row is not a whole line of one of the port's values";
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()))
            << "a value came back after it changed";
        EXPECT_EQ(positions.front(), 0U) << "the first line is not the first value";
        EXPECT_EQ(positions.back(), c.values.size() - 1) << "the last line is not the last value";
        break;
    }
    }
    EXPECT_EQ(screen->cursor_column(), 0) << "the cursor is not at the start of a fresh row";
    EXPECT_TRUE(outcome.error_output.empty()) << outcome.error_output;
}

TEST_P(VmCases, Plays)
{
    play(GetParam());
}

INSTANTIATE_TEST_SUITE_P(OnTheTestMachine, VmCases, testing::ValuesIn(cases()), CaseName());

// A boot of its own, which ctest runs beside the plain one.
class LockedDownVmCases : public VmCases {
public:
    static void SetUpTestSuite()
    {
        boot_with([] { return boot("lockdown=integrity"); });
    }
};

TEST_P(LockedDownVmCases, Plays)
{
    play(GetParam());
}

INSTANTIATE_TEST_SUITE_P(OnALockedDownMachine, LockedDownVmCases,
                         testing::ValuesIn(locked_down_cases()), CaseName());

}  // namespace
