// The emulated PC that machine/pc.cfg describes, with its parallel port at
// 0x378 unless moved, running a Debian kernel and the test initramfs. The
// host sets the port's latch through the monitor, types on the terminal line
// (ttyS1, telnet framed so that it can send a break) and talks to the
// guest's agent on the control line (ttyS2).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "process/descriptor.hpp"
#include "telnet.hpp"

// What may differ from one test machine's hardware to another's.
struct MachineHardware {
    std::uint16_t parallel_base = 0x378;           // where the ISA parallel port sits
    std::vector<std::string> qemu_arguments = {};  // more, such as -icount
};

class TestMachine {
public:
    using Clock = std::chrono::steady_clock;
    using TerminalSink = std::function<void(std::string_view)>;

    // Boots the machine and waits until its agent is ready. `lifetime`
    // bounds the whole QEMU run; `kernel_options` go on the kernel's command
    // line. Throws std::runtime_error when it cannot.
    TestMachine(const std::filesystem::path& kernel, const std::filesystem::path& initramfs,
                std::chrono::seconds lifetime, TerminalSink terminal_sink,
                const std::string& kernel_options = "", const MachineHardware& hardware = {});
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    // The port's latch, through the monitor; port() reads any of its
    // registers (data 0x378, status 0x379, control 0x37A).
    void set_port(std::uint8_t value);
    std::uint8_t port(std::uint16_t address = 0x378);

    // Keys pressed together on the PC's keyboard, as QEMU's sendkey names
    // them: "x", "ctrl-pause".
    void press(std::string_view keys);

    // Keys on the guest terminal, then the break condition if asked, in one
    // piece so that they arrive together.
    void type(std::string_view keys, bool then_break = false);
    void send_break();

    // One command line to the agent, and its next report that starts with
    // `first_word`: the rest of that line. The terminal keeps being read.
    void ask(std::string_view command);
    std::string report(std::string_view first_word, std::chrono::milliseconds timeout);

    // While held, the terminal's output is left unread, so that it backs up
    // into the guest as on a line whose other end no longer reads.
    void hold_terminal(bool held) { terminal_held_ = held; }
    // The host's end of the terminal line, for a reader of its own while the
    // terminal is held.
    int terminal_line() const { return terminal_.get(); }

    // Reads the terminal and the control line until `done` is true.
    void wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                    std::string_view what);

    // Reads until the terminal has been quiet for `quiet`.
    void wait_for_quiet_terminal(std::chrono::milliseconds quiet,
                                 std::chrono::milliseconds timeout);

    // Asks the agent to end and waits for the guest to power itself off;
    // the QEMU exit status.
    int power_off(std::chrono::milliseconds timeout);

private:
    void start_qemu(const std::filesystem::path& kernel, const std::filesystem::path& initramfs,
                    std::chrono::seconds lifetime, const std::string& kernel_options,
                    const MachineHardware& hardware);
    void release();   // everything the machine holds, QEMU ended for sure
    void end_qemu();  // and `timeout` around it
    process::Descriptor connect(const std::filesystem::path& socket, Clock::time_point deadline);
    std::string monitor(std::string_view command);
    void read_available(std::chrono::milliseconds wait);
    void send(const process::Descriptor& line, std::string_view bytes);
    [[noreturn]] void lost(const std::string& what);

    std::filesystem::path folder_;
    pid_t qemu_ = -1;
    process::Descriptor terminal_;
    process::Descriptor control_;
    process::Descriptor monitor_;
    std::string monitor_input_;
    std::string control_input_;
    std::deque<std::string> reports_;
    telnet::Decoder terminal_decoder_;
    TerminalSink terminal_sink_;
    Clock::time_point last_terminal_output_;
    bool powering_off_ = false;  // the lines may close now
    bool terminal_held_ = false;
};
