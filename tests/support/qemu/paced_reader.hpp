// The host's end of the test machine's terminal line, read at the pace of a
// slow serial line. QEMU passes the guest's serial bytes on as fast as the
// host takes them, whatever speed the guest set: here the host takes them no
// faster than `bytes_per_second`, a byte at a time, so that the guest's own
// queue for the line backs up as on a real line of that speed. What QEMU has
// sent and the host not yet read waits in the socket between them; it is
// counted (FIONREAD) at each mark, so that a figure can leave it out and be
// the guest's alone. So is the time the reader waited for a byte that was
// due: the time the line was idle on the guest's side, with nothing to send.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "telnet.hpp"

class PacedReader {
public:
    using Clock = std::chrono::steady_clock;

    // Reads `line`, a connected socket, in a thread of its own until destroyed.
    // Whoever else reads the line must leave it alone meanwhile.
    PacedReader(int line, int bytes_per_second);
    ~PacedReader();
    PacedReader(const PacedReader&) = delete;
    PacedReader& operator=(const PacedReader&) = delete;

    struct Mark {
        std::size_t received;  // the bytes of text read so far
        std::size_t waiting;   // the bytes sent by QEMU and still unread in the socket
        Clock::duration idle;  // the time spent so far waiting for a byte that was due
        Clock::time_point at;
    };
    Mark mark() const;

    // The text read so far, the telnet framing taken out.
    std::string text() const;
    // Where `wanted` first stands in the text after `from`; npos while it has not come.
    std::size_t find(std::string_view wanted, std::size_t from) const;
    // When the last byte was read.
    Clock::time_point last_read() const;
    // Why the reading stopped, if it did: the line closed or failed.
    std::string failure() const;

private:
    void read_paced();

    int line_;
    Clock::duration byte_time_;
    mutable std::mutex guard_;
    telnet::Decoder decoder_;
    std::string text_;
    Clock::time_point last_read_;
    Clock::duration idle_{};
    std::string failure_;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};
