// The port through the file /dev/port, whose offsets are the I/O ports'
// addresses. Needs CAP_SYS_RAWIO, and is refused under lockdown.
#pragma once

#include <cstdint>

namespace dev_port {

// A descriptor, or -1 with errno set.
int open();

// Ends the program with a message when the read fails.
std::uint8_t read_port(int descriptor, std::uint16_t port_address);

}  // namespace dev_port
