#include "terminal.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "failure.hpp"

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
        fail("no controlling terminal to show the port on (/dev/tty: %s)", std::strerror(errno));
    if (tcgetattr(tty, &found_modes) != 0)
        fail("cannot read the terminal's modes: %s", std::strerror(errno));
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
        fail("cannot set the terminal's modes: %s", std::strerror(errno));
}

void restore()
{
    if (!modes_changed)
        return;
    modes_changed = false;
    // TCSANOW: the keystroke that ended the program stays for the shell.
    tcsetattr(tty, TCSANOW, &found_modes);
}

int descriptor()
{
    return tty;
}

}  // namespace terminal
