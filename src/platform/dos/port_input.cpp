#include "platform/platform.hpp"

// DOS leaves the ports to the program: one byte input instruction.
std::uint8_t platform::read_port(std::uint16_t port_address)
{
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "d"(port_address));
    return value;
}
