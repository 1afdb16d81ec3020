#include "bios.hpp"
#include "platform/platform.hpp"

bool platform::key_waiting()
{
    return bios::key_in_buffer();
}
