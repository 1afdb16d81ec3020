// The right to read one I/O port, obtained while the program still holds
// its privileges: what the start-up needs of the port. Each program names the
// file that implements it, with platform::read_port, in its CMake target:
// lptwatch port_access.cpp, the tests' lptwatch_scripted a port they script.
#pragma once

#include <cstdint>

namespace port_access {

// Ends the program with a message when every route to the port is refused.
void open(std::uint16_t port_address);

}  // namespace port_access
