#include "dev_port.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "failure.hpp"

namespace dev_port {

int open()
{
    // Read-only: the program never writes a port.
    return ::open("/dev/port", O_RDONLY | O_CLOEXEC);
}

std::uint8_t read_port(int descriptor, std::uint16_t port_address)
{
    std::uint8_t value = 0;
    for (;;) {
        const ssize_t got = pread(descriptor, &value, 1, port_address);
        if (got == 1)
            return value;
        if (got == 0)
            failure::fail("reading I/O port 0x%03X through /dev/port failed: no byte at its offset",
                          port_address);
        if (errno != EINTR)
            failure::fail("reading I/O port 0x%03X through /dev/port failed: %s", port_address,
                          std::strerror(errno));
    }
}

}  // namespace dev_port
