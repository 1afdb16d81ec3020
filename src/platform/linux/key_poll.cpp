#include <cerrno>
#include <cstring>

#include <sys/ioctl.h>

#include "failure.hpp"
#include "platform/platform.hpp"
#include "terminal.hpp"

// Counts the bytes waiting in the terminal's input queue; reading none of them.
bool platform::key_waiting()
{
    int waiting = 0;
    if (ioctl(terminal::descriptor(), FIONREAD, &waiting) != 0)
        failure::fail("cannot ask the terminal for waiting keys: %s", std::strerror(errno));
    return waiting > 0;
}
