// The cause a refused port is put down to, for every combination that tells
// the causes apart, and what the line then says: why each route was
// refused, and the advice that fits.
#include <cerrno>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "behaviours/behaviours.hpp"
#include "kernel_lockdown.hpp"
#include "port_refusal.hpp"

namespace {

using port_refusal::Cause;
using port_refusal::Driver;
using port_refusal::DriverAttempt;
using port_refusal::DriverPort;
using port_refusal::Facts;

constexpr const char* no_lockdown = "[none] integrity confidentiality\n";
constexpr const char* integrity = "none [integrity] confidentiality\n";
constexpr const char* confidentiality = "none integrity [confidentiality]\n";

// How far the driver's route got: its outcome, errno and device.
struct Attempt {
    Driver outcome;
    int error;
    const char* device;
};
constexpr Attempt not_loaded = {Driver::not_loaded, 0, ""};
constexpr Attempt elsewhere = {Driver::no_port_at_base, 0, ""};  // with ports_elsewhere()
constexpr Attempt no_node = {Driver::no_device_node, ENOENT, "/dev/parport0"};
constexpr Attempt denied = {Driver::open_refused, EACCES, "/dev/parport0"};
constexpr Attempt busy_claim = {Driver::claim_refused, ENXIO, "/dev/parport1"};
constexpr Attempt no_input_mode = {Driver::input_mode_refused, EIO, "/dev/parport0"};

// The process: root or not, CAP_SYS_RAWIO effective, CAP_SYS_RAWIO permitted.
struct Process {
    bool root;
    bool effective;
    bool permitted;
};
constexpr Process user = {false, false, false};
constexpr Process root = {true, true, true};
constexpr Process root_withheld = {true, false, false};
constexpr Process user_with_capability = {false, true, true};
constexpr Process user_permitted_only = {false, false, true};

// The device's group, and whether the process is in it.
struct Group {
    const char* name;
    bool member;
};
constexpr Group no_group = {"", false};
constexpr Group outside_lp = {"lp", false};
constexpr Group inside_lp = {"lp", true};

// The driver's ports, where it has none at 0x378: the board's second address,
// and a card's.
const std::vector<DriverPort>& ports_elsewhere()
{
    static const std::vector<DriverPort> ports = {{"parport0", 0x278}, {"parport1", 0xD010}};
    return ports;
}

Facts facts(int ioperm_error, int dev_port_error, const char* lockdown, Process process,
            Attempt attempt, Group group = no_group, std::vector<DriverPort> ports_elsewhere = {})
{
    const DriverAttempt driver = {attempt.outcome, attempt.error, attempt.device,
                                  std::move(ports_elsewhere)};
    return {ioperm_error,      dev_port_error, lockdown,   process.root, process.effective,
            process.permitted, driver,         group.name, group.member};
}

struct RefusalCase {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    Facts facts;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    Cause cause;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::vector<std::string> says;  // in the remedy
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::vector<std::string> never_says;
};

std::vector<std::string> root_advice()
{
    return {"as root,", "setcap"};
}

// Where the only ports stand elsewhere, every way to a privilege or to a
// route, the boot without lockdown included, would read an empty address.
std::vector<std::string> privilege_or_route_advice()
{
    return {"root",     "setcap", "CAP_SYS_RAWIO", "join",         "usermod",           "group",
            "modprobe", "policy", "Secure Boot",   "boot without", "kernel_lockdown(7)"};
}

// What is said instead: the address that lptwatch reads, and how a port gets there.
std::vector<std::string> move_the_port_advice()
{
    return {"lptwatch reads 0x378 alone", "a port must be set to that address", "BIOS setup",
            "a card's by its own setting where the card offers 0x378"};
}

// Built at its first use rather than before main, where a throw could not be caught.
const std::vector<RefusalCase>& refusal_cases()
{
    static const std::vector<RefusalCase> all = {
        {"a user outside the device's group",
         facts(EPERM, EACCES, no_lockdown, user, denied, outside_lp),
         Cause::not_in_device_group,
         {"join the group lp", "/dev/parport0", "usermod -aG lp USER", "log in again",
          "kernel lockdown"},
         root_advice()},
        {"a user outside the device's group, locked down",
         facts(0, 0, integrity, user, denied, outside_lp),
         Cause::not_in_device_group,
         {"join the group lp", "usermod -aG lp USER"},
         root_advice()},
        {"a user outside the device's group, even with the capability",
         facts(EPERM, EPERM, no_lockdown, user_with_capability, denied, outside_lp),
         Cause::not_in_device_group,
         {"join the group lp"},
         root_advice()},
        {"a member of the device's group still refused",
         facts(EPERM, EACCES, no_lockdown, user, denied, inside_lp),
         Cause::unprivileged,
         {"run lptwatch as root", "'setcap cap_sys_rawio+ep'"},
         {"join", "modprobe"}},
        {"a device only root may open",
         facts(EPERM, EACCES, no_lockdown, user, denied),
         Cause::unprivileged,
         {"run lptwatch as root"},
         {"join"}},
        {"the port without its device node",
         facts(EPERM, EACCES, no_lockdown, user, no_node),
         Cause::no_device_node,
         {"/dev/parport0 is missing", "load ppdev", "modprobe ppdev"},
         root_advice()},
        {"the port without its device node, locked down",
         facts(0, 0, integrity, root, no_node),
         Cause::no_device_node,
         {"modprobe ppdev"},
         root_advice()},
        {"lockdown without the driver, as root",
         facts(0, 0, integrity, root, not_loaded),
         Cause::driver_not_loaded,
         {"locked down", "root included", "not its parallel-port driver",
          "modprobe -a parport_pc ppdev", "join the group"},
         root_advice()},
        {"lockdown confidentiality without the driver, as a user",
         facts(0, 0, confidentiality, user, not_loaded),
         Cause::driver_not_loaded,
         {"locked down", "modprobe -a parport_pc ppdev"},
         root_advice()},
        {"a kernel without raw routes and without the driver",
         facts(ENOSYS, ENOENT, no_lockdown, root, not_loaded),
         Cause::driver_not_loaded,
         {"neither the ioperm call nor /dev/port", "modprobe -a parport_pc ppdev"},
         root_advice()},
        {"lockdown, a device only root may open",
         facts(0, 0, integrity, user, denied),
         Cause::device_refused_locked_down,
         {"locked down", "not its parallel-port driver", "/dev/parport0 refuses this user",
          "run lptwatch as root", "a group that may read and write it", "join that group"},
         {"setcap", "kernel_lockdown(7)", "modprobe"}},
        {"lockdown, a member of the device's group still refused",
         facts(0, 0, integrity, user, denied, inside_lp),
         Cause::device_refused_locked_down,
         {"run lptwatch as root"},
         {"setcap", "kernel_lockdown(7)"}},
        {"lockdown, the claim refused, as root",
         facts(0, 0, integrity, root, busy_claim),
         Cause::locked_down,
         {"locked down", "every user, root included", "Secure Boot", "kernel_lockdown(7)"},
         {"as root,", "setcap", "modprobe"}},
        {"lockdown, the claim refused",
         facts(0, 0, integrity, user, busy_claim),
         Cause::locked_down,
         {"kernel_lockdown(7)"},
         root_advice()},
        {"lockdown, the port's input mode refused, a member of the device's group",
         facts(0, 0, integrity, user, no_input_mode, inside_lp),
         Cause::locked_down,
         {"kernel_lockdown(7)"},
         {"as root,", "setcap", "join"}},
        {"a kernel without raw routes, the claim refused",
         facts(ENOSYS, ENOENT, "", root, busy_claim),
         Cause::no_port_access,
         {"no raw port access at all", "ioperm", "/dev/port"},
         {"as root,", "setcap", "modprobe"}},
        {"root with the capability, refused by a policy",
         facts(EPERM, EPERM, no_lockdown, root, busy_claim),
         Cause::capability_refused,
         {"holds CAP_SYS_RAWIO", "security policy", "seccomp"},
         {"as root,", "setcap", "modprobe"}},
        {"a user with the file capability under a policy, no driver",
         facts(ENOSYS, EACCES, "", user_with_capability, not_loaded),
         Cause::capability_refused,
         {"security policy", "modprobe -a parport_pc ppdev", "needs no capability"},
         root_advice()},
        {"a file capability permitted but not effective",
         facts(EPERM, EACCES, no_lockdown, user_permitted_only, not_loaded),
         Cause::capability_not_effective,
         {"permitted set but not in its effective one", "'setcap cap_sys_rawio+ep'"},
         {"as root,", "security policy"}},
        {"root without the capability, no driver",
         facts(EPERM, EPERM, no_lockdown, root_withheld, not_loaded),
         Cause::root_without_capability,
         {"root but without CAP_SYS_RAWIO", "container", "bounding set",
          "modprobe -a parport_pc ppdev"},
         root_advice()},
        {"root without the capability, no securityfs",
         facts(EPERM, EPERM, "", root_withheld, busy_claim),
         Cause::root_without_capability,
         {"bounding set"},
         {"as root,", "setcap", "modprobe"}},
        {"a normal user, no driver",
         facts(EPERM, EACCES, no_lockdown, user, not_loaded),
         Cause::unprivileged,
         {"modprobe -a parport_pc ppdev", "join the group", "run lptwatch as root",
          "'setcap cap_sys_rawio+ep'"},
         {}},
        {"a normal user, the claim refused",
         facts(EPERM, EACCES, "", user, busy_claim),
         Cause::unprivileged,
         {"run lptwatch as root", "'setcap cap_sys_rawio+ep'"},
         {"modprobe", "join"}},
        {"a member of the device's group, the port's input mode refused",
         facts(EPERM, EACCES, no_lockdown, user, no_input_mode, inside_lp),
         Cause::unprivileged,
         {"run lptwatch as root", "'setcap cap_sys_rawio+ep'"},
         {"modprobe", "join"}},
        {"a normal user on a kernel without ioperm",
         facts(ENOSYS, EACCES, no_lockdown, user, denied),
         Cause::unprivileged,
         {"run lptwatch as root"},
         {}},
        {"a normal user on a kernel without /dev/port",
         facts(EPERM, ENOENT, no_lockdown, user, denied),
         Cause::unprivileged,
         {"run lptwatch as root"},
         {}},
        // The driver's ports all stand elsewhere: whoever runs it, locked down or not.
        {"the ports elsewhere, a member of the group",
         facts(EPERM, EACCES, no_lockdown, user, elsewhere, inside_lp, ports_elsewhere()),
         Cause::port_elsewhere, move_the_port_advice(), privilege_or_route_advice()},
        {"the ports elsewhere, a user outside the group",
         facts(EPERM, EACCES, no_lockdown, user, elsewhere, outside_lp, ports_elsewhere()),
         Cause::port_elsewhere, move_the_port_advice(), privilege_or_route_advice()},
        {"the ports elsewhere, root refused by a policy",
         facts(EPERM, EPERM, no_lockdown, root, elsewhere, no_group, ports_elsewhere()),
         Cause::port_elsewhere, move_the_port_advice(), privilege_or_route_advice()},
        {"the ports elsewhere, locked down, a member of the group",
         facts(0, 0, integrity, user, elsewhere, inside_lp, ports_elsewhere()),
         Cause::port_elsewhere, move_the_port_advice(), privilege_or_route_advice()},
        {"the ports elsewhere, locked down, a user outside the group",
         facts(0, 0, confidentiality, user, elsewhere, outside_lp, ports_elsewhere()),
         Cause::port_elsewhere, move_the_port_advice(), privilege_or_route_advice()},
        {"the ports elsewhere, locked down, as root",
         facts(0, 0, integrity, root, elsewhere, no_group, ports_elsewhere()),
         Cause::port_elsewhere, move_the_port_advice(), privilege_or_route_advice()},
        {"the ports elsewhere, a kernel without raw routes",
         facts(ENOSYS, ENOENT, "", root, elsewhere, no_group, ports_elsewhere()),
         Cause::port_elsewhere, move_the_port_advice(), privilege_or_route_advice()},
    };
    return all;
}

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, PutsItDownToTheCauseThatHoldsAndAdvisesWhatHelps)
{
    const RefusalCase& c = GetParam();
    EXPECT_EQ(port_refusal::cause_of(c.facts), c.cause);
    const std::string remedy = port_refusal::remedy(c.facts, 0x378);
    for (const std::string& part : c.says)
        EXPECT_NE(remedy.find(part), std::string::npos) << part << " missing from: " << remedy;
    for (const std::string& part : c.never_says)
        EXPECT_EQ(remedy.find(part), std::string::npos) << part << " is wrong in: " << remedy;
    EXPECT_EQ(remedy.find('\n'), std::string::npos) << "one line: " << remedy;
}

INSTANTIATE_TEST_SUITE_P(Linux, Refusal, testing::ValuesIn(refusal_cases()),
                         [](const testing::TestParamInfo<RefusalCase>& parameter) {
                             return behaviours::test_name(parameter.param.name);
                         });

// The whole advice of every cause, in each form its wording takes, written
// out word for word: a rewording is seen here first.
struct AdviceCase {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    Facts facts;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    Cause cause;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::string advice;
};

void PrintTo(const AdviceCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::vector<AdviceCase>& advice_cases()
{
    // The sentences that more than one cause's advice holds.
    const std::string locked_down =
        "the kernel is locked down, which refuses ioperm and /dev/port to every user, root "
        "included";
    const std::string or_the_drivers_route =
        "; or load the kernel's parallel-port driver (as root: modprobe -a parport_pc ppdev), "
        "whose route needs no capability";
    const std::string root_or_setcap =
        "run lptwatch as root, or grant the binary the capability with 'setcap "
        "cap_sys_rawio+ep'";
    const std::string policy =
        "it holds CAP_SYS_RAWIO and is still refused, so a security policy such as seccomp "
        "refuses the call; that policy must allow it";
    const std::string not_effective =
        "CAP_SYS_RAWIO is in its permitted set but not in its effective one, as a file "
        "capability without its e flag leaves it: grant it with 'setcap cap_sys_rawio+ep'";
    const std::string withheld =
        "it runs as root but without CAP_SYS_RAWIO, which a container or the capability "
        "bounding set withholds; run it where root keeps that capability";
    static const std::vector<AdviceCase> all = {
        {"the ports elsewhere",
         facts(EPERM, EACCES, no_lockdown, user, elsewhere, inside_lp, ports_elsewhere()),
         Cause::port_elsewhere,
         "lptwatch reads 0x378 alone, so a port must be set to that address: the main board's "
         "in the BIOS setup, or a card's by its own setting where the card offers 0x378"},
        {"a user outside the device's group",
         facts(EPERM, EACCES, no_lockdown, user, denied, outside_lp), Cause::not_in_device_group,
         "join the group lp, which may read and write /dev/parport0 (as root: usermod -aG lp "
         "USER, then log in again); it needs no other privilege and works under kernel "
         "lockdown"},
        {"the port without its device node", facts(EPERM, EACCES, no_lockdown, user, no_node),
         Cause::no_device_node,
         "the kernel's parallel-port driver has the port, but /dev/parport0 is missing: load "
         "ppdev, as root: modprobe ppdev"},
        {"lockdown without the driver", facts(0, 0, integrity, root, not_loaded),
         Cause::driver_not_loaded,
         locked_down + ", but not its parallel-port driver: load the driver, as root: modprobe -a "
                       "parport_pc ppdev, and join the group that owns /dev/parportN"},
        {"a kernel without raw routes and without the driver",
         facts(ENOSYS, ENOENT, no_lockdown, root, not_loaded), Cause::driver_not_loaded,
         "this kernel has neither the ioperm call nor /dev/port, but its parallel-port driver "
         "may reach the port: load the driver, as root: modprobe -a parport_pc ppdev, and join "
         "the group that owns /dev/parportN"},
        {"lockdown, a device only root may open", facts(0, 0, integrity, user, denied),
         Cause::device_refused_locked_down,
         locked_down +
             ", but not its parallel-port driver, and /dev/parport0 refuses this user: run "
             "lptwatch as root, or give /dev/parport0 a group that may read and write it "
             "(Debian's udev rules give it group lp, mode 0660) and join that group"},
        {"lockdown, the claim refused", facts(0, 0, integrity, root, busy_claim),
         Cause::locked_down,
         locked_down +
             "; lockdown follows Secure Boot (or lockdown= on the kernel command line) and only "
             "a boot without it lifts it (see kernel_lockdown(7))"},
        {"a kernel without raw routes, the claim refused",
         facts(ENOSYS, ENOENT, "", root, busy_claim), Cause::no_port_access,
         "this kernel offers no raw port access at all, to root or anyone: it has neither the "
         "ioperm call nor /dev/port"},
        {"refused by a policy, the claim refused",
         facts(EPERM, EPERM, no_lockdown, root, busy_claim), Cause::capability_refused, policy},
        {"refused by a policy, no driver",
         facts(ENOSYS, EACCES, "", user_with_capability, not_loaded), Cause::capability_refused,
         policy + or_the_drivers_route},
        {"permitted but not effective, the claim refused",
         facts(EPERM, EACCES, no_lockdown, user_permitted_only, busy_claim),
         Cause::capability_not_effective, not_effective},
        {"permitted but not effective, no driver",
         facts(EPERM, EACCES, no_lockdown, user_permitted_only, not_loaded),
         Cause::capability_not_effective, not_effective + or_the_drivers_route},
        {"root without the capability, the claim refused",
         facts(EPERM, EPERM, "", root_withheld, busy_claim), Cause::root_without_capability,
         withheld},
        {"root without the capability, no driver",
         facts(EPERM, EPERM, no_lockdown, root_withheld, not_loaded),
         Cause::root_without_capability, withheld + or_the_drivers_route},
        {"a normal user, the claim refused", facts(EPERM, EACCES, "", user, busy_claim),
         Cause::unprivileged, root_or_setcap},
        {"a normal user, no driver", facts(EPERM, EACCES, no_lockdown, user, not_loaded),
         Cause::unprivileged,
         "load the kernel's parallel-port driver (as root: modprobe -a parport_pc ppdev) and "
         "join the group that owns /dev/parportN; or " +
             root_or_setcap},
    };
    return all;
}

class RefusalAdvice : public testing::TestWithParam<AdviceCase> {};

TEST_P(RefusalAdvice, IsTheWholeAdviceOfItsCauseWordForWord)
{
    const AdviceCase& c = GetParam();
    ASSERT_EQ(port_refusal::cause_of(c.facts), c.cause) << "the advice of another cause";
    EXPECT_EQ(port_refusal::remedy(c.facts, 0x378), c.advice);
}

INSTANTIATE_TEST_SUITE_P(Linux, RefusalAdvice, testing::ValuesIn(advice_cases()),
                         [](const testing::TestParamInfo<AdviceCase>& parameter) {
                             return behaviours::test_name(parameter.param.name);
                         });

// Every route's own reason, in the order they were tried.
TEST(RefusalReasons, NameEachRouteAndWhyItFailed)
{
    struct ReasonCase {
        Facts facts;
        std::string reasons;
    };
    const std::vector<ReasonCase> reason_cases = {
        {facts(EPERM, EACCES, no_lockdown, user, denied, outside_lp),
         "ioperm: Operation not permitted; /dev/port: Permission denied; /dev/parport0: "
         "Permission denied"},
        {facts(0, 0, integrity, user, not_loaded),
         "ioperm and /dev/port: not tried, the kernel is locked down; parallel-port driver: "
         "not loaded"},
        {facts(EPERM, EACCES, "", user, elsewhere),
         "ioperm: Operation not permitted; /dev/port: Permission denied; parallel-port "
         "driver: no port at 0x378"},
        {facts(EPERM, EACCES, "", user, elsewhere, no_group, ports_elsewhere()),
         "ioperm: Operation not permitted; /dev/port: Permission denied; parallel-port "
         "driver: no port at 0x378, only parport0 at 0x278, parport1 at 0xD010"},
        {facts(ENOSYS, ENOENT, "", root, no_node),
         "ioperm: Function not implemented; /dev/port: No such file or directory; "
         "/dev/parport0: No such file or directory"},
        {facts(EPERM, EPERM, no_lockdown, root, busy_claim),
         "ioperm: Operation not permitted; /dev/port: Operation not permitted; /dev/parport1: "
         "claim refused: No such device or address"},
        {facts(EPERM, EACCES, no_lockdown, user, no_input_mode, inside_lp),
         "ioperm: Operation not permitted; /dev/port: Permission denied; /dev/parport0: input "
         "mode refused: Input/output error"},
    };
    for (const ReasonCase& c : reason_cases)
        EXPECT_EQ(port_refusal::reasons(c.facts, 0x378), c.reasons);
}

// The whole line, with an address that has letters among its digits: every
// address in it written one way, 0x and capitals, and the ports in the order
// of their numbers, not of their names as strings.
TEST(RefusalLine, WritesEveryAddressOneWayAndThePortsInTheirNumbersOrder)
{
    const Facts ports_out_of_order =
        facts(EPERM, EACCES, no_lockdown, user, elsewhere, no_group,
              {{"parport10", 0xD010}, {"parport2", 0x278}, {"parport1", 0xBC00}});
    EXPECT_EQ(port_refusal::line(ports_out_of_order, 0x3BC),
              "cannot read I/O port 0x3BC (ioperm: Operation not permitted; /dev/port: "
              "Permission denied; parallel-port driver: no port at 0x3BC, only parport1 at "
              "0xBC00, parport2 at 0x278, parport10 at 0xD010): lptwatch reads 0x3BC alone, so "
              "a port must be set to that address: the main board's in the BIOS setup, or a "
              "card's by its own setting where the card offers 0x3BC");
}

TEST(KernelLockdown, IsInForceWhereTheFileMarksAModeOtherThanNone)
{
    EXPECT_TRUE(kernel_lockdown::in_force(integrity));
    EXPECT_TRUE(kernel_lockdown::in_force(confidentiality));
    EXPECT_FALSE(kernel_lockdown::in_force(no_lockdown));
    EXPECT_FALSE(kernel_lockdown::in_force(""));
}

}  // namespace
