#include "terminal_reader.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr std::size_t recent_capacity = 160;

}  // namespace

TerminalReader::TerminalReader(pty::Session& session) : session_(session)
{
    session_.on_output([this](std::string_view chunk) { take(chunk); });
}

void TerminalReader::take(std::string_view chunk)
{
    total_lines_ += static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
    if (!first_line_complete_) {
        const std::size_t end = chunk.find('\n');
        first_line_complete_ = end != std::string_view::npos;
        first_line_.append(chunk.substr(0, first_line_complete_ ? end + 1 : chunk.size()));
    }
    const std::size_t kept = std::min(chunk.size(), recent_capacity);
    recent_.append(chunk.substr(chunk.size() - kept));
    if (recent_.size() > recent_capacity)
        recent_.erase(0, recent_.size() - recent_capacity);
}

std::string TerminalReader::first_line(std::chrono::milliseconds limit)
{
    session_.pump_until([this] { return first_line_complete_ || session_.closed(); }, limit);
    if (first_line_complete_)
        return first_line_;
    if (session_.closed())
        throw std::runtime_error("the program closed its terminal before a whole line");
    throw std::runtime_error("no line from the program within " + std::to_string(limit.count()) +
                             " ms");
}

std::size_t TerminalReader::lines_during(std::chrono::steady_clock::duration span)
{
    const std::size_t lines_before = total_lines_;
    if (session_.pump_until([this] { return session_.closed(); }, span))
        throw std::runtime_error("the program closed its terminal while being measured");
    return total_lines_ - lines_before;
}

void TerminalReader::drain_until_closed(std::chrono::milliseconds limit)
{
    if (!session_.pump_until([this] { return session_.closed(); }, limit))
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
