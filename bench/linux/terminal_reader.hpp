// Drains what a program writes on its pseudo-terminal and counts the lines,
// so that the program never blocks on a full terminal while it is measured.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "pty_session.hpp"

class TerminalReader {
public:
    explicit TerminalReader(pty::Session& session) : session_(session) {}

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
    // Bytes read into buffer_ (0: closed), or nothing when `wait` passed.
    std::optional<std::size_t> read_chunk(std::chrono::milliseconds wait);

    pty::Session& session_;
    std::array<char, 1 << 16> buffer_{};
    std::string recent_;
    std::size_t total_lines_ = 0;
};
