// Why the kernel refused the port, decided from what the process can see of
// itself and of the kernel, and the advice that fits: the least privilege
// that would help first, "run as root" only where root would help, and no
// privilege at all where the port stands at another address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace port_refusal {

// How far the route through the kernel's parallel-port driver got.
enum class Driver {
    not_loaded,          // no port driver has registered a port at all
    no_port_at_base,     // the driver has ports, none of them at the address
    no_device_node,      // the port is there, its /dev/parportN is not (ppdev not loaded)
    open_refused,        // opening /dev/parportN failed
    claim_refused,       // claiming the port through it failed
    input_mode_refused,  // the claimed port's data lines could not be put in input mode
};

// A port the driver has registered.
struct DriverPort {
    std::string name;  // parportN
    unsigned long base;
};

struct DriverAttempt {
    Driver outcome = Driver::not_loaded;
    int error = 0;                            // errno of the open, the claim or the input mode
    std::string device;                       // /dev/parportN, once the port is found
    std::vector<DriverPort> ports_elsewhere;  // the driver's, where none is at the address
};

// What the program knows once every route to the port has failed.
struct Facts {
    int ioperm_error;        // errno of ioperm(); 0 where lockdown left it untried
    int dev_port_error;      // errno of opening /dev/port; 0 where left untried
    std::string lockdown;    // /sys/kernel/security/lockdown; empty when it cannot be read
    bool root;               // effective user ID 0
    bool raw_io_capability;  // CAP_SYS_RAWIO in the effective set
    bool raw_io_permitted;   // CAP_SYS_RAWIO in the permitted set
    DriverAttempt driver;
    std::string device_group;  // the group that may read and write the device; empty if none
    bool in_device_group;      // that group among the process's own
};

enum class Cause {
    port_elsewhere,              // the driver's ports all stand at other addresses
    not_in_device_group,         // the device's group would let it in
    no_device_node,              // the driver has the port, ppdev is not loaded
    driver_not_loaded,           // no raw route to be had, and the driver is not loaded
    device_refused_locked_down,  // lockdown, and the device opens for root (or a group) alone
    locked_down,                 // lockdown refuses the raw routes, the driver has no way either
    no_port_access,              // the kernel has neither ioperm nor /dev/port
    capability_refused,          // the privilege is held, and a security policy refuses the call
    capability_not_effective,    // CAP_SYS_RAWIO permitted but never made effective
    root_without_capability,     // root, with CAP_SYS_RAWIO withheld from it
    unprivileged,                // neither root nor the capability
};

Cause cause_of(const Facts& facts);

// Why each route was refused, in the order they were tried.
std::string reasons(const Facts& facts, std::uint16_t port_address);

// The advice that ends the refusal's line, after its reasons.
std::string remedy(const Facts& facts, std::uint16_t port_address);

// The whole line: the port, the reasons in brackets, and the remedy.
std::string line(const Facts& facts, std::uint16_t port_address);

}  // namespace port_refusal
