// lptwatch: shows, line after line, the byte on the data register of the
// parallel port at 0x378, until a key is waiting or the break key ends it.
#include <cstdint>

#include "platform/platform.hpp"

constexpr std::uint16_t PORT_ADDRESS = 0x378;
constexpr const char* LINE_LABEL = "PORT #378:";

std::uint8_t port_value;

int main()
{
    platform::start_up(PORT_ADDRESS);
    do {
        port_value = platform::read_port(PORT_ADDRESS);
        platform::write_text(LINE_LABEL);
        platform::write_integer(static_cast<std::int32_t>(port_value));
        platform::end_line();
        if (const int status = platform::output_status(); status != 0)
            platform::terminate(status);
    } while (!platform::key_waiting());
    platform::terminate(0);
}
