// A PC emulated by QEMU (TCG) as a user's Debian 12 runs on it: q35 with
// UEFI firmware (Debian's OVMF, with Secure Boot and Microsoft's keys
// enrolled, or without), the system disk (its writes kept apart and dropped
// at the end, so the cached disk never changes), a second drive holding the
// package, a parallel port at 0x378 on the LPC bridge, and two serial lines:
// ttyS0, the kernel's console with a login, and ttyS1, another login.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "process/descriptor.hpp"
#include "serial_line.hpp"

enum class SecureBoot { on, off };

class DebianMachine {
public:
    // Starts the machine; it boots while the lines are read. Throws when QEMU
    // cannot start.
    DebianMachine(const std::filesystem::path& disk, std::filesystem::path package_drive,
                  SecureBoot secure_boot);
    ~DebianMachine();
    DebianMachine(const DebianMachine&) = delete;
    DebianMachine& operator=(const DebianMachine&) = delete;

    SerialLine& console() { return *console_; }
    SerialLine& terminal() { return *terminal_; }

    // The port's data latch, as the hardware wired to it would set it.
    void set_port(std::uint8_t value);

    // Once the guest has switched the machine off, within `timeout`, switches
    // it on again, its disk and firmware variables as the guest left them;
    // the lines go on where they were.
    void switch_on_again(std::chrono::seconds timeout);

private:
    void start();
    void start_qemu();
    std::string log_text(const std::string& name) const;
    void stop_qemu();
    // A command line to the monitor, and what it answers up to its next prompt.
    std::string monitor(const std::string& command);
    std::string read_monitor_prompt();

    std::filesystem::path package_drive_;
    SecureBoot secure_boot_;
    std::filesystem::path folder_;
    pid_t qemu_ = -1;
    std::unique_ptr<SerialLine> console_;
    std::unique_ptr<SerialLine> terminal_;
    process::Descriptor monitor_;
};
