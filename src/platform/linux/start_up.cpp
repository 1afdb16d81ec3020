#include "platform/platform.hpp"
#include "port_access.hpp"
#include "privileges.hpp"
#include "signals.hpp"
#include "terminal.hpp"

void platform::start_up(std::uint16_t port_address)
{
    // The port while the privileges last, and the terminal only afterwards,
    // so that a refusal leaves it untouched.
    open_port_access(port_address);
    drop_privileges();
    terminal::open_controlling();
    signals::install();
    terminal::enter_monitor_mode();
}
