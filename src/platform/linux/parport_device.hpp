// The port through the kernel's parallel-port driver: the port it knows at
// the address, claimed through its ppdev node /dev/parportN. Needs no
// capability, only the right to open the node, and works under lockdown.
#pragma once

#include <cstdint>

#include "port_refusal.hpp"

namespace parport_device {

// The claimed node's descriptor, its port's data lines in input mode, or -1
// with `attempt` telling how far it got.
// Where another program holds the port, says so on standard error once and
// waits for it; SIGINT and SIGTERM end the program meanwhile.
int claim(std::uint16_t port_address, port_refusal::DriverAttempt& attempt);

// The data register, through the driver. Ends the program with a message
// when the driver fails.
std::uint8_t read_port(int device, std::uint16_t port_address);

}  // namespace parport_device
