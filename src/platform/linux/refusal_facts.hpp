// What this process and its kernel show about a refused port, beside what
// the routes themselves found: the user identity, the capability, the
// group that may open the driver's device, the driver's ports elsewhere.
#pragma once

#include <string>

#include "port_refusal.hpp"

namespace refusal_facts {

port_refusal::Facts observe(int ioperm_error, int dev_port_error, const std::string& lockdown,
                            const port_refusal::DriverAttempt& driver);

}  // namespace refusal_facts
