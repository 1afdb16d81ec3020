#include "port_refusal.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "kernel_lockdown.hpp"

namespace port_refusal {

namespace {

constexpr const char* load_driver = "modprobe -a parport_pc ppdev";
constexpr const char* locked_down_sentence =
    "the kernel is locked down, which refuses ioperm and /dev/port to every user, root included";

bool raw_routes_missing(const Facts& facts)
{
    return facts.ioperm_error == ENOSYS && facts.dev_port_error == ENOENT;
}

// Every address in the line the same way: "0x378", "0xD010".
std::string hexadecimal(unsigned long address)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "0x%03lX", address);
    return text;
}

// The N of "parportN"; a name without one after all the others.
unsigned long port_number(const std::string& name)
{
    constexpr std::string_view prefix = "parport";
    unsigned long number = std::numeric_limits<unsigned long>::max();
    if (name.starts_with(prefix))
        (void)std::from_chars(name.data() + prefix.size(), name.data() + name.size(), number);
    return number;
}

// "parport0 at 0x278, parport1 at 0xD010", parport2 before parport10.
std::string listed(std::vector<DriverPort> ports)
{
    std::ranges::stable_sort(ports, {},
                             [](const DriverPort& port) { return port_number(port.name); });
    std::string list;
    for (const DriverPort& port : ports)
        list += (list.empty() ? "" : ", ") + port.name + " at " + hexadecimal(port.base);
    return list;
}

std::string driver_reason(const Facts& facts, std::uint16_t port_address)
{
    const DriverAttempt& driver = facts.driver;
    switch (driver.outcome) {
    case Driver::not_loaded: return "parallel-port driver: not loaded";
    case Driver::no_port_at_base: {
        std::string reason = "parallel-port driver: no port at " + hexadecimal(port_address);
        if (!driver.ports_elsewhere.empty())
            reason += ", only " + listed(driver.ports_elsewhere);
        return reason;
    }
    case Driver::no_device_node:
    case Driver::open_refused: return driver.device + ": " + std::strerror(driver.error);
    case Driver::claim_refused:
        return driver.device + ": claim refused: " + std::strerror(driver.error);
    case Driver::input_mode_refused:
        return driver.device + ": input mode refused: " + std::strerror(driver.error);
    }
    return "";
}

// Where the driver is not loaded, its route would still need no capability.
std::string driver_hint(const Facts& facts)
{
    if (facts.driver.outcome != Driver::not_loaded)
        return "";
    return std::string("; or load the kernel's parallel-port driver (as root: ") + load_driver +
           "), whose route needs no capability";
}

}  // namespace

Cause cause_of(const Facts& facts)
{
    // The program reads its one address and no other: no privilege, no route
    // and no boot option would bring it a port that stands elsewhere.
    if (facts.driver.outcome == Driver::no_port_at_base)
        return Cause::port_elsewhere;
    // The driver's route first: where it would help, it asks the least.
    if (facts.driver.outcome == Driver::open_refused && facts.driver.error == EACCES &&
        !facts.device_group.empty() && !facts.in_device_group)
        return Cause::not_in_device_group;
    if (facts.driver.outcome == Driver::no_device_node)
        return Cause::no_device_node;
    const bool locked_down = kernel_lockdown::in_force(facts.lockdown);
    if ((locked_down || raw_routes_missing(facts)) && facts.driver.outcome == Driver::not_loaded)
        return Cause::driver_not_loaded;
    // The driver's route is the one lockdown leaves, and the device itself refused.
    if (locked_down && facts.driver.outcome == Driver::open_refused &&
        facts.driver.error == EACCES && !facts.root)
        return Cause::device_refused_locked_down;
    if (locked_down)
        return Cause::locked_down;
    // Where neither raw route exists, no privilege and no boot option brings one.
    if (raw_routes_missing(facts))
        return Cause::no_port_access;
    if (facts.raw_io_capability)
        return Cause::capability_refused;
    if (facts.raw_io_permitted)
        return Cause::capability_not_effective;
    if (facts.root)
        return Cause::root_without_capability;
    return Cause::unprivileged;
}

std::string reasons(const Facts& facts, std::uint16_t port_address)
{
    std::string raw;
    if (kernel_lockdown::in_force(facts.lockdown))
        raw = "ioperm and /dev/port: not tried, the kernel is locked down";
    else
        raw = std::string("ioperm: ") + std::strerror(facts.ioperm_error) +
              "; /dev/port: " + std::strerror(facts.dev_port_error);
    return raw + "; " + driver_reason(facts, port_address);
}

// The advice for the cause, the least privilege that helps first.
std::string remedy(const Facts& facts, std::uint16_t port_address)
{
    switch (cause_of(facts)) {
    case Cause::port_elsewhere: {
        const std::string address = hexadecimal(port_address);
        return "lptwatch reads " + address +
               " alone, so a port must be set to that address: the main board's in the BIOS "
               "setup, or a card's by its own setting where the card offers " +
               address;
    }
    case Cause::not_in_device_group:
        return "join the group " + facts.device_group + ", which may read and write " +
               facts.driver.device + " (as root: usermod -aG " + facts.device_group +
               " USER, then log in again); it needs no other privilege and works under "
               "kernel lockdown";
    case Cause::no_device_node:
        return "the kernel's parallel-port driver has the port, but " + facts.driver.device +
               " is missing: load ppdev, as root: modprobe ppdev";
    case Cause::driver_not_loaded:
        return (kernel_lockdown::in_force(facts.lockdown)
                    ? std::string(locked_down_sentence) + ", but not its parallel-port driver"
                    : std::string("this kernel has neither the ioperm call nor /dev/port, but "
                                  "its parallel-port driver may reach the port")) +
               ": load the driver, as root: " + load_driver +
               ", and join the group that owns /dev/parportN";
    case Cause::device_refused_locked_down:
        return std::string(locked_down_sentence) + ", but not its parallel-port driver, and " +
               facts.driver.device + " refuses this user: run lptwatch as root, or give " +
               facts.driver.device +
               " a group that may read and write it (Debian's udev rules give it group lp, "
               "mode 0660) and join that group";
    case Cause::locked_down:
        return std::string(locked_down_sentence) +
               "; lockdown follows Secure Boot (or lockdown= on the kernel "
               "command line) and only a boot without it lifts it (see kernel_lockdown(7))";
    case Cause::no_port_access:
        return "this kernel offers no raw port access at all, to root or anyone: it has "
               "neither the ioperm call nor /dev/port";
    case Cause::capability_refused:
        return "it holds CAP_SYS_RAWIO and is still refused, so a security policy such as "
               "seccomp refuses the call; that policy must allow it" +
               driver_hint(facts);
    case Cause::capability_not_effective:
        return "CAP_SYS_RAWIO is in its permitted set but not in its effective one, as a file "
               "capability without its e flag leaves it: grant it with "
               "'setcap cap_sys_rawio+ep'" +
               driver_hint(facts);
    case Cause::root_without_capability:
        return "it runs as root but without CAP_SYS_RAWIO, which a container or the "
               "capability bounding set withholds; run it where root keeps that capability" +
               driver_hint(facts);
    case Cause::unprivileged: break;
    }
    std::string raw_remedy = "run lptwatch as root, or grant the binary the capability with "
                             "'setcap cap_sys_rawio+ep'";
    if (facts.driver.outcome != Driver::not_loaded)
        return raw_remedy;
    return std::string("load the kernel's parallel-port driver (as root: ") + load_driver +
           ") and join the group that owns /dev/parportN; or " + raw_remedy;
}

std::string line(const Facts& facts, std::uint16_t port_address)
{
    return "cannot read I/O port " + hexadecimal(port_address) + " (" +
           reasons(facts, port_address) + "): " + remedy(facts, port_address);
}

}  // namespace port_refusal
