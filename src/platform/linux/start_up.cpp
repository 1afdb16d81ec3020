#include "platform/platform.hpp"
#include "port_access.hpp"
#include "privileges.hpp"
#include "signals.hpp"
#include "terminal.hpp"

void platform::start_up(std::uint16_t port_address)
{
    // The port while the privileges last, and the terminal only afterwards,
    // so that a refusal leaves it untouched.
    port_access::open(port_address);
    privileges::drop_all();
    terminal::open_controlling();
    signals::install();
    terminal::enter_monitor_mode();
}
