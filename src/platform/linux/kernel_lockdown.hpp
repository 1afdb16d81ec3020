// The kernel's lockdown mode, as securityfs shows it.
#pragma once

#include <string>

// "none [integrity] confidentiality" and the like; empty where securityfs is
// not mounted or the kernel has no lockdown.
std::string kernel_lockdown_modes();
