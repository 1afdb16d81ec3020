#include "terminal.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "failure.hpp"
#include "signals.hpp"

namespace {

int tty = -1;
termios found_modes;
bool modes_changed = false;

}  // namespace

namespace terminal {

void open_controlling()
{
    // Non-blocking, so that a write never waits where a signal could go unseen.
    tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty < 0)
        failure::fail("no controlling terminal to show the port on (/dev/tty: %s)",
                      std::strerror(errno));
    if (tcgetattr(tty, &found_modes) != 0)
        failure::fail("cannot read the terminal's modes: %s", std::strerror(errno));
    // Once, before the modes change: a way out through the C library's exit
    // then never leaves them changed. The ways out by a signal's own action
    // put them back themselves.
    if (std::atexit(restore) != 0)
        failure::fail("cannot arrange for the terminal's modes to be put back at the end");
}

void enter_monitor_mode()
{
    termios modes = found_modes;
    // Without ISIG and IXON, Ctrl-C, Ctrl-Z, Ctrl-\ and Ctrl-S are keys like any other.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | IXON);
    // The break condition is the break key. NOFLSH keeps the kernel from
    // cutting short the line being written; the program empties the input itself.
    modes.c_iflag |= BRKINT;
    modes.c_lflag |= NOFLSH;
    modes_changed = true;
    if (tcsetattr(tty, TCSANOW, &modes) != 0)
        failure::fail("cannot set the terminal's modes: %s", std::strerror(errno));
}

void restore()
{
    if (!modes_changed)
        return;
    modes_changed = false;
    // TCSANOW: the keystroke that ended the program stays for the shell.
    tcsetattr(tty, TCSANOW, &found_modes);
}

void act_on_pending_signals()
{
    if (const int number = signals::termination_pending(); number != 0) {
        restore();
        signals::end_by(number);
    }
    bool continued = false;
    if (signals::take_stop()) {
        restore();
        signals::stop_until_continued();
        continued = true;
    }
    if (signals::take_continue() || continued)
        enter_monitor_mode();
}

void write_all(const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = write(tty, text, length);
        if (written > 0) {
            text += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            signals::wait_for_output_room(tty);
            act_on_pending_signals();
        } else if (written < 0 && errno == EINTR) {
            act_on_pending_signals();
        } else {
            // A hung-up terminal takes nothing any more: end rather than spin.
            failure::fail("writing to the terminal failed: %s",
                          written < 0 ? std::strerror(errno) : "it took nothing");
        }
    }
}

void discard_input()
{
    tcflush(tty, TCIFLUSH);
}

int descriptor()
{
    return tty;
}

}  // namespace terminal
