// The shipped lptwatch on a real kernel with an emulated parallel port,
// driven from the host as a person at a serial terminal would drive it. One
// boot of the test machine serves every case of a table, in turn: the plain
// boot's, a boot with the kernel locked down, one with the port at another
// base and one with two ports.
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
#include "qemu/machine_suite.hpp"
#include "qemu/parallel_port.hpp"
#include "screen/terminal_screen.hpp"
#include "test_machine.hpp"
#include "vm_suite.hpp"

namespace {

using namespace std::chrono_literals;
using behaviours::line_for;
using parallel_port::control_lines;
using parallel_port::input_mode;
using parallel_port::interrupt_enable;
using parallel_port::printer_idle;
using parallel_port::released_lines;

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
    user_in_group_lp,
    user_with_capability_permitted_only,
    user_set_user_id_without_raw_io,
    user_in_group_lp_with_failing_reads,
    user_in_group_lp_with_failing_input_mode,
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
    case Runner::user_in_group_lp: return "lp-user";
    case Runner::user_with_capability_permitted_only: return "permitted";
    case Runner::user_set_user_id_without_raw_io: return "suid-no-rawio";
    case Runner::user_in_group_lp_with_failing_reads: return "lp-user-failing-reads";
    case Runner::user_in_group_lp_with_failing_input_mode: return "lp-user-failing-input-mode";
    }
    return "";
}

enum class Ending {
    key,                      // the key is typed once the last value is on the screen
    key_at_start,             // the key is typed before lptwatch starts
    break_key,                // a break condition on the line
    break_with_key_behind,    // the key and a break in one go
    refused,                  // lptwatch may not read the port
    key_after_holder,         // another program holds the port at start, then releases it
    term_while_waiting,       // SIGTERM while another program holds the port
    interrupt_while_waiting,  // SIGINT, the break key's signal, at the same point
    // SIGTERM once the host has stopped reading the terminal and the line's
    // output has backed up into the guest's output queue.
    terminated_while_stalled,
    // The key, after a stall: the host stops reading the terminal until the
    // line's output backs up, changes the latch and reads again; the new
    // value's line comes before the key.
    key_after_stall,
    // The driver fails the claimed port's reads.
    port_read_fails,
    // The driver claims the port, and fails to put its data lines in input mode.
    input_mode_fails,
};

// The route lptwatch reads the port by.
enum class Route { in_instruction, dev_port, parport_device };

// The kernel's parallel-port driver, as the case wants it: its device as
// Debian's udev rules make it (group lp, mode 0660), or as devtmpfs leaves it
// without them (root's alone, 0600).
// Or with parport_pc alone, without ppdev and so without /dev/parportN.
enum class Driver { none, loaded, loaded_for_root_alone, loaded_without_ppdev };

// What lptwatch writes on standard error. Of a refusal, what only the kernel
// decides is checked here: why each route failed, as the parentheses give
// it, and the cause the program puts it down to, by that cause's key phrase.
// The rest of its wording is the unit table's (linux/port_refusal_test.cpp).
struct ErrorOutput {
    const char* line = nullptr;     // the whole line, when it waits or a read fails
    const char* reasons = nullptr;  // a refusal's: each route and its error
    const char* cause = nullptr;    // a refusal's: its cause's key phrase
};

ErrorOutput refusal(const char* reasons, const char* cause)
{
    return {nullptr, reasons, cause};
}

struct VmCase {
    const char* name;
    Runner runner;
    std::vector<std::uint8_t> values;  // set on the latch in turn while lptwatch runs
    Ending ending;
    char key;
    int exit_status;
    Route route;
    ErrorOutput error_output = {};
    Driver driver = Driver::none;
    bool ignores_breaks = false;           // the terminal starts with IGNBRK set
    const char* device = "/dev/parport0";  // the driver's device for the port at 0x378
    // What every line shows whatever the latch holds, the values on it
    // included, which must not show: where no port answers at 0x378 (the
    // values go to the latch of the machine's port elsewhere), or where the
    // port's data lines are in input mode and read as released.
    std::optional<std::uint8_t> every_line_shows = {};
    // The port's control register as lptwatch finds it, set from outside
    // before the start; none where it is as the driver or the case before left it.
    std::optional<std::uint8_t> control_found = {};
    // Root puts the port in input mode before the start, in the guest, with
    // inb and outb as the README tells.
    bool input_mode_by_ioport = false;
};

// The control register as found before a start: output mode and input mode,
// each with all four control lines the other way from the printer's idle
// state that the driver's claim sets.
constexpr std::uint8_t output_mode_found = 0xC3;
constexpr std::uint8_t input_mode_found = 0xE3;

// Built at its first use, inside main, rather than before main, where an
// exception could not be caught.
const std::vector<VmCase>& cases()
{
    static const ErrorOutput root_without_raw_io = refusal(
        "ioperm: Operation not permitted; /dev/port: Operation not permitted; parallel-port "
        "driver: not loaded",
        "root but without CAP_SYS_RAWIO");
    static const ErrorOutput waiting = {
        "lptwatch: the port at 0x378 (/dev/parport0) is held by the driver's device ppdev0; "
        "waiting until it is released"};
    static const std::vector<VmCase> all = {
        {"root reads 0, 10 and 255 as the latch changes",
         Runner::root,
         {0, 10, 255},
         Ending::key,
         'x',
         0,
         Route::in_instruction},
        {"Ctrl-C is an ordinary key",
         Runner::root,
         {7},
         Ending::key,
         '\x03',
         0,
         Route::in_instruction},
        {"a key waiting at start",
         Runner::root,
         {0x55},
         Ending::key_at_start,
         'q',
         0,
         Route::in_instruction},
        {"the break key", Runner::root, {33}, Ending::break_key, 0, 255, Route::in_instruction},
        // Where the kernel would throw the break condition away unless
        // lptwatch clears IGNBRK.
        {"the break key on a terminal set to ignore breaks",
         Runner::root,
         {34},
         Ending::break_key,
         0,
         255,
         Route::in_instruction,
         {},
         Driver::none,
         true},
        // A restore that waited for the output to drain would wait forever.
        {"SIGTERM while the terminal's line takes no output",
         Runner::root,
         {35},
         Ending::terminated_while_stalled,
         0,
         128 + SIGTERM,
         Route::in_instruction},
        // Lines before any key: a wait for room to write that watched for
        // input instead would sleep until the key.
        {"a stalled terminal that takes output again gets the new value's line",
         Runner::root,
         {36, 37},
         Ending::key_after_stall,
         'v',
         0,
         Route::in_instruction},
        {"the break key throws away a key behind it",
         Runner::root,
         {133},
         Ending::break_with_key_behind,
         'k',
         255,
         Route::in_instruction},
        {"a normal user is refused",
         Runner::user,
         {0x5a},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         refusal("ioperm: Operation not permitted; /dev/port: Permission denied; parallel-port "
                 "driver: not loaded",
                 "run lptwatch as root")},
        {"root without cap_sys_rawio in its bounding set is refused",
         Runner::root_without_raw_io,
         {0x5b},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         root_without_raw_io},
        // As in a container: its runtime's seccomp filter refuses ioperm, and
        // /dev/port is root's alone.
        {"a normal user with cap_sys_rawio under a seccomp filter is refused",
         Runner::user_with_capability_without_ioperm,
         {0x5c},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         refusal("ioperm: Function not implemented; /dev/port: Permission denied; parallel-port "
                 "driver: not loaded",
                 "holds CAP_SYS_RAWIO and is still refused")},
        {"a normal user with cap_sys_rawio",
         Runner::user_with_capability,
         {200, 1},
         Ending::key,
         'c',
         0,
         Route::in_instruction},
        {"a normal user with set-user-ID root",
         Runner::user_set_user_id,
         {201, 2},
         Ending::key,
         's',
         0,
         Route::in_instruction},
        {"a normal user with set-group-ID root and cap_sys_rawio",
         Runner::user_set_group_id,
         {202, 3},
         Ending::key,
         'g',
         0,
         Route::in_instruction},
        {"/dev/port when ioperm is refused",
         Runner::root_without_ioperm,
         {0, 10, 255},
         Ending::key,
         'p',
         0,
         Route::dev_port},
        // The raw routes read the port as they find it and write none of its
        // registers: in input mode every line is of the released lines, in
        // output mode of the latch.
        {.name = "root finds the port in input mode and reads the released lines",
         .runner = Runner::root,
         .values = {90, 165},
         .ending = Ending::key,
         .key = 'i',
         .exit_status = 0,
         .route = Route::in_instruction,
         .every_line_shows = released_lines,
         .control_found = input_mode_found},
        {.name = "/dev/port finds the port in input mode and reads the released lines",
         .runner = Runner::root_without_ioperm,
         .values = {91, 166},
         .ending = Ending::key,
         .key = 'j',
         .exit_status = 0,
         .route = Route::dev_port,
         .every_line_shows = released_lines,
         .control_found = input_mode_found},
        {.name =
             "root finds the port in output mode with its control lines set and reads the latch",
         .runner = Runner::root,
         .values = {92, 167},
         .ending = Ending::key,
         .key = 'o',
         .exit_status = 0,
         .route = Route::in_instruction,
         .control_found = output_mode_found},
        {.name = "/dev/port finds the port in output mode with its control lines set and reads "
                 "the latch",
         .runner = Runner::root_without_ioperm,
         .values = {93, 168},
         .ending = Ending::key,
         .key = 'u',
         .exit_status = 0,
         .route = Route::dev_port,
         .control_found = output_mode_found},
        {.name = "root puts the port in input mode with inb and outb and reads the released lines",
         .runner = Runner::root,
         .values = {94, 169},
         .ending = Ending::key,
         .key = 'b',
         .exit_status = 0,
         .route = Route::in_instruction,
         .every_line_shows = released_lines,
         .control_found = output_mode_found,
         .input_mode_by_ioport = true},
        // A file capability without its e flag, which a program must raise
        // itself: the refusal names the missing flag, not a policy.
        {"a normal user with cap_sys_rawio permitted but not effective is refused",
         Runner::user_with_capability_permitted_only,
         {0x5d},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         refusal("ioperm: Operation not permitted; /dev/port: Permission denied; parallel-port "
                 "driver: not loaded",
                 "permitted set but not in its effective one")},
        // Root by its effective user ID alone: "run it as root" would not help.
        {"a set-user-ID root copy without cap_sys_rawio in its bounding set is refused",
         Runner::user_set_user_id_without_raw_io,
         {0x5e},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         root_without_raw_io},
        // From here on the driver is loaded, and /dev/parport0 is group lp's, mode 0660.
        {"a normal user outside group lp is told to join it",
         Runner::user,
         {0x5f},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         refusal("ioperm: Operation not permitted; /dev/port: Permission denied; /dev/parport0: "
                 "Permission denied",
                 "join the group lp"),
         Driver::loaded},
        {"a member of group lp reads 0, 10 and 255 through the driver",
         Runner::user_in_group_lp,
         {0, 10, 255},
         Ending::key,
         'l',
         0,
         Route::parport_device,
         {},
         Driver::loaded},
        // The claim turns the port to output mode and sets its control lines,
        // whatever it found; lptwatch puts the data lines in input mode
        // before its first reading and leaves them so.
        {.name = "a member of group lp finds the port in output mode and reads the released "
                 "lines through the driver",
         .runner = Runner::user_in_group_lp,
         .values = {90, 165},
         .ending = Ending::key,
         .key = 'o',
         .exit_status = 0,
         .route = Route::parport_device,
         .driver = Driver::loaded,
         .every_line_shows = released_lines,
         .control_found = output_mode_found},
        {.name = "a member of group lp finds the port in input mode and reads the released lines "
                 "through the driver",
         .runner = Runner::user_in_group_lp,
         .values = {91, 166},
         .ending = Ending::key,
         .key = 'i',
         .exit_status = 0,
         .route = Route::parport_device,
         .driver = Driver::loaded,
         .every_line_shows = released_lines,
         .control_found = input_mode_found},
        // Refused like any other failure of the route; the claim has turned
        // the port to output mode by then, and lptwatch has no way to turn it back.
        {.name = "a member of group lp whose port's data lines stay in output mode is refused",
         .runner = Runner::user_in_group_lp_with_failing_input_mode,
         .values = {0x47},
         .ending = Ending::input_mode_fails,
         .key = 0,
         .exit_status = 1,
         .route = Route::parport_device,
         .error_output = refusal("ioperm: Operation not permitted; /dev/port: Permission denied; "
                                 "/dev/parport0: input mode refused: Input/output error",
                                 "run lptwatch as root"),
         .driver = Driver::loaded,
         .control_found = input_mode_found},
        {"a member of group lp waits while another program holds the port",
         Runner::user_in_group_lp,
         {0x21, 0x42},
         Ending::key_after_holder,
         'w',
         0,
         Route::parport_device,
         waiting,
         Driver::loaded},
        {"SIGTERM while waiting for the port",
         Runner::user_in_group_lp,
         {0x43},
         Ending::term_while_waiting,
         0,
         128 + SIGTERM,
         Route::parport_device,
         waiting,
         Driver::loaded},
        {"SIGINT while waiting for the port",
         Runner::user_in_group_lp,
         {0x44},
         Ending::interrupt_while_waiting,
         0,
         128 + SIGINT,
         Route::parport_device,
         waiting,
         Driver::loaded},
        // Not retried as an interrupted call would be, which would spin silently for ever.
        {"a member of group lp whose port's reads fail ends with a line and status 1",
         Runner::user_in_group_lp_with_failing_reads,
         {0x45},
         Ending::port_read_fails,
         0,
         1,
         Route::parport_device,
         {"lptwatch: reading I/O port 0x378 through the parallel-port driver failed: "
          "Input/output error"},
         Driver::loaded},
        {"a member of group lp, the port driver loaded without ppdev, is told to load ppdev",
         Runner::user_in_group_lp,
         {0x46},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         refusal("ioperm: Operation not permitted; /dev/port: Permission denied; /dev/parport0: "
                 "No such file or directory",
                 "/dev/parport0 is missing"),
         Driver::loaded_without_ppdev},
    };
    return all;
}

// Lockdown, as Secure Boot brings it: the raw routes refused to root and to
// the capability alike, and not even tried; the driver's route still open.
const std::vector<VmCase>& locked_down_cases()
{
    static const ErrorOutput without_driver =
        refusal("ioperm and /dev/port: not tried, the kernel is locked down; parallel-port "
                "driver: not loaded",
                "modprobe -a parport_pc ppdev");
    static const std::vector<VmCase> all = {
        {"root without the driver is refused",
         Runner::root,
         {0x3c},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         without_driver},
        {"a normal user with cap_sys_rawio without the driver is refused",
         Runner::user_with_capability,
         {0xc3},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         without_driver},
        {"root reads through the driver",
         Runner::root,
         {1, 2, 3},
         Ending::key,
         'r',
         0,
         Route::parport_device,
         {},
         Driver::loaded},
        {"a member of group lp reads through the driver",
         Runner::user_in_group_lp,
         {4, 5, 6},
         Ending::key,
         'l',
         0,
         Route::parport_device,
         {},
         Driver::loaded},
        // No boot option helps here: root does, or a group on the device.
        {"a normal user, the device root's alone, is told to run as root or give it a group",
         Runner::user_in_group_lp,
         {7},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         refusal("ioperm and /dev/port: not tried, the kernel is locked down; /dev/parport0: "
                 "Permission denied",
                 "/dev/parport0 refuses this user"),
         Driver::loaded_for_root_alone},
        // The driver's route is root's only one here.
        {"root, the port driver loaded without ppdev, is told to load ppdev",
         Runner::root,
         {8},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         refusal("ioperm and /dev/port: not tried, the kernel is locked down; /dev/parport0: No "
                 "such file or directory",
                 "/dev/parport0 is missing"),
         Driver::loaded_without_ppdev},
    };
    return all;
}

// The machine's only parallel port at 0x278, where the driver finds it and
// the cases set the latch: not the port lptwatch reads. Nothing answers at
// 0x378 there.
const std::vector<VmCase>& port_elsewhere_cases()
{
    static const std::vector<VmCase> all = {
        // The raw route reads whatever the address gives, here QEMU's ISA
        // bus where nothing answers, and not the driver's port.
        {"root reads 255 at 0x378 while the latch at 0x278 changes",
         Runner::root,
         {0x5a, 0xa5},
         Ending::key,
         'e',
         0,
         Route::in_instruction,
         {},
         Driver::loaded,
         false,
         "/dev/parport0",
         255},
        {"a member of group lp is refused",
         Runner::user_in_group_lp,
         {0xff},
         Ending::refused,
         0,
         1,
         Route::in_instruction,
         refusal("ioperm: Operation not permitted; /dev/port: Permission denied; parallel-port "
                 "driver: no port at 0x378, only parport0 at 0x278",
                 "a port must be set to that address"),
         Driver::loaded},
    };
    return all;
}

// Two ports, the driver's first at 0x278 and its second, parport1, at 0x378.
const std::vector<VmCase>& two_ports_cases()
{
    static const std::vector<VmCase> all = {
        {"a member of group lp reads the port at 0x378 through /dev/parport1",
         Runner::user_in_group_lp,
         {1, 100, 254},
         Ending::key,
         'l',
         0,
         Route::parport_device,
         {},
         Driver::loaded,
         false,
         "/dev/parport1"},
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

class VmCases : public MachineSuite<TestMachine, testing::TestWithParam<VmCase>> {
public:
    static void SetUpTestSuite()
    {
        boot_with([] { return boot(); });
    }

protected:
    static std::unique_ptr<TestMachine> boot(const PcAdditions& additions = {},
                                             std::uint16_t base = 0x378)
    {
        kernel_locked_down = additions.kernel_options.find("lockdown=") != std::string::npos;
        port_base = base;
        return boot_test_machine(additions);
    }

    void SetUp() override
    {
        MachineSuite::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            machine->terminal().clear();
    }

    static void play(const VmCase& c)
    {
        play_guarded([&] { play_on_machine(c); });
    }

    // The port's status and control registers and the kernel's log of
    // lockdown refusals before the run, to be compared with after; and
    // whether the case turned the port to output mode while it ran.
    struct Before {
        int status;
        int control;
        std::string lockdown_log;
        bool turned_to_output = false;
    };

    static void play_on_machine(const VmCase& c);
    static Before prepare(const VmCase& c);
    static void run(const VmCase& c);
    static void watch_while_running(const VmCase& c, Before& before);
    static void await_input_mode(const VmCase& c, Before& before);
    static std::uint8_t latch();
    static RunOutcome finish(const VmCase& c, const Before& before);
    static void expect_running_as_started(const VmCase& c);
    static void show_values(const VmCase& c);

    // How a case ends, a page each.
    static void play_ended_by_key(const VmCase& c);
    static void play_ended_by_break(const VmCase& c);
    static void play_terminated_while_stalled(const VmCase& c);
    static void play_waiting_for_held_port(const VmCase& c);
    static void play_refused(const VmCase& c);

    static TerminalScreen& screen() { return machine->terminal().screen(); }

    // Where the refusals' lines in the kernel log are to be watched.
    static inline bool kernel_locked_down = false;
    // The data register of the machine's port, whose latch the cases set.
    static inline std::uint16_t port_base = 0x378;
};

void expect_monitor_mode(const termios& modes)
{
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0U) << "canonical mode, echo or ISIG left on";
    EXPECT_NE(modes.c_lflag & NOFLSH, 0U) << "NOFLSH not set";
    EXPECT_NE(modes.c_iflag & BRKINT, 0U) << "BRKINT not set";
    EXPECT_EQ(modes.c_iflag & (IGNBRK | IXON), 0U) << "IGNBRK or IXON left on";
}

// Its terminal (the inherited standard input and output, and /dev/tty), its
// standard error, the port's device where it claims one, and nothing else.
void expect_only_its_own_descriptors(const std::vector<std::string>& descriptors, Route route,
                                     const std::string& device)
{
    std::string all;
    for (const std::string& path : descriptors)
        all += path + " ";
    for (const std::string& path : descriptors)
        EXPECT_TRUE(path == "/dev/ttyS1" || path == "/dev/tty" || path == "/tmp/stderr" ||
                    path == "/dev/port" || path == device)
            << "a descriptor of " << path << " among: " << all;
    EXPECT_EQ(std::count(descriptors.begin(), descriptors.end(), device),
              route == Route::parport_device ? 1 : 0)
        << all;
}

// What lptwatch holds while it runs: no identity but the user's, no
// capability, no descriptor but its own, none another user can take, and
// the terminal in monitor mode.
void VmCases::expect_running_as_started(const VmCase& c)
{
    machine->ask("snapshot");
    const RunningSnapshot running = parse_snapshot(machine->report("snapshot", 10s));
    const bool as_user = c.runner != Runner::root && c.runner != Runner::root_without_ioperm;
    const char* user_identity =
        c.runner == Runner::user_in_group_lp ? "1001 1001 1001 1001" : "1000 1000 1000 1000";
    const std::string identity = as_user ? user_identity : "0 0 0 0";
    EXPECT_EQ(running.status.at("Uid"), identity) << "real, effective, saved and file-system user";
    EXPECT_EQ(running.status.at("Gid"), identity) << "real, effective, saved and file-system group";
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
        EXPECT_EQ(running.status.at(set), "0000000000000000") << set << " still holds a capability";
    EXPECT_EQ(running.holds_dev_port, c.route == Route::dev_port) << "holds /dev/port open";
    expect_only_its_own_descriptors(running.descriptors, c.route, c.device);
    EXPECT_EQ(running.port_close_on_exec, c.route == Route::in_instruction ? "none" : "yes")
        << "the port's descriptor, closed on exec";
    EXPECT_EQ(running.take.find("taken"), std::string::npos)
        << "another user took a descriptor: " << running.take;
    expect_monitor_mode(running.modes);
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

// The agent's command that puts the driver as the case wants it.
const char* driver_command(Driver driver)
{
    switch (driver) {
    case Driver::loaded: return "driver load";
    case Driver::loaded_for_root_alone: return "driver load-for-root";
    case Driver::loaded_without_ppdev: return "driver load-without-ppdev";
    case Driver::none: break;
    }
    return "driver unload";
}

// The signal the case sends while lptwatch waits for a held port, by its
// name for kill -s; none for the other endings.
const char* signal_while_waiting(Ending ending)
{
    if (ending == Ending::term_while_waiting)
        return "TERM";
    if (ending == Ending::interrupt_while_waiting)
        return "INT";
    return nullptr;
}

// The kernel log's lines of lockdown refusals so far: their count and the last.
std::string lockdown_log(TestMachine& on)
{
    on.ask("lockdown-log");
    return on.report("lockdown-log", 10s);
}

// More than the guest can hold of lines whose readings came before a given
// moment: the serial driver's buffer of a page, and the line in hand.
constexpr int bytes_the_guest_may_hold = 2 * 4096;

// Waits until the terminal's line has sent lines of readings taken after now.
void await_readings_from_now(TestMachine& on)
{
    on.ask("sent");
    const long before = std::stol(on.report("sent", 10s));
    for (int look = 0; look < 100; ++look) {
        on.ask("sent");
        if (std::stol(on.report("sent", 10s)) > before + bytes_the_guest_may_hold)
            return;
        std::this_thread::sleep_for(100ms);
    }
    throw std::runtime_error("the terminal's line sent too little after the latch changed");
}

// Each value on the latch in turn, until its line is the newest, or, where
// lptwatch reads an empty address, until lines of readings taken since have
// been sent. Where the case stalls, the terminal's line backs up before each
// value after the first, and the value's line must come once the line is
// read again.
void VmCases::show_values(const VmCase& c)
{
    for (std::size_t index = 0; index < c.values.size(); ++index) {
        const std::uint8_t value = c.values[index];
        if (c.ending == Ending::key_after_stall && index > 0) {
            machine->terminal().hold(true);
            await_stalled_line(*machine);
        }
        machine->set_port(value, port_base);
        machine->terminal().hold(false);
        if (c.every_line_shows.has_value()) {
            await_readings_from_now(*machine);
            continue;
        }
        machine->wait_until([&] { return screen().last_complete_line() == line_for(value); }, 30s,
                            "the line of " + line_for(value));
    }
}

// The control register as the driver's claim leaves it, whatever it found:
// the printer's idle lines and the interrupt enabled, as for every program
// that claims a port whose interrupt the driver knows; bits 6 and 7 as
// found (they drive nothing); the data lines in input mode or not.
int claimed_control(int found, bool input)
{
    return (found & ~(control_lines | interrupt_enable | input_mode)) | printer_idle |
           interrupt_enable | (input ? input_mode : 0);
}

// The latch of the machine's port. In input mode a read of the data
// register gives the lines, so the port is turned to output mode for the
// read, and back: only while lptwatch is not running.
std::uint8_t VmCases::latch()
{
    const std::uint8_t control = machine->port(port_base + 2);
    if ((control & input_mode) == 0)
        return machine->port(port_base);
    machine->set_port(static_cast<std::uint8_t>(control & ~input_mode), port_base + 2);
    const std::uint8_t latched = machine->port(port_base);
    machine->set_port(control, port_base + 2);
    return latched;
}

// The driver as the case wants it, the latch at its first value, the port
// in the mode the case finds it in, and the registers as they stand before
// lptwatch starts.
VmCases::Before VmCases::prepare(const VmCase& c)
{
    machine->ask(driver_command(c.driver));
    const std::string driver = machine->report("driver", 30s);
    const std::string port_name = std::string(c.device).substr(std::string("/dev/").size());
    EXPECT_EQ(driver.find(port_name) != std::string::npos, c.driver != Driver::none)
        << "the driver's ports: " << driver;
    // After the driver, whose probe writes the latch and the control register.
    machine->set_port(c.values.front(), port_base);
    if (c.control_found.has_value()) {
        machine->set_port(*c.control_found, port_base + 2);
        EXPECT_EQ(int{machine->port(port_base + 2)}, int{*c.control_found})
            << "the control register as the test set it";
    }
    if (c.input_mode_by_ioport) {
        const int found = machine->port(port_base + 2);
        machine->ask("input-mode");
        EXPECT_EQ(machine->report("input-mode", 10s),
                  std::to_string(found) + " " + std::to_string(found | input_mode))
            << "the control register as inb prints it, before and after the README's line";
        EXPECT_EQ(int{machine->port(port_base + 2)}, found | input_mode)
            << "the control register after outb";
    }
    // The latch and the port's mode are the test's to set; status is nobody's.
    EXPECT_EQ(int{latch()}, int{c.values.front()}) << "the latch as the test set it";
    // The refusals' lines, were any left, would be lptwatch's tries.
    return {machine->port(port_base + 1), machine->port(port_base + 2),
            kernel_locked_down ? lockdown_log(*machine) : ""};
}

void VmCases::run(const VmCase& c)
{
    machine->ask(std::string("run ") + run_word(c.runner) + (c.ignores_breaks ? " ignbrk" : ""));
}

// On the driver's route, lptwatch's first line, which must be of the
// released lines: it has put the port's data lines in input mode before
// its first reading, after the claim set the control lines. In input mode
// every reading is of the released lines, whatever the latch holds; so a
// case that shows values changing on this route turns the port to output
// mode from outside now, and then the latch's values show, each reading
// seen to be fresh as it follows the latch.
void VmCases::await_input_mode(const VmCase& c, Before& before)
{
    machine->wait_until([&] { return screen().last_complete_line() == line_for(released_lines); },
                        30s, "the line of the released lines, " + line_for(released_lines));
    const int control = machine->port(port_base + 2);
    EXPECT_EQ(control, claimed_control(before.control, true))
        << "the control register while it runs, found as " << before.control;
    if (c.every_line_shows.has_value())
        return;
    ASSERT_NE(c.values.front(), released_lines) << "its first value would not tell the modes apart";
    machine->set_port(static_cast<std::uint8_t>(control & ~input_mode), port_base + 2);
    before.turned_to_output = true;
}

// The values on the latch while it runs, what it holds meanwhile, and the
// port's control register: as found on a raw route; on the driver's, as
// the claim and lptwatch set it, or as the case turned it.
void VmCases::watch_while_running(const VmCase& c, Before& before)
{
    if (c.route == Route::parport_device)
        await_input_mode(c, before);
    show_values(c);
    expect_running_as_started(c);
    const int control = machine->port(port_base + 2);
    if (c.route == Route::parport_device)
        EXPECT_EQ(control, claimed_control(before.control, !before.turned_to_output))
            << "the control register while it runs, found as " << before.control;
    else
        EXPECT_EQ(control, before.control) << "the control register changed while it ran";
}

// Whether lptwatch on the driver's route has put the port's data lines in
// input mode by the end of the case: not where it failed to, nor where a
// signal ended it while it waited for another program's claim, which left
// the port in output mode.
bool turns_to_input_mode(Ending ending)
{
    return ending != Ending::input_mode_fails && signal_while_waiting(ending) == nullptr;
}

// How the run ended, and what every case leaves as it found it: the
// terminal's modes, the latch, the status register, the kernel's log of
// refusals; and the control register, as found on a raw route, and on the
// driver's as the claims and lptwatch left it: in input mode, unless the
// case turned it or lptwatch did not.
RunOutcome VmCases::finish(const VmCase& c, const Before& before)
{
    // Promptly, with the line still stalled.
    RunOutcome outcome = parse_outcome(machine->report("done", 30s));
    machine->terminal().hold(false);
    machine->wait_for_quiet_terminal(300ms, 30s);
    if (kernel_locked_down) {
        EXPECT_EQ(lockdown_log(*machine), before.lockdown_log)
            << "the kernel logged a lockdown refusal during the run";
    }
    EXPECT_EQ(outcome.exit_status, c.exit_status);
    EXPECT_TRUE(outcome.modes_unchanged) << "the terminal's modes differ after the run";
    EXPECT_EQ((outcome.modes_after.c_iflag & IGNBRK) != 0, c.ignores_breaks)
        << "IGNBRK after the run";
    EXPECT_EQ(int{machine->port(port_base + 1)}, before.status) << "the status register changed";
    const int control = machine->port(port_base + 2);
    if (c.route == Route::parport_device) {
        const bool input = !before.turned_to_output && turns_to_input_mode(c.ending);
        EXPECT_EQ(control, claimed_control(before.control, input))
            << "the control register after the run, found as " << before.control;
    } else {
        EXPECT_EQ(control, before.control) << "the control register changed";
    }
    EXPECT_EQ(latch(), c.values.back()) << "the latch after the run: lptwatch never writes it";
    return outcome;
}

// Each row is the whole line of one of the values, in the order they were
// set, from the first to the last.
void expect_lines_of_values_in_turn(const std::vector<std::string>& rows,
                                    const std::vector<std::uint8_t>& values)
{
    const auto positions = value_positions(rows, values);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(std::count(positions.begin(), positions.end(), std::nullopt), 0)
        << "a row is not a whole line of one of the port's values";
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()))
        << "a value came back after it changed";
    EXPECT_EQ(positions.front(), 0U) << "the first line is not the first value";
    EXPECT_EQ(positions.back(), values.size() - 1) << "the last line is not the last value";
}

// The rows of a run whose values show, each the whole line of one of them
// in the order they were set; where the case turned the port to output mode
// while it ran, after the lines of the released lines it showed until then.
void expect_lines_of_values(std::vector<std::string> rows, const std::vector<std::uint8_t>& values,
                            bool turned_to_output)
{
    if (turned_to_output) {
        const auto latch_shown = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
            return row != line_for(released_lines);
        });
        EXPECT_GT(latch_shown - rows.begin(), 0) << "the first line is not of the released lines";
        rows.erase(rows.begin(), latch_shown);
    }
    expect_lines_of_values_in_turn(rows, values);
}

// Rows, and each the whole line of `value`.
void expect_every_line_of(const std::vector<std::string>& rows, std::uint8_t value)
{
    ASSERT_FALSE(rows.empty());
    const auto stray = std::find_if(rows.begin(), rows.end(),
                                    [&](const std::string& row) { return row != line_for(value); });
    EXPECT_EQ(stray == rows.end() ? "" : *stray, "")
        << "a row that is not the line of " << int{value} << ", of " << rows.size() << " rows";
}

// A key ends it and stays waiting for the next reader: typed while it runs,
// after a stall, or before it starts.
void VmCases::play_ended_by_key(const VmCase& c)
{
    Before before = prepare(c);
    const bool typed_ahead = c.ending == Ending::key_at_start;
    if (typed_ahead) {
        machine->terminal().type(std::string(1, c.key));
        // The terminal's echo shows that the key is in the guest's input queue.
        machine->wait_until([&] { return screen().row_text(0) == std::string(1, c.key); }, 10s,
                            "the echo of the key typed ahead");
    }
    run(c);
    if (!typed_ahead) {
        watch_while_running(c, before);
        machine->terminal().type(std::string(1, c.key));
    }
    const RunOutcome outcome = finish(c, before);
    EXPECT_EQ(outcome.left_waiting, hex(c.key)) << "what the next reader got";
    if (typed_ahead)
        EXPECT_EQ(screen().history(), std::vector<std::string>{c.key + line_for(c.values.front())});
    else if (c.every_line_shows.has_value())
        expect_every_line_of(screen().history(), *c.every_line_shows);
    else
        expect_lines_of_values(screen().history(), c.values, before.turned_to_output);
    EXPECT_EQ(screen().cursor_column(), 0) << "the cursor is not at the start of a fresh row";
    EXPECT_EQ(outcome.error_output, "");
}

// The break condition ends it, with ^C under whole lines, and throws away a
// key that came with it.
void VmCases::play_ended_by_break(const VmCase& c)
{
    Before before = prepare(c);
    run(c);
    watch_while_running(c, before);
    if (c.ending == Ending::break_with_key_behind)
        machine->terminal().type(std::string(1, c.key), true);
    else
        machine->terminal().send_break();
    const RunOutcome outcome = finish(c, before);
    EXPECT_EQ(outcome.left_waiting, "") << "what the next reader got";
    const std::vector<std::string> rows = screen().history();
    ASSERT_GE(rows.size(), 2U);
    EXPECT_EQ(rows.back(), "^C");
    const auto positions = value_positions({rows.begin(), rows.end() - 1}, c.values);
    EXPECT_EQ(std::count(positions.begin(), positions.end(), std::nullopt), 0)
        << "a row before ^C is not a whole line of the port's value";
    EXPECT_EQ(screen().cursor_column(), 0) << "the cursor is not at the start of a fresh row";
    EXPECT_EQ(outcome.error_output, "");
}

// SIGTERM once the host has stopped reading the terminal and the line's
// output has backed up into the guest's output queue.
void VmCases::play_terminated_while_stalled(const VmCase& c)
{
    Before before = prepare(c);
    run(c);
    watch_while_running(c, before);
    machine->terminal().hold(true);
    await_stalled_line(*machine);
    machine->ask("signal TERM");
    machine->report("signalled", 10s);
    const RunOutcome outcome = finish(c, before);
    EXPECT_EQ(outcome.left_waiting, "") << "what the next reader got";
    // The screen ends wherever the stall cut the output short. The word is
    // the agent's shell's, for a job that SIGTERM ended: lptwatch itself has
    // nothing to say.
    EXPECT_EQ(outcome.error_output, "Terminated");
}

// Another program holds the port as lptwatch starts: it says that it waits,
// and writes nothing on the terminal until the port is released, when a key
// ends it; or a signal ends the wait.
void VmCases::play_waiting_for_held_port(const VmCase& c)
{
    Before before = prepare(c);
    const char* const waiting_signal = signal_while_waiting(c.ending);
    // Long enough for the waiting line and a quiet terminal to be seen, and
    // past the signal.
    machine->ask(waiting_signal != nullptr ? "hold 30" : "hold 4");
    ASSERT_EQ(machine->report("held", 10s), "held") << "another program claims the port";
    run(c);
    machine->ask("waiting");
    const std::string said = machine->report("waiting", 20s);
    const std::string waiting_line = c.error_output.line;
    EXPECT_EQ(said.substr(0, said.find_last_not_of(' ') + 1), waiting_line);
    // Still waiting: nothing on the terminal yet.
    machine->wait_for_quiet_terminal(500ms, 10s);
    EXPECT_TRUE(screen().history().empty())
        << "a line before the port was free: " << screen().history().front();
    if (waiting_signal == nullptr) {
        watch_while_running(c, before);
        machine->terminal().type(std::string(1, c.key));
        const RunOutcome outcome = finish(c, before);
        EXPECT_EQ(outcome.left_waiting, hex(c.key)) << "what the next reader got";
        expect_lines_of_values(screen().history(), c.values, before.turned_to_output);
        EXPECT_EQ(screen().cursor_column(), 0) << "the cursor is not at the start of a fresh row";
        EXPECT_EQ(outcome.error_output, waiting_line);
        return;
    }
    machine->ask(std::string("signal ") + waiting_signal);
    machine->report("signalled", 10s);
    const RunOutcome outcome = finish(c, before);
    EXPECT_EQ(outcome.left_waiting, "") << "what the next reader got";
    EXPECT_TRUE(screen().history().empty())
        << "the terminal was written on: " << screen().history().front();
    // The shell may add its own note of the signal ("Terminated").
    EXPECT_TRUE(outcome.error_output.starts_with(waiting_line)) << "the waiting line first";
    EXPECT_EQ(outcome.error_output.find("lptwatch", 1), std::string::npos)
        << "only the waiting line from lptwatch: " << outcome.error_output;
}

// lptwatch may not read the port, or its reads fail: one line on standard
// error, nothing on the terminal.
void VmCases::play_refused(const VmCase& c)
{
    const Before before = prepare(c);
    run(c);
    const RunOutcome outcome = finish(c, before);
    EXPECT_EQ(outcome.left_waiting, "") << "what the next reader got";
    EXPECT_TRUE(screen().history().empty())
        << "the terminal was written on: " << screen().history().front();
    EXPECT_EQ(screen().cursor_row() + screen().cursor_column(), 0);
    const std::string& said = outcome.error_output;
    if (c.error_output.line != nullptr) {
        EXPECT_EQ(said, c.error_output.line);
    } else {
        const std::string reasons =
            std::string("lptwatch: cannot read I/O port 0x378 (") + c.error_output.reasons + "): ";
        EXPECT_TRUE(said.starts_with(reasons)) << "each route's error: " << said;
        EXPECT_NE(said.find(c.error_output.cause, reasons.size()), std::string::npos)
            << "the cause, '" << c.error_output.cause << "': " << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << "one line: " << said;
    }
    // The line as the machine printed it, for the record.
    (void)std::printf("refused on the test machine: %s\n", said.c_str());
}

void VmCases::play_on_machine(const VmCase& c)
{
    switch (c.ending) {
    case Ending::key:
    case Ending::key_at_start:
    case Ending::key_after_stall: play_ended_by_key(c); return;
    case Ending::break_key:
    case Ending::break_with_key_behind: play_ended_by_break(c); return;
    case Ending::terminated_while_stalled: play_terminated_while_stalled(c); return;
    case Ending::key_after_holder:
    case Ending::term_while_waiting:
    case Ending::interrupt_while_waiting: play_waiting_for_held_port(c); return;
    case Ending::refused:
    case Ending::port_read_fails:
    case Ending::input_mode_fails: play_refused(c); return;
    }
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
        boot_with([] { return boot({.kernel_options = "lockdown=integrity"}); });
    }
};

TEST_P(LockedDownVmCases, Plays)
{
    play(GetParam());
}

INSTANTIATE_TEST_SUITE_P(OnALockedDownMachine, LockedDownVmCases,
                         testing::ValuesIn(locked_down_cases()), CaseName());

// A boot of its own too, with the parallel port at another base.
class PortElsewhereVmCases : public VmCases {
public:
    static void SetUpTestSuite()
    {
        boot_with([] { return boot({.settings = {"device.parallel.iobase=0x278"}}, 0x278); });
    }
};

TEST_P(PortElsewhereVmCases, Plays)
{
    play(GetParam());
}

INSTANTIATE_TEST_SUITE_P(OnAMachineWithThePortElsewhere, PortElsewhereVmCases,
                         testing::ValuesIn(port_elsewhere_cases()), CaseName());

// And one with a second port, at 0x278 (machine/second-port.cfg), which the
// driver makes parport0: the one lptwatch reads is parport1.
class TwoPortsVmCases : public VmCases {
public:
    static void SetUpTestSuite()
    {
        boot_with([] { return boot({.descriptions = {"second-port.cfg"}}); });
    }
};

TEST_P(TwoPortsVmCases, Plays)
{
    play(GetParam());
}

INSTANTIATE_TEST_SUITE_P(OnAMachineWithTwoPorts, TwoPortsVmCases,
                         testing::ValuesIn(two_ports_cases()), CaseName());

}  // namespace
