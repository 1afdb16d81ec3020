// The I/O ports as the file /dev/port, whose offsets are their addresses.
#pragma once

#include <cstdint>

// A descriptor, or -1 with errno set.
int open_dev_port();

// Ends the program with a message when the read fails.
std::uint8_t read_dev_port(int dev_port, std::uint16_t port_address);
