// Drains what a program writes on its pseudo-terminal and counts the lines,
// so that the program never blocks on a full terminal while it is measured.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "pty/session.hpp"

class TerminalReader {
public:
    // Takes the session's output from then on.
    explicit TerminalReader(pty::Session& session);

    // The bytes up to and including the first line feed. Throws when none
    // comes within `limit` or the terminal closes first.
    std::string first_line(std::chrono::milliseconds limit);

    // Line feeds read until `span` has passed. Throws if the terminal closes.
    std::size_t lines_during(std::chrono::steady_clock::duration span);

    // Reads until every holder of the slave has closed it. Throws when that
    // takes longer than `limit`.
    void drain_until_closed(std::chrono::milliseconds limit);

    // Every line feed read so far, by any of the calls above.
    std::size_t total_lines() const { return total_lines_; }

    // The last bytes read, control characters escaped: for error messages.
    std::string recent_output() const;

private:
    void take(std::string_view chunk);

    pty::Session& session_;
    std::string first_line_;
    bool first_line_complete_ = false;
    std::string recent_;
    std::size_t total_lines_ = 0;
};
