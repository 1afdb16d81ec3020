// Lines per second on the test machine's terminal: lptwatch against the same
// sampling done by a shell loop of Debian's `inb`, on the same guest serial
// terminal, in the same boot; and lptwatch's read and write system calls per
// line on its two routes to the port, as the guest kernel counted them.
// Prints figures; asserts nothing.
//   lptwatch_vm_benchmark KERNEL INITRAMFS [SECONDS]
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "test_machine.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = TestMachine::Clock;

// Counts the line ends that reach the host, and when the first and the last came.
struct LineCounter {
    long lines = 0;
    Clock::time_point first;
    Clock::time_point last;

    void count(std::string_view bytes)
    {
        for (const char byte : bytes) {
            if (byte != '\n')
                continue;
            last = Clock::now();
            if (lines++ == 0)
                first = last;
        }
    }

    double per_second() const
    {
        const double seconds = std::chrono::duration<double>(last - first).count();
        return lines > 1 && seconds > 0 ? static_cast<double>(lines - 1) / seconds : 0.0;
    }
};

// The count after "NAME:" in a report such as "done syscr:3 syscw:4000".
long counted(const std::string& report, std::string_view name)
{
    const std::size_t at = report.find(std::string(name) + ":");
    return at == std::string::npos ? -1 : std::stol(report.substr(at + name.size() + 1));
}

// A SECONDS argument: a whole number above 0 and nothing after it.
bool whole_seconds(std::string_view text, int& seconds)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return false;
    seconds = value;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 5;
    if ((argc != 3 && argc != 4) || (argc == 4 && !whole_seconds(argv[3], seconds))) {
        (void)std::fprintf(stderr, "usage: %s KERNEL INITRAMFS [SECONDS]\n", argv[0]);
        return 2;
    }
    LineCounter* counting = nullptr;
    try {
        TestMachine machine(argv[1], argv[2], 300s, [&](std::string_view bytes) {
            if (counting != nullptr)
                counting->count(bytes);
        });
        machine.set_port(0x5a);
        struct Measured {
            double lines_per_second;
            // cppcheck-suppress unusedStructMember ; read below through a pointer
            long lines;
            // cppcheck-suppress unusedStructMember ; read below through a pointer
            std::string report;
        };
        const auto measure = [&](const char* sampler, const char* label) {
            LineCounter counter;
            counting = &counter;
            machine.ask(std::string("bench ") + sampler + " " + std::to_string(seconds));
            std::string report = machine.report("done", std::chrono::seconds(seconds + 30));
            machine.wait_for_quiet_terminal(300ms, 30s);
            counting = nullptr;
            std::printf("%-34s %9ld lines in %5.2f s: %10.1f lines/s\n", label, counter.lines,
                        std::chrono::duration<double>(counter.last - counter.first).count(),
                        counter.per_second());
            return Measured{counter.per_second(), counter.lines, std::move(report)};
        };
        std::printf("on the guest's serial terminal, %d s each:\n", seconds);
        const Measured lptwatch = measure("lptwatch", "lptwatch");
        const Measured shell_loop = measure("inb", "while :; do inb 0x378; done");
        if (shell_loop.lines_per_second > 0)
            std::printf("lptwatch / inb shell loop: %.1f\n",
                        lptwatch.lines_per_second / shell_loop.lines_per_second);

        const Measured dev_port = measure("lptwatch-dev-port", "lptwatch, ioperm refused");
        std::printf("\nread and write system calls per line (the FIONREAD ioctl, one per line,\n"
                    "is not among the kernel's counts), start-up included:\n");
        for (const auto& [route, run] :
             {std::pair{"ioperm and inb", &lptwatch}, std::pair{"/dev/port", &dev_port}}) {
            const long reads = counted(run->report, "syscr");
            const long writes = counted(run->report, "syscw");
            if (run->lines == 0 || reads < 0 || writes < 0) {
                std::printf("%-16s no counts (report: %s)\n", route, run->report.c_str());
                continue;
            }
            const auto lines = static_cast<double>(run->lines);
            std::printf("%-16s reads %.3f  writes %.3f  per line\n", route,
                        static_cast<double>(reads) / lines, static_cast<double>(writes) / lines);
        }
        machine.power_off(60s);
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "vm benchmark: %s\n", error.what());
        return 1;
    }
    return 0;
}
