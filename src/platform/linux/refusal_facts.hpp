// What this process and its kernel show about a refused port: the lockdown
// mode, the user identity, the capability.
#pragma once

#include "port_refusal.hpp"

namespace port_refusal {

Facts observe(int ioperm_error, int dev_port_error);

}  // namespace port_refusal
