#include "paced_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

PacedReader::PacedReader(int line, int bytes_per_second)
    : line_(line), byte_time_(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                              bytes_per_second),
      last_read_(Clock::now()), reader_([this] { read_paced(); })
{
}

PacedReader::~PacedReader()
{
    stopping_ = true;
    reader_.join();
}

void PacedReader::read_paced()
{
    // Each byte is read once it is due: one byte time after the one before,
    // or, after a spell in which nothing came, one byte time after it came,
    // as a line that was idle carries the next byte as soon as it is sent.
    // A wake-up a little late is caught up, so that the rate holds.
    const auto catch_up = 4 * byte_time_;
    auto due = Clock::now();
    while (!stopping_) {
        const auto now = Clock::now();
        if (now < due) {
            std::this_thread::sleep_for(due - now);
            continue;
        }
        pollfd ready{line_, POLLIN, 0};
        const int polled = poll(&ready, 1, 5);
        const std::lock_guard lock(guard_);
        // However long the poll took: a byte that was there at once takes
        // no time to be seen.
        idle_ += Clock::now() - now;
        if (polled <= 0)
            continue;
        char byte = 0;
        const ssize_t got = read(line_, &byte, 1);
        if (got != 1) {
            failure_ =
                got == 0 ? "the terminal line closed"
                         : std::string("reading the terminal line failed: ") + std::strerror(errno);
            return;
        }
        const auto read_at = Clock::now();
        text_ += decoder_.decode({&byte, 1});
        due = std::max(due + byte_time_, read_at + byte_time_ - catch_up);
        last_read_ = read_at;
    }
}

PacedReader::Mark PacedReader::mark() const
{
    const std::lock_guard lock(guard_);
    int waiting = 0;
    if (ioctl(line_, FIONREAD, &waiting) != 0)
        waiting = 0;
    return {text_.size(), static_cast<std::size_t>(waiting), idle_, Clock::now()};
}

std::string PacedReader::text() const
{
    const std::lock_guard lock(guard_);
    return text_;
}

std::size_t PacedReader::find(std::string_view wanted, std::size_t from) const
{
    const std::lock_guard lock(guard_);
    return text_.find(wanted, from);
}

PacedReader::Clock::time_point PacedReader::last_read() const
{
    const std::lock_guard lock(guard_);
    return last_read_;
}

std::string PacedReader::failure() const
{
    const std::lock_guard lock(guard_);
    return failure_;
}
