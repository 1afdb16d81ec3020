#include "refusal_facts.hpp"

#include <fstream>
#include <string>

#include <sys/capability.h>
#include <unistd.h>

namespace port_refusal {

namespace {

// Empty where securityfs is not mounted or the kernel has no lockdown.
std::string lockdown_mode()
{
    std::ifstream file("/sys/kernel/security/lockdown");
    std::string modes;
    std::getline(file, modes);
    return modes;
}

bool holds_raw_io()
{
    cap_t capabilities = cap_get_proc();
    if (capabilities == nullptr)
        return false;
    cap_flag_value_t value = CAP_CLEAR;
    const bool held =
        cap_get_flag(capabilities, CAP_SYS_RAWIO, CAP_EFFECTIVE, &value) == 0 && value == CAP_SET;
    cap_free(capabilities);
    return held;
}

}  // namespace

Facts observe(int ioperm_error, int dev_port_error)
{
    return {ioperm_error, dev_port_error, lockdown_mode(), geteuid() == 0, holds_raw_io()};
}

}  // namespace port_refusal
