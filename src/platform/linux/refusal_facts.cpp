#include "refusal_facts.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

namespace refusal_facts {

using port_refusal::DriverAttempt;
using port_refusal::Facts;

namespace {

// CAP_SYS_RAWIO in the effective and in the permitted set, read from one
// look at the process's capabilities.
struct RawIo {
    bool effective = false;
    bool permitted = false;
};

RawIo raw_io_capability()
{
    RawIo raw_io;
    cap_t capabilities = cap_get_proc();
    if (capabilities == nullptr)
        return raw_io;
    const auto held = [&](cap_flag_t set) {
        cap_flag_value_t value = CAP_CLEAR;
        return cap_get_flag(capabilities, CAP_SYS_RAWIO, set, &value) == 0 && value == CAP_SET;
    };
    raw_io = {held(CAP_EFFECTIVE), held(CAP_PERMITTED)};
    cap_free(capabilities);
    return raw_io;
}

bool in_group(gid_t group)
{
    if (getegid() == group)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    if (got <= 0)
        return false;
    // The list may have shrunk between the two calls.
    groups.resize(static_cast<std::size_t>(got));
    return std::ranges::find(groups, group) != groups.end();
}

// The group that may read and write the device node, by name.
void observe_device_group(Facts& facts)
{
    struct stat node = {};
    if (facts.driver.device.empty() || stat(facts.driver.device.c_str(), &node) != 0)
        return;
    if ((node.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return;
    group entry = {};
    group* found = nullptr;
    char names[4096];
    if (getgrgid_r(node.st_gid, &entry, names, sizeof names, &found) != 0 || found == nullptr)
        return;
    facts.device_group = entry.gr_name;
    facts.in_device_group = in_group(node.st_gid);
}

}  // namespace

Facts observe(int ioperm_error, int dev_port_error, const std::string& lockdown,
              const DriverAttempt& driver)
{
    const RawIo raw_io = raw_io_capability();
    Facts facts = {.ioperm_error = ioperm_error,
                   .dev_port_error = dev_port_error,
                   .lockdown = lockdown,
                   .root = geteuid() == 0,
                   .raw_io_capability = raw_io.effective,
                   .raw_io_permitted = raw_io.permitted,
                   .driver = driver,
                   .device_group = "",
                   .in_device_group = false};
    observe_device_group(facts);
    return facts;
}

}  // namespace refusal_facts
