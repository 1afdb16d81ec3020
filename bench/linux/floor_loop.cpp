// The floor for lptwatch's loop: each pass makes exactly the system calls
// that the loop cannot do without, one write of the line to the terminal and
// one FIONREAD, and nothing else. What lptwatch takes beyond this is its own.
//
//   bench_linux_floor TEXT   writes TEXT and "\r\n" on /dev/tty, pass after
//                            pass, until a byte waits in the terminal's input
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void give_up(const char* what)
{
    (void)std::fprintf(stderr, "bench_linux_floor: %s: %s\n", what, std::strerror(errno));
    std::_Exit(1);
}

// Completes partial writes and retries on EINTR, as lptwatch does.
void write_line(int terminal, const std::string& line)
{
    const char* text = line.data();
    std::size_t length = line.size();
    while (length > 0) {
        const ssize_t written = write(terminal, text, length);
        if (written > 0) {
            text += written;
            length -= static_cast<std::size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            give_up("writing to the terminal failed");
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        (void)std::fputs("usage: bench_linux_floor TEXT\n", stderr);
        return 2;
    }
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        give_up("cannot open /dev/tty");
    const std::string line = std::string(argv[1]) + "\r\n";

    int waiting = 0;
    do {
        write_line(terminal, line);
        if (ioctl(terminal, FIONREAD, &waiting) != 0)
            give_up("cannot ask the terminal for waiting keys");
    } while (waiting == 0);
    return 0;
}
