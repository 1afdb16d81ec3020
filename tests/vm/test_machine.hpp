// The tests' PC of machine/pc.cfg, with its parallel port at 0x378 unless
// moved, running a Debian kernel and the test initramfs. The host types on
// the terminal line (ttyS1) and talks to the guest's agent on the control
// line (ttyS2); the kernel's console (ttyS0) is kept in a log.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "qemu/qemu_machine.hpp"

// What a boot adds to the PC of pc.cfg.
struct PcAdditions {
    std::string kernel_options = {};             // on the kernel's command line
    std::vector<std::string> descriptions = {};  // files of machine/, such as second-port.cfg
    std::vector<std::string> settings = {};      // for -set, such as the port's base
};

class TestMachine : public QemuMachine {
public:
    // Boots the machine and waits until its agent is ready. `lifetime`
    // bounds the whole QEMU run. Throws std::runtime_error when it cannot.
    TestMachine(const std::filesystem::path& kernel, const std::filesystem::path& initramfs,
                std::chrono::seconds lifetime, const PcAdditions& additions = {});

    SerialLine& terminal() { return line("terminal"); }

    // One command line to the agent, and its next report that starts with
    // `first_word`: the rest of that line. The terminal keeps being read.
    void ask(std::string_view command);
    std::string report(std::string_view first_word, std::chrono::milliseconds timeout);

    // Reads until the terminal has been quiet for `quiet`.
    void wait_for_quiet_terminal(std::chrono::milliseconds quiet,
                                 std::chrono::milliseconds timeout);

    // Asks the agent to end and waits for the guest to power itself off;
    // the QEMU exit status.
    int power_off(std::chrono::milliseconds timeout);
};
