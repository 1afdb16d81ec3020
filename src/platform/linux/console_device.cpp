// The terminal as the console: it keeps its own cursor, scrolls by itself
// and answers the line end, so a line is simply written to it.
#include "platform/console_device.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <termios.h>
#include <unistd.h>

#include "failure.hpp"
#include "signals.hpp"
#include "terminal.hpp"

namespace console_device {

void put(const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = write(terminal::descriptor(), text, length);
        if (written > 0) {
            text += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            signals::wait_for_output_room(terminal::descriptor());
        } else if (written < 0 && errno == EINTR) {
            signals::act_on_pending();
        } else {
            // A hung-up terminal takes nothing any more: end rather than spin.
            fail("writing to the terminal failed: %s",
                 written < 0 ? std::strerror(errno) : "it took nothing");
        }
    }
}

void put_line(const char* text, std::size_t length)
{
    put(text, length);
}

bool take_break()
{
    signals::act_on_pending();
    return signals::take_break();
}

void discard_input()
{
    tcflush(terminal::descriptor(), TCIFLUSH);
}

void finish(int exit_code)
{
    terminal::restore();
    std::exit(exit_code);
}

}  // namespace console_device
