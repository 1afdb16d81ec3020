// Stalls a serial terminal's output as a far end's flow control does: the
// kernel stops the line (tcflow TCOOFF), and its count of the bytes still to
// send stays where it is. After SECONDS the output goes on again, at the
// moment PID next goes to sleep: PID has just looked at the line, and the wait
// it has begun is the one that decides how late it sees the line go on after
// so long a stall. Says "stalled" on standard output once the line has
// stopped, and "resumed" once it goes on.
//   stall-line DEVICE PID SECONDS
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "process_sleeps.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// The longest PID may take to sleep again once the SECONDS are over.
constexpr auto longest_look = std::chrono::seconds(60);

[[noreturn]] void give_up(const std::string& what)
{
    (void)std::fprintf(stderr, "stall-line: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void say(const char* word)
{
    (void)std::puts(word);
    (void)std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        (void)std::fputs("usage: stall-line DEVICE PID SECONDS\n", stderr);
        return 2;
    }
    const int device = open(argv[1], O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0)
        give_up(std::string("cannot open ") + argv[1]);
    const std::string process = argv[2];
    const auto stall = std::chrono::seconds(std::strtol(argv[3], nullptr, 10));

    if (tcflow(device, TCOOFF) != 0)
        give_up("cannot stop the line");
    say("stalled");
    std::this_thread::sleep_for(stall);
    const std::optional<long> sleeps = sleeps_of(process);
    if (!sleeps)
        give_up(std::string("no process ") + argv[2]);
    const auto deadline = Clock::now() + longest_look;
    while (sleeps_of(process) == sleeps && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (tcflow(device, TCOON) != 0)
        give_up("cannot restart the line");
    say("resumed");
    return 0;
}
