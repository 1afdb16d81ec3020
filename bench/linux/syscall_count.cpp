#include "syscall_count.hpp"

#include <sstream>
#include <stdexcept>

#include "temporary_file.hpp"

namespace {

// The table of "strace -c -U calls,name": a count and a name per row,
// between dashed rules, the last row being the total.
std::map<std::string, std::uint64_t> parse_summary(const std::string& summary)
{
    std::map<std::string, std::uint64_t> calls;
    std::istringstream rows(summary);
    std::string row;
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::uint64_t count = 0;
        std::string name;
        if (fields >> count >> name && name != "total")
            calls[name] += count;
    }
    if (calls.empty())
        throw std::runtime_error("strace reported no system calls:\n" + summary);
    return calls;
}

}  // namespace

SyscallRun count_syscalls(const pty::Command& program, std::optional<KeyTiming> timing)
{
    const TemporaryFile report("bench-linux-strace");
    const pty::Command traced = pty::wrapped_in(
        {"strace", "-f", "-c", "-U", "calls,name", "-o", report.path(), "--"}, program);
    const RunResult run = run_until_key(traced, timing);
    return {run.lines, parse_summary(report.contents())};
}
