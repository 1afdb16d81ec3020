// Watches a serial terminal while a program runs on it, as only the guest
// can: every millisecond the bytes the kernel holds for the line (TIOCOUTQ),
// the bytes its UART has taken to send and the bytes and breaks it has
// received (TIOCGICOUNT), and the program's processor time and sleeps.
// Creates FILE, empty, once it watches; once PID has ended and the line has
// sent all that was left, it puts in FILE, on one line:
//   queue-max:N queue-mean:X samples:N after-key:N after-break:N cpu-ms:N sleeps:N watched-ms:N
// after-key counts the bytes the UART took to send from the first byte the
// line received while it watched to the end, after-break from the first
// break; -1 for none. The receive counts only go up, so that an arrival is
// counted even when the program ends before the next look; and the watch
// wakes as soon as a byte comes, so that the count starts then, not at the
// next millisecond. sleeps counts the times the program went to sleep of its
// own accord (process_sleeps.hpp).
//   line-watch DEVICE PID FILE
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "process_sleeps.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto sample_period = std::chrono::milliseconds(1);
// The longest the line may take to send what the program left behind.
constexpr auto longest_drain = std::chrono::seconds(20);

[[noreturn]] void give_up(const std::string& what)
{
    (void)std::fprintf(stderr, "line-watch: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

struct Line {
    int queued;
    serial_icounter_struct counts;
};

Line look_at(int device)
{
    Line line{};
    if (ioctl(device, TIOCOUTQ, &line.queued) != 0 || ioctl(device, TIOCGICOUNT, &line.counts) != 0)
        give_up("cannot look at the line");
    return line;
}

// The bytes the UART took to send when the key and the break first came.
struct Arrivals {
    std::optional<unsigned> sent_at_key;
    std::optional<unsigned> sent_at_break;

    void note(const Line& first, const Line& line)
    {
        const auto sent = static_cast<unsigned>(line.counts.tx);
        if (!sent_at_key && line.counts.rx != first.counts.rx)
            sent_at_key = sent;
        if (!sent_at_break && line.counts.brk != first.counts.brk)
            sent_at_break = sent;
    }
};

// A sample period, or less if input comes meanwhile, until some has come:
// the program leaves it unread, and the device stays readable from then on.
void wait_for_next_look(int device, bool key_come)
{
    if (key_come) {
        std::this_thread::sleep_for(sample_period);
        return;
    }
    pollfd input{device, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(sample_period.count())) < 0 && errno != EINTR)
        give_up("cannot wait for the line");
}

// The program's user and system time in clock ticks; nothing once it has
// ended (gone, or a zombie that its parent has not reaped yet).
std::optional<long> processor_ticks(const std::string& stat_path)
{
    std::ifstream file(stat_path);
    std::string text;
    if (!std::getline(file, text))
        return std::nullopt;
    // The fields after the command's name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string state;
    std::string skipped;
    long user = 0;
    long system = 0;
    fields >> state;
    for (int field = 4; field <= 13; ++field)
        fields >> skipped;
    fields >> user >> system;
    if (!fields || state == "Z")
        return std::nullopt;
    return user + system;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        (void)std::fputs("usage: line-watch DEVICE PID FILE\n", stderr);
        return 2;
    }
    const int device = open(argv[1], O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0)
        give_up(std::string("cannot open ") + argv[1]);
    const std::string stat_path = std::string("/proc/") + argv[2] + "/stat";
    const std::string file = argv[3];

    const std::optional<long> first_ticks = processor_ticks(stat_path);
    if (!first_ticks)
        give_up(std::string("no process ") + argv[2]);
    long last_ticks = *first_ticks;
    const long first_sleeps = sleeps_of(argv[2]).value_or(0);
    long last_sleeps = first_sleeps;
    const Line first = look_at(device);
    const auto start = Clock::now();
    std::ofstream(file).close();

    long samples = 0;
    long queued_sum = 0;
    int queued_max = 0;
    Arrivals arrivals;
    while (const std::optional<long> ticks = processor_ticks(stat_path)) {
        last_ticks = *ticks;
        last_sleeps = sleeps_of(argv[2]).value_or(last_sleeps);
        const Line line = look_at(device);
        ++samples;
        queued_sum += line.queued;
        queued_max = std::max(queued_max, line.queued);
        arrivals.note(first, line);
        wait_for_next_look(device, arrivals.sent_at_key.has_value());
    }
    const auto watched = Clock::now() - start;
    const auto drain_deadline = Clock::now() + longest_drain;
    // What came just before the end, since the last look.
    Line line = look_at(device);
    arrivals.note(first, line);
    while (line.queued > 0 && Clock::now() < drain_deadline) {
        std::this_thread::sleep_for(sample_period);
        line = look_at(device);
    }
    const auto sent_since = [&](const std::optional<unsigned>& then) {
        return then ? static_cast<long>(static_cast<unsigned>(line.counts.tx) - *then) : -1L;
    };

    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    const std::string part = file + ".part";
    std::FILE* out = std::fopen(part.c_str(), "w");
    if (out == nullptr)
        give_up("cannot write " + part);
    (void)std::fprintf(
        out,
        "queue-max:%d queue-mean:%.1f samples:%ld after-key:%ld after-break:%ld cpu-ms:%ld "
        "sleeps:%ld watched-ms:%lld\n",
        queued_max,
        samples > 0 ? static_cast<double>(queued_sum) / static_cast<double>(samples) : 0.0, samples,
        sent_since(arrivals.sent_at_key), sent_since(arrivals.sent_at_break),
        (last_ticks - *first_ticks) * 1000 / ticks_per_second, last_sleeps - first_sleeps,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(watched).count()));
    if (std::fclose(out) != 0 || std::rename(part.c_str(), file.c_str()) != 0)
        give_up("cannot write " + file);
    return 0;
}
