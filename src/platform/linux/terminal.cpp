#include "terminal.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "failure.hpp"
#include "serial_line.hpp"
#include "signals.hpp"

namespace {

int tty = -1;
termios found_modes;
bool modes_changed = false;
// The serial line's pace, where the terminal is one; on any other terminal
// the output is not paced.
std::optional<serial_line::Pace> serial;

// The longest sleep while the line sends nothing (the other end not reading,
// flow control): the program looks again now and then rather than spin.
constexpr std::chrono::nanoseconds longest_stalled_sleep = std::chrono::seconds(1);

// `modes` with the line's own settings as the terminal has them now: its
// speed, character size, parity and flow control (the control modes) belong
// to the line and its far end, which the program never sets. A speed set
// while the program was stopped then stands once it goes on, and after it
// ends; the pace follows it.
termios with_the_lines_settings(termios modes)
{
    termios now;
    if (tcgetattr(tty, &now) == 0) {
        modes.c_cflag = now.c_cflag;
        (void)cfsetispeed(&modes, cfgetispeed(&now));
        (void)cfsetospeed(&modes, cfgetospeed(&now));
    }
    return modes;
}

[[noreturn]] void fail_to_write(const char* cause)
{
    failure::fail("writing to the terminal failed: %s", cause);
}

std::size_t queued_on_the_line()
{
    int queued = 0;
    if (ioctl(tty, TIOCOUTQ, &queued) != 0)
        fail_to_write(std::strerror(errno));
    return static_cast<std::size_t>(queued);
}

// Returns once the serial line has sent all but the last `kept` bytes written
// to it, so that the next reading is taken only when the line can show it,
// while what is left keeps the line busy until the next line comes. The
// kernel has no wait for that: tcdrain waits until every byte is out, which
// leaves the line idle between lines, and POLLOUT comes as soon as the queue
// is below the tty layer's own mark of 256 bytes. But the count and the
// line's speed are known: the program sleeps for as long as the line takes
// to send the bytes beyond `kept`, then looks again. The UART takes a FIFO's
// worth at a time, so the count falls in steps: the program looks at least
// every half FIFO, and the next line is queued while the FIFO still sends the
// last. A count that stays where it is for twice as long as the line should
// take to move it belongs to a line that sends nothing; it is looked at less
// and less often. A signal, the break key too, ends the wait at once.
void wait_until_sent_but(std::size_t kept)
{
    const auto bytes_time = [](std::size_t bytes) {
        return serial->byte_time * static_cast<std::int64_t>(bytes);
    };
    const auto half_fifo = bytes_time(std::max<std::size_t>(serial->fifo_bytes / 2, 1));
    std::size_t queued = queued_on_the_line();
    // How long the count has stayed where it is, slept through.
    auto unmoved = std::chrono::nanoseconds(0);
    auto sleep = std::chrono::nanoseconds(0);
    while (queued > kept) {
        const auto moving = std::max(bytes_time(queued - kept), half_fifo);
        sleep = unmoved > 2 * bytes_time(queued - kept + serial->fifo_bytes)
                    ? std::min(std::max(sleep * 2, moving), longest_stalled_sleep)
                    : moving;
        if (!signals::sleep_unless_signalled(sleep)) {
            terminal::act_on_pending_signals();
            return;
        }
        const std::size_t before = queued;
        queued = queued_on_the_line();
        unmoved = queued < before ? std::chrono::nanoseconds(0) : unmoved + sleep;
    }
}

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
    termios modes = with_the_lines_settings(found_modes);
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
    // Here, since the line's speed may have changed while the program was stopped.
    serial = serial_line::pace_of(tty);
}

void restore()
{
    if (!modes_changed)
        return;
    modes_changed = false;
    // TCSANOW: the keystroke that ended the program stays for the shell.
    const termios modes = with_the_lines_settings(found_modes);
    tcsetattr(tty, TCSANOW, &modes);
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
    const std::size_t line_length = length;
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
            fail_to_write(written < 0 ? std::strerror(errno) : "it took nothing");
        }
    }
    if (serial)
        wait_until_sent_but(line_length);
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
