#include "terminal_reader.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr std::size_t recent_capacity = 160;
constexpr std::chrono::milliseconds poll_slice(20);

}  // namespace

std::optional<std::size_t> TerminalReader::read_chunk(std::chrono::milliseconds wait)
{
    const std::optional<std::size_t> got = session_.read_some(buffer_, wait);
    if (got && *got > 0) {
        total_lines_ += static_cast<std::size_t>(std::count(buffer_.data(), buffer_.data() + *got, '\n'));
        const std::size_t kept = std::min(*got, recent_capacity);
        recent_.append(buffer_.data() + *got - kept, kept);
        if (recent_.size() > recent_capacity)
            recent_.erase(0, recent_.size() - recent_capacity);
    }
    return got;
}

std::string TerminalReader::first_line(std::chrono::milliseconds limit)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<std::size_t> got = read_chunk(poll_slice);
        if (!got)
            continue;
        if (*got == 0)
            throw std::runtime_error("the program closed its terminal before a whole line");
        const std::string_view chunk(buffer_.data(), *got);
        const std::size_t end = chunk.find('\n');
        line.append(chunk.substr(0, end == std::string_view::npos ? chunk.size() : end + 1));
        if (end != std::string_view::npos)
            return line;
    }
    throw std::runtime_error("no line from the program within " + std::to_string(limit.count()) +
                             " ms");
}

std::size_t TerminalReader::lines_during(std::chrono::steady_clock::duration span)
{
    const std::size_t lines_before = total_lines_;
    const auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<std::size_t> got = read_chunk(poll_slice);
        if (!got)
            continue;
        if (*got == 0)
            throw std::runtime_error("the program closed its terminal while being measured");
    }
    return total_lines_ - lines_before;
}

void TerminalReader::drain_until_closed(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<std::size_t> got = read_chunk(poll_slice); got && *got == 0)
            return;
    }
    throw std::runtime_error("the program kept its terminal open for more than " +
                             std::to_string(limit.count()) + " ms");
}

std::string TerminalReader::recent_output() const
{
    std::string shown;
    for (const char c : recent_) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escaped[8];
            (void)std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            shown += escaped;
        } else
            shown += c;
    }
    return shown.empty() ? "(nothing)" : "\"" + shown + "\"";
}
