#include "refusal_facts.hpp"

#include <algorithm>
#include <vector>

#include <grp.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

namespace port_refusal {

namespace {

bool holds_raw_io(cap_flag_t set)
{
    cap_t capabilities = cap_get_proc();
    if (capabilities == nullptr)
        return false;
    cap_flag_value_t value = CAP_CLEAR;
    const bool held =
        cap_get_flag(capabilities, CAP_SYS_RAWIO, set, &value) == 0 && value == CAP_SET;
    cap_free(capabilities);
    return held;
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
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.end();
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
    Facts facts = {ioperm_error,
                   dev_port_error,
                   lockdown,
                   geteuid() == 0,
                   holds_raw_io(CAP_EFFECTIVE),
                   holds_raw_io(CAP_PERMITTED),
                   driver,
                   "",
                   false};
    observe_device_group(facts);
    return facts;
}

}  // namespace port_refusal
