// The Linux benchmark of lptwatch: passes per second against a floor
// program, system calls per pass and heap allocations after start-up.
// It prints figures and judges none of them: the exit status only says
// whether every measurement could be made.
//
//   bench_linux --monitor PROGRAM --floor PROGRAM [--rounds N] [--window-ms N]
//
// PROGRAM for --monitor is the scripted build of lptwatch, whose port reads
// without a system call, as the inb route does.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "heap_count.hpp"
#include "pass_rate.hpp"
#include "statistics.hpp"
#include "syscall_count.hpp"

namespace {

// A three-digit value makes lptwatch's longest line; the floor writes the same text.
constexpr const char* port_value = "255";
constexpr const char* printed_text = "PORT #378:255";
constexpr double goal_ratio = 0.95;

struct Options {
    std::string monitor;
    std::string floor;
    int rounds = 21;
    int window_ms = 300;
};

int positive_number(std::string_view option, const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > 100'000)
        throw std::invalid_argument(std::string(option) + " wants a positive number, not " + text);
    return static_cast<int>(value);
}

Options parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string_view option = argv[i];
        if (i + 1 == argc)
            throw std::invalid_argument(std::string(option) + " wants a value");
        const char* value = argv[i + 1];
        if (option == "--monitor")
            options.monitor = value;
        else if (option == "--floor")
            options.floor = value;
        else if (option == "--rounds")
            options.rounds = positive_number(option, value);
        else if (option == "--window-ms")
            options.window_ms = positive_number(option, value);
        else
            throw std::invalid_argument("unknown option " + std::string(option));
    }
    if (options.monitor.empty() || options.floor.empty())
        throw std::invalid_argument(
            "usage: bench_linux --monitor PROGRAM --floor PROGRAM [--rounds N] [--window-ms N]");
    return options;
}

void report_pass_rates(const pty::Command& floor, const pty::Command& monitor,
                       const Options& options)
{
    std::printf(
        "Passes per second on a drained pseudo-terminal\n"
        "  line \"%s\", %d alternating rounds of %d ms each, lines counted by the reader\n\n",
        printed_text, options.rounds, options.window_ms);
    const KeyTiming timing{std::chrono::milliseconds(100),
                           std::chrono::milliseconds(options.window_ms)};
    const std::vector<RoundRates> rounds =
        measure_pass_rates(floor, monitor, options.rounds, timing);

    std::printf("  %-7s %14s %14s %8s\n", "round", "floor/s", "lptwatch/s", "ratio");
    std::vector<double> floor_rates;
    std::vector<double> monitor_rates;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        floor_rates.push_back(rounds[i].floor);
        monitor_rates.push_back(rounds[i].monitor);
        ratios.push_back(rounds[i].monitor / rounds[i].floor);
        std::printf("  %-7zu %14.0f %14.0f %8.3f\n", i + 1, rounds[i].floor, rounds[i].monitor,
                    ratios.back());
    }
    // The median of the rounds' own ratios: each pair ran back to back, so
    // a change of the machine's load between rounds cancels out.
    std::printf("  %-7s %14.0f %14.0f %8.3f\n\n", "median", statistics::median(floor_rates),
                statistics::median(monitor_rates), statistics::median(ratios));
    std::printf("  lptwatch / floor: %.3f   goal: at least %.2f\n"
                "  (median of the rounds' ratios; the middle half of them from %.3f to %.3f)\n\n",
                statistics::median(ratios), goal_ratio, statistics::quantile(ratios, 0.25),
                statistics::quantile(ratios, 0.75));
}

std::uint64_t calls_of(const SyscallRun& run, const std::string& name)
{
    const auto found = run.calls.find(name);
    return found == run.calls.end() ? 0 : found->second;
}

void report_syscalls(const pty::Command& monitor)
{
    std::printf("System calls per pass (strace -f -c)\n"
                "  a run of 1 line (key waiting at start) against a long run; the difference\n"
                "  per extra line is the loop's own. The scripted port, like the inb route,\n"
                "  makes no system call.\n\n");
    const SyscallRun one = count_syscalls(monitor, std::nullopt);
    const SyscallRun many = count_syscalls(
        monitor, KeyTiming{std::chrono::milliseconds(0), std::chrono::milliseconds(300)});
    if (one.lines != 1 || many.lines <= one.lines)
        throw std::runtime_error("the strace runs printed " + std::to_string(one.lines) + " and " +
                                 std::to_string(many.lines) + " lines; wanted 1 and more");
    const auto extra_lines = static_cast<double>(many.lines - one.lines);

    std::set<std::string> names{"write", "ioctl"};
    for (const auto& [name, count] : many.calls)
        if (count != calls_of(one, name))
            names.insert(name);
    for (const auto& [name, count] : one.calls)
        if (count != calls_of(many, name))
            names.insert(name);

    std::printf("  %-12s %12s %12s %16s\n", "system call", "1 line", "lines", "per extra pass");
    std::printf("  %-12s %12zu %12zu\n", "(lines)", one.lines, many.lines);
    double per_pass = 0;
    for (const std::string& name : names) {
        const double difference =
            static_cast<double>(calls_of(many, name)) - static_cast<double>(calls_of(one, name));
        per_pass += difference / extra_lines;
        std::printf("  %-12s %12llu %12llu %16.3f\n", name.c_str(),
                    static_cast<unsigned long long>(calls_of(one, name)),
                    static_cast<unsigned long long>(calls_of(many, name)),
                    difference / extra_lines);
    }
    std::printf("\n  system calls per pass: %.3f   expected: 2 (one write, one ioctl FIONREAD)\n"
                "  The /dev/port route adds one pread64 per pass (3 in all); it needs the port\n"
                "  and is measured in the virtual machine (target vm_benchmark).\n\n",
                per_pass);
}

void report_heap(const pty::Command& monitor)
{
    std::printf("Heap allocations after start-up (valgrind --tool=memcheck, total heap usage)\n\n");
    const HeapRun one = count_heap_use(monitor, std::nullopt);
    const HeapRun many = count_heap_use(
        monitor, KeyTiming{std::chrono::milliseconds(0), std::chrono::milliseconds(500)});
    std::printf("  %-8s %10s %10s %14s\n", "lines", "allocs", "frees", "bytes");
    for (const HeapRun* run : {&one, &many})
        std::printf("  %-8zu %10llu %10llu %14llu\n", run->lines,
                    static_cast<unsigned long long>(run->allocations),
                    static_cast<unsigned long long>(run->frees),
                    static_cast<unsigned long long>(run->bytes));
    const long long extra =
        static_cast<long long>(many.allocations) - static_cast<long long>(one.allocations);
    std::printf("\n  allocations in %zu extra passes: %lld   expected: 0\n", many.lines - one.lines,
                extra);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parse_options(argc, argv);
        const pty::Command monitor{
            .arguments = {options.monitor},
            .added_environment = {std::string("LPTWATCH_TEST_PORT_VALUES=") + port_value}};
        const pty::Command floor{.arguments = {options.floor, printed_text}};
        // Line by line, so that each figure shows as soon as it is measured.
        if (std::setvbuf(stdout, nullptr, _IOLBF, 0) != 0)
            throw std::runtime_error("cannot make standard output line-buffered");
        report_pass_rates(floor, monitor, options);
        report_syscalls(monitor);
        report_heap(monitor);
        return 0;
    } catch (const std::exception& failure) {
        (void)std::fflush(stdout);
        (void)std::fprintf(stderr, "bench_linux: %s\n", failure.what());
        return 1;
    }
}
