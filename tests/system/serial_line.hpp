// One serial line of the system test's machine, as the person at a serial
// terminal has it: what the guest writes, kept both as the bytes that came
// and as the screen a terminal (libvterm) shows of them, and the keys and the
// break condition sent back. QEMU serves the line on a Unix socket behind its
// multiplexer, whose escape Ctrl-A then b puts a break on the line.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "process/descriptor.hpp"
#include "screen/terminal_screen.hpp"

class SerialLine {
public:
    using Clock = std::chrono::steady_clock;

    // Connects to QEMU's socket for the line; throws when it cannot by `deadline`.
    SerialLine(const std::filesystem::path& socket, Clock::time_point deadline);

    // The line again, from a QEMU started anew; what came before is kept.
    void connect(const std::filesystem::path& socket, Clock::time_point deadline);

    void type(std::string_view keys);
    void send_break();

    // Reads until `done` holds, throwing with `what` when `timeout` passes first.
    void wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                    std::string_view what);
    // Reads until `text` has come since `from` (an offset in output());
    // the offset just past it.
    std::size_t wait_for(std::string_view text, std::size_t from,
                         std::chrono::milliseconds timeout);
    // Reads for `duration`, whatever comes.
    void read_for(std::chrono::milliseconds duration);

    // Every byte the guest wrote on the line, and what a terminal shows of them.
    const std::string& output() const { return output_; }
    const TerminalScreen& screen() const { return screen_; }

private:
    void send(const std::string& bytes);
    void read_available(std::chrono::milliseconds wait);

    process::Descriptor socket_;
    std::string output_;
    TerminalScreen screen_{24, 80};
};
