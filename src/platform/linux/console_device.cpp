// The terminal as the console: it keeps its own cursor, scrolls by itself
// and answers the line end, so a line is simply written to it, whole.
#include "console_device.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <termios.h>
#include <unistd.h>

#include "failure.hpp"
#include "line_buffer.hpp"
#include "signals.hpp"
#include "terminal.hpp"

void line_buffer::deliver(const char* text, std::size_t length)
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

namespace console_device {

void put(const char* text, std::size_t length)
{
    line_buffer::append(text, length);
}

void end_line()
{
    line_buffer::end_line();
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
    line_buffer::hand_over();
    terminal::restore();
    std::exit(exit_code);
}

}  // namespace console_device
