// The kernel's lockdown mode, as securityfs shows it. Under lockdown the raw
// routes to a port, ioperm and /dev/port, are refused to everyone.
#pragma once

#include <string>

namespace kernel_lockdown {

// "none [integrity] confidentiality" and the like; empty where securityfs is
// not mounted or the kernel has no lockdown.
std::string read_modes();

// True where `modes`, as read_modes() gives them, mark a mode other than
// "none" as in force.
bool in_force(const std::string& modes);

}  // namespace kernel_lockdown
