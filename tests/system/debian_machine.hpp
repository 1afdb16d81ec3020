// The PC of machine/debian-pc.cfg as a user's Debian 12 runs on it: UEFI
// firmware with Secure Boot and Microsoft's keys enrolled, or without, the
// system disk (its writes kept apart and dropped at the end, so the cached
// disk never changes), a second drive holding the package, the parallel
// port at 0x378, and two serial lines: ttyS0, the kernel's console with a
// login, and ttyS1, another login.
#pragma once

#include <filesystem>

#include "qemu/qemu_machine.hpp"

enum class SecureBoot { on, off };

class DebianMachine : public QemuMachine {
public:
    // Starts the machine; it boots while the lines are read. Throws when QEMU
    // cannot start.
    DebianMachine(const std::filesystem::path& disk, const std::filesystem::path& package_drive,
                  SecureBoot secure_boot);

    SerialLine& console() { return line("console"); }
    SerialLine& terminal() { return line("terminal"); }
};
