// One serial line of an emulated PC, as the host has it: a Unix socket that
// QEMU serves, telnet framed so that it can carry the break condition. What
// the guest writes is kept both as the bytes that came and as the screen a
// terminal (libvterm) shows of them; keys and the break go back. The line is
// read by its machine (QemuMachine), with the machine's other lines.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "process/descriptor.hpp"
#include "screen/terminal_screen.hpp"
#include "telnet.hpp"

class SerialLine {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(std::string_view)>;

    explicit SerialLine(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    // Keys, then the break condition if asked, in one write, so that they
    // arrive together.
    void type(std::string_view keys, bool then_break = false);
    void send_break();

    // Every byte the guest wrote since the line was last cleared, what a
    // terminal shows of them, and when the last of them came.
    const std::string& output() const { return output_; }
    TerminalScreen& screen() { return screen_; }
    Clock::time_point last_output() const { return last_output_; }
    // The output and the screen forgotten.
    void clear();
    // Takes the oldest whole line of the output away, without its line end:
    // for a line that carries reports a line at a time.
    std::optional<std::string> take_line();

    // From now on the guest's bytes go to `sink` alone, neither kept nor
    // shown: for a reader that only counts them, at the host's full pace.
    void hand_to(Sink sink) { sink_ = std::move(sink); }

    // While held, the line is left unread, so that its output backs up into
    // the guest as on a line whose other end no longer reads.
    void hold(bool held) { held_ = held; }
    bool held() const { return held_; }

    // For the machine: the socket, connected anew at each start of QEMU,
    // and what came on it.
    void connect(process::Descriptor socket);
    const process::Descriptor& socket() const { return socket_; }
    void close() { socket_.reset(); }
    void take(std::string_view received);

private:
    void send(std::string_view bytes);

    std::string name_;
    process::Descriptor socket_;
    telnet::Decoder decoder_;
    std::string output_;
    TerminalScreen screen_{24, 80};
    Sink sink_;
    Clock::time_point last_output_ = Clock::now();
    bool held_ = false;
};
