#include "heap_count.hpp"

#include <regex>
#include <stdexcept>
#include <string>

#include "temporary_file.hpp"

namespace {

std::uint64_t without_separators(std::string digits)
{
    std::erase(digits, ',');
    return std::stoull(digits);
}

// "total heap usage: 1 allocs, 1 frees, 72,704 bytes allocated"
HeapRun parse_summary(const std::string& log, std::size_t lines)
{
    static const std::regex usage(
        R"(total heap usage: ([0-9,]+) allocs, ([0-9,]+) frees, ([0-9,]+) bytes allocated)");
    std::smatch found;
    if (!std::regex_search(log, found, usage))
        throw std::runtime_error("valgrind's log has no heap summary:\n" + log);
    return {lines, without_separators(found[1]), without_separators(found[2]),
            without_separators(found[3])};
}

}  // namespace

HeapRun count_heap_use(const pty::Command& program, std::optional<KeyTiming> timing)
{
    const TemporaryFile log("bench-linux-valgrind");
    const pty::Command checked =
        pty::wrapped_in({"valgrind", "--tool=memcheck", "--log-file=" + log.path(), "--"}, program);
    const RunResult run = run_until_key(checked, timing);
    return parse_summary(log.contents(), run.lines);
}
