// The demo's relay: QEMU's output on standard input, through a pipe, the
// user's terminal on standard output (terminal_relay.hpp says what it shows).
// Ends with status 0 when QEMU's output ends, or 1, saying why, when the
// terminal can no longer be written to or the pipe read.
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "terminal_relay.hpp"

namespace {

[[noreturn]] void fail(const char* what)
{
    (void)std::fprintf(stderr, "demo-relay: %s: %s\n", what, std::strerror(errno));
    std::_Exit(1);
}

// Whether a read would return at once: a byte waits, or the pipe has ended.
bool input_waiting()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, 0) < 0)
        if (errno != EINTR)
            fail("cannot wait for QEMU's output");
    return input.revents != 0;
}

// QEMU sets the terminal it reads the keys from non-blocking, and where that
// is this one too, as on a pseudo-terminal opened once, a write may find the
// terminal full: it waits for room.
void write_to_terminal(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            fail("cannot write to the terminal");
        pollfd terminal{STDOUT_FILENO, POLLOUT, 0};
        if (poll(&terminal, 1, -1) < 0 && errno != EINTR)
            fail("cannot wait for the terminal");
    }
}

}  // namespace

int main()
{
    demo::TerminalRelay relay;
    // A pipe's worth at a time: the PC's lines come far faster than a terminal shows them.
    std::array<char, 65536> buffer{};
    for (;;) {
        if (relay.holding() && !input_waiting())
            write_to_terminal(relay.release());
        const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail("cannot read QEMU's output");
        if (got == 0)
            break;
        // Once QEMU's words are shown, the rest is read and dropped, so that
        // QEMU never waits for room in the pipe as it ends.
        write_to_terminal(relay.pass({buffer.data(), static_cast<std::size_t>(got)}));
    }
    write_to_terminal(relay.end());
    return 0;
}
