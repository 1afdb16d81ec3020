// Lines per second on the test machine's terminal: lptwatch against the same
// sampling done by a shell loop of Debian's `inb`, on the same guest serial
// terminal, in the same boot. Prints figures; asserts nothing.
//   lptwatch_vm_benchmark KERNEL INITRAMFS [SECONDS]
#include <chrono>
#include <cstdio>
#include <string>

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s KERNEL INITRAMFS [SECONDS]\n", argv[0]);
        return 2;
    }
    const int seconds = argc == 4 ? std::stoi(argv[3]) : 5;
    LineCounter* counting = nullptr;
    try {
        TestMachine machine(argv[1], argv[2], 300s, [&](std::string_view bytes) {
            if (counting != nullptr)
                counting->count(bytes);
        });
        machine.set_port(0x5a);
        const auto measure = [&](const char* sampler, const char* label) {
            LineCounter counter;
            counting = &counter;
            machine.ask(std::string("bench ") + sampler + " " + std::to_string(seconds));
            machine.report("done", std::chrono::seconds(seconds + 30));
            machine.wait_for_quiet_terminal(300ms, 30s);
            counting = nullptr;
            std::printf("%-34s %9ld lines in %5.2f s: %10.1f lines/s\n", label, counter.lines,
                        std::chrono::duration<double>(counter.last - counter.first).count(),
                        counter.per_second());
            return counter.per_second();
        };
        std::printf("on the guest's serial terminal, %d s each:\n", seconds);
        const double lptwatch = measure("lptwatch", "lptwatch");
        const double shell_loop = measure("inb", "while :; do inb 0x378; done");
        if (shell_loop > 0)
            std::printf("lptwatch / inb shell loop: %.1f\n", lptwatch / shell_loop);
        machine.power_off(60s);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vm benchmark: %s\n", error.what());
        return 1;
    }
    return 0;
}
