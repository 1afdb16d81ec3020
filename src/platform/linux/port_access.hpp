// The right to read one I/O port, obtained while the program still holds
// its privileges.
#pragma once

#include <cstdint>

namespace port_access {

// Ends the program with a message when every route to the port is refused.
void open(std::uint16_t port_address);

}  // namespace port_access
