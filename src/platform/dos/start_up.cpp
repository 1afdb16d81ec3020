#include "break_key.hpp"
#include "platform/platform.hpp"
#include "screen.hpp"

// Every program may read any port under DOS: there is no right to obtain.
void platform::start_up(std::uint16_t /*port_address*/)
{
    screen::start_up();
    break_key::take_over();
}
