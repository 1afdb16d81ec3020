// lptwatch's port source: port input through the processor's own `in`
// instruction where the kernel grants the port to this process, through
// /dev/port where it does not, and through the kernel's parallel-port driver
// where neither is granted.
#include "port_access.hpp"

#include <cerrno>
#include <string>

#include <sys/io.h>

#include "dev_port.hpp"
#include "failure.hpp"
#include "kernel_lockdown.hpp"
#include "parport_device.hpp"
#include "platform/platform.hpp"
#include "port_refusal.hpp"
#include "refusal_facts.hpp"

namespace {

enum class Route { in_instruction, dev_port, parport_device };

Route route = Route::in_instruction;
int port_descriptor = -1;

}  // namespace

namespace port_access {

void open(std::uint16_t port_address)
{
    int ioperm_error = 0;
    int dev_port_error = 0;
    // Under lockdown both raw routes are refused to everyone, and each
    // refusal would leave a line in the kernel's log.
    const std::string lockdown = kernel_lockdown::read_modes();
    if (!kernel_lockdown::in_force(lockdown)) {
        if (ioperm(port_address, 1, 1) == 0)
            return;
        ioperm_error = errno;
        port_descriptor = dev_port::open();
        if (port_descriptor >= 0) {
            route = Route::dev_port;
            return;
        }
        dev_port_error = errno;
    }
    port_refusal::DriverAttempt driver;
    port_descriptor = parport_device::claim(port_address, driver);
    if (port_descriptor >= 0) {
        route = Route::parport_device;
        return;
    }
    const port_refusal::Facts facts =
        refusal_facts::observe(ioperm_error, dev_port_error, lockdown, driver);
    failure::fail("%s", port_refusal::line(facts, port_address).c_str());
}

}  // namespace port_access

std::uint8_t platform::read_port(std::uint16_t port_address)
{
    switch (route) {
    case Route::in_instruction: break;
    case Route::dev_port: return dev_port::read_port(port_descriptor, port_address);
    case Route::parport_device: return parport_device::read_port(port_descriptor, port_address);
    }
    return inb(port_address);
}
