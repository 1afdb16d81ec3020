// lptwatch on the test machine. First lines per second on its terminal:
// lptwatch against the same sampling done by a shell loop of Debian's `inb`,
// on the same guest serial terminal, in the same boot; then on that terminal
// read at a 9600-baud line's pace, against what such a line can carry; and in that boot the
// system calls per line of lptwatch's three routes to the port, as strace
// counts them in the guest. Then, in a second boot where the guest's clock
// follows the instructions it runs (-icount), the cost of a pass through the
// kernel's parallel-port driver beside a pass through ioperm and `in`.
// Prints figures; asserts nothing.
//   lptwatch_vm_benchmark KERNEL INITRAMFS [SECONDS]
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "agent_reports.hpp"
#include "qemu/paced_reader.hpp"
#include "statistics.hpp"
#include "test_machine.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = TestMachine::Clock;

constexpr int cost_rounds = 3;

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

// A test machine whose terminal output goes to the counter set at the time.
class CountedMachine {
public:
    CountedMachine(const char* kernel, const char* initramfs, const PcAdditions& additions = {})
        : machine_(kernel, initramfs, 900s, additions)
    {
        machine_.terminal().hand_to([this](std::string_view bytes) {
            if (counting_ != nullptr)
                counting_->count(bytes);
        });
        machine_.set_port(0x5a);
    }

    // The driver loaded, which writes the latch while it probes; then the latch set.
    void load_driver()
    {
        machine_.ask("driver load");
        const std::string loaded = machine_.report("driver", 60s);
        if (loaded.find("parport0") == std::string::npos)
            throw std::runtime_error("the parallel-port driver did not load: " + loaded);
        machine_.set_port(0x5a);
    }

    // The agent's COMMAND for SAMPLER over SECONDS, on the terminal or
    // where `where` says: its report, whose first word is `answer`, and the
    // lines that reached the host meanwhile.
    std::pair<std::string, LineCounter> run(std::string_view command, std::string_view sampler,
                                            int seconds, std::string_view answer,
                                            std::string_view where = "terminal")
    {
        LineCounter counter;
        counting_ = &counter;
        machine_.ask(std::string(command) + " " + std::string(sampler) + " " +
                     std::to_string(seconds) + " " + std::string(where));
        std::string report = machine_.report(answer, std::chrono::seconds(seconds * 20 + 60));
        machine_.wait_for_quiet_terminal(300ms, 60s);
        counting_ = nullptr;
        return {std::move(report), counter};
    }

    // Lines per second on the terminal's line set to `speed` baud for the
    // run, the host reading it no faster than such a line carries bytes;
    // with the bytes per line, from the same count.
    std::pair<double, double> paced_line_rate(int speed, int seconds)
    {
        machine_.set_port(201);  // three digits: the longest line
        machine_.terminal().hold(true);
        double lines_per_second = 0;
        double bytes_per_line = 0;
        {
            PacedReader line(machine_.terminal().socket().get(), speed / 10);
            machine_.ask("run root " + std::to_string(speed));
            machine_.read_for(2s);
            const PacedReader::Mark first = line.mark();
            machine_.read_for(std::chrono::seconds(seconds));
            const PacedReader::Mark last = line.mark();
            const std::string text = line.text();
            const auto lines = std::count(text.begin() + static_cast<long>(first.received),
                                          text.begin() + static_cast<long>(last.received), '\n');
            const double span = std::chrono::duration<double>(last.at - first.at).count();
            lines_per_second = static_cast<double>(lines) / span;
            bytes_per_line = lines > 0 ? static_cast<double>(last.received - first.received) /
                                             static_cast<double>(lines)
                                       : 0;
            machine_.terminal().type("k");
            machine_.report("done", 60s);
        }
        machine_.terminal().hold(false);
        machine_.wait_for_quiet_terminal(300ms, 60s);
        machine_.set_port(0x5a);
        return {lines_per_second, bytes_per_line};
    }

    void power_off() { machine_.power_off(60s); }

private:
    LineCounter* counting_ = nullptr;
    TestMachine machine_;
};

void compare_with_shell_loop(CountedMachine& machine, int seconds)
{
    std::printf("on the guest's serial terminal, %d s each:\n", seconds + 1);
    const auto rate = [&](const char* sampler, const char* label) {
        const LineCounter counter = machine.run("bench", sampler, seconds, "done").second;
        std::printf("%-34s %9ld lines in %5.2f s: %10.1f lines/s\n", label, counter.lines,
                    std::chrono::duration<double>(counter.last - counter.first).count(),
                    counter.per_second());
        return counter.per_second();
    };
    const double lptwatch = rate("lptwatch", "lptwatch");
    const double shell_loop = rate("inb", "while :; do inb 0x378; done");
    if (shell_loop > 0)
        std::printf("lptwatch / inb shell loop: %.1f\n", lptwatch / shell_loop);
}

// On a serial line the line's speed is the limit: lptwatch should reach it,
// a reading per line the line can carry, and no more.
void measure_paced_line(CountedMachine& machine, int seconds)
{
    constexpr int speed = 9600;
    const auto [rate, bytes_per_line] = machine.paced_line_rate(speed, seconds);
    const double limit = bytes_per_line > 0 ? speed / 10.0 / bytes_per_line : 0;
    std::printf("\non the guest's serial terminal set to %d baud, the host reading %d bytes/s,"
                " %d s:\n%.1f lines/s, %.1f bytes a line; the line's limit %.1f lines/s;"
                " lptwatch / limit: %.3f\n",
                speed, speed / 10, seconds, rate, bytes_per_line, limit,
                limit > 0 ? rate / limit : 0);
}

// strace over a short and a longer run of each route: the difference per
// extra line is the loop's own, start-up and the end cancel out.
void count_system_calls(CountedMachine& machine)
{
    std::printf("\nsystem calls per line, strace -f -c in the guest over a 1 s and a 3 s run:\n");
    for (const auto& [sampler, route] :
         {std::pair{"lptwatch", "ioperm and in"}, std::pair{"lptwatch-dev-port", "/dev/port"},
          std::pair{"lptwatch-driver", "/dev/parport0"}}) {
        const auto [short_calls, short_run] = machine.run("calls", sampler, 1, "calls");
        const auto [long_calls, long_run] = machine.run("calls", sampler, 3, "calls");
        const long extra_lines = long_run.lines - short_run.lines;
        std::map<std::string, double> per_line = report_figures(long_calls);
        if (extra_lines <= 0 || per_line.empty()) {
            std::printf("%-14s no counts (%ld and %ld lines; %s)\n", route, short_run.lines,
                        long_run.lines, long_calls.c_str());
            continue;
        }
        const std::map<std::string, double> short_counts = report_figures(short_calls);
        std::string calls;
        double all = 0;
        for (auto& [name, count] : per_line) {
            const auto found = short_counts.find(name);
            count = (count - (found == short_counts.end() ? 0 : found->second)) /
                    static_cast<double>(extra_lines);
            all += count;
            char figure[64];
            (void)std::snprintf(figure, sizeof figure, "  %s %.3f", name.c_str(), count);
            // A call made only at start-up or at the end shows as 0.
            if (count >= 0.0005)
                calls += figure;
        }
        std::printf("%-14s %.3f in all:%s (%ld and %ld lines)\n", route, all, calls.c_str(),
                    short_run.lines, long_run.lines);
    }
}

// Each route's guest nanoseconds per pass, the two alternating. On the PC's
// screen: a serial line would pace the passes by how fast the host reads it,
// and the guest's clock would run on while it waits.
void compare_route_costs(CountedMachine& machine, int seconds)
{
    std::printf("\ncost per pass, -icount shift=0 (one instruction per guest nanosecond),\n"
                "on the PC's screen, %d rounds of %d s by the guest's clock:\n",
                cost_rounds, seconds);
    const auto cost = [&](const char* sampler) {
        const std::map<std::string, double> got =
            report_figures(machine.run("bench", sampler, seconds, "done", "screen").first);
        const auto writes = got.find("writes");
        const auto taken = got.find("seconds");
        if (writes == got.end() || taken == got.end() || writes->second <= 0)
            throw std::runtime_error(std::string("no passes counted for ") + sampler);
        return taken->second * 1e9 / writes->second;
    };
    std::vector<double> raw;
    std::vector<double> driver;
    for (int round = 0; round < cost_rounds; ++round) {
        raw.push_back(cost("lptwatch"));
        driver.push_back(cost("lptwatch-driver"));
        std::printf("round %d: ioperm and in %8.0f ns, /dev/parport0 %8.0f ns per pass\n",
                    round + 1, raw.back(), driver.back());
    }
    const double raw_cost = statistics::median(raw);
    const double driver_cost = statistics::median(driver);
    std::printf("median: ioperm and in (root) %.0f ns, /dev/parport0 (group lp) %.0f ns per "
                "pass\n/dev/parport0 / ioperm and in: %.3f (%+.0f ns per pass)\n",
                raw_cost, driver_cost, driver_cost / raw_cost, driver_cost - raw_cost);
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 5;
    if ((argc != 3 && argc != 4) || (argc == 4 && !whole_seconds(argv[3], seconds))) {
        (void)std::fprintf(stderr, "usage: %s KERNEL INITRAMFS [SECONDS]\n", argv[0]);
        return 2;
    }
    try {
        {
            CountedMachine machine(argv[1], argv[2]);
            compare_with_shell_loop(machine, seconds);
            measure_paced_line(machine, seconds);
            machine.load_driver();
            count_system_calls(machine);
            machine.power_off();
        }
        // One instruction per nanosecond of the guest's clock, so that its
        // time reads as a count of instructions.
        CountedMachine machine(argv[1], argv[2], {.descriptions = {"instruction-clock.cfg"}});
        machine.load_driver();
        compare_route_costs(machine, seconds);
        machine.power_off();
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "vm benchmark: %s\n", error.what());
        return 1;
    }
    return 0;
}
