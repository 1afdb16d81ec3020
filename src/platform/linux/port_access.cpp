// Port input through the processor's own `in` instruction where the kernel
// grants the port to this process, and through /dev/port where it does not.
#include "port_access.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/io.h>
#include <unistd.h>

#include "failure.hpp"
#include "platform/platform.hpp"
#include "port_refusal.hpp"
#include "refusal_facts.hpp"

namespace {

int dev_port = -1;

}  // namespace

void open_port_access(std::uint16_t port_address)
{
    if (ioperm(port_address, 1, 1) == 0)
        return;
    const int ioperm_error = errno;
    // Read-only: the program never writes a port.
    dev_port = open("/dev/port", O_RDONLY | O_CLOEXEC);
    if (dev_port >= 0)
        return;
    const int dev_port_error = errno;
    const port_refusal::Facts facts = port_refusal::observe(ioperm_error, dev_port_error);
    fail("cannot read I/O port 0x%03x (ioperm: %s; /dev/port: %s): %s", port_address,
         std::strerror(ioperm_error), std::strerror(dev_port_error),
         port_refusal::remedy(port_refusal::cause_of(facts)));
}

std::uint8_t platform::read_port(std::uint16_t port_address)
{
    if (dev_port < 0)
        return inb(port_address);
    std::uint8_t value = 0;
    for (;;) {
        const ssize_t got = pread(dev_port, &value, 1, port_address);
        if (got == 1)
            return value;
        if (got == 0)
            fail("reading I/O port 0x%03x through /dev/port failed: no byte at its offset",
                 port_address);
        if (errno != EINTR)
            fail("reading I/O port 0x%03x through /dev/port failed: %s", port_address,
                 std::strerror(errno));
    }
}
