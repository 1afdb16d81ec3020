// Why the kernel refused the port, decided from what the process can see of
// itself and of the kernel, and the advice that fits: "run as root" helps
// only a process that lacks the privilege, and nothing else.
#pragma once

#include <string>

namespace port_refusal {

// What the program knows once every route to the port has failed.
struct Facts {
    int ioperm_error;        // errno of ioperm()
    int dev_port_error;      // errno of opening /dev/port
    std::string lockdown;    // /sys/kernel/security/lockdown; empty when it cannot be read
    bool root;               // effective user ID 0
    bool raw_io_capability;  // CAP_SYS_RAWIO in the effective set
};

enum class Cause {
    no_port_access,           // the kernel has neither ioperm nor /dev/port
    locked_down,              // kernel lockdown refuses ports to everyone
    capability_refused,       // the privilege is held, and a security policy refuses the call
    root_without_capability,  // root, with CAP_SYS_RAWIO withheld from it
    unprivileged,             // neither root nor the capability
};

Cause cause_of(const Facts& facts);

// The advice that ends the refusal's line, after its reasons.
const char* remedy(Cause cause);

}  // namespace port_refusal
