#include "port_refusal.hpp"

#include <cerrno>

namespace port_refusal {

namespace {

// The file marks the mode in force with brackets: "none [integrity] confidentiality".
bool locked_down(const std::string& lockdown)
{
    return lockdown.find("[integrity]") != std::string::npos ||
           lockdown.find("[confidentiality]") != std::string::npos;
}

}  // namespace

Cause cause_of(const Facts& facts)
{
    // Where neither route exists, no privilege and no boot option brings one.
    if (facts.ioperm_error == ENOSYS && facts.dev_port_error == ENOENT)
        return Cause::no_port_access;
    if (locked_down(facts.lockdown))
        return Cause::locked_down;
    if (facts.raw_io_capability)
        return Cause::capability_refused;
    if (facts.root)
        return Cause::root_without_capability;
    return Cause::unprivileged;
}

const char* remedy(Cause cause)
{
    switch (cause) {
    case Cause::no_port_access:
        return "this kernel offers no port access at all, to root or anyone: it has neither "
               "the ioperm call nor /dev/port";
    case Cause::locked_down:
        return "the kernel is locked down, which refuses port access to every user, root "
               "included; lockdown follows Secure Boot (or lockdown= on the kernel command "
               "line) and only a boot without it lifts it (see kernel_lockdown(7))";
    case Cause::capability_refused:
        return "it holds CAP_SYS_RAWIO and is still refused, so a security policy such as "
               "seccomp refuses the call; that policy must allow it";
    case Cause::root_without_capability:
        return "it runs as root but without CAP_SYS_RAWIO, which a container or the "
               "capability bounding set withholds; run it where root keeps that capability";
    case Cause::unprivileged: break;
    }
    return "run lptwatch as root, or grant the binary the capability with "
           "'setcap cap_sys_rawio+ep'";
}

}  // namespace port_refusal
