// An emulated PC in QEMU (TCG), as its description in machine/ gives it:
// started and stopped, its serial lines read and written, its parallel
// port's latch set and its registers read through the monitor (QMP), its
// keyboard pressed, switched off and on again, its logs kept for the message
// of a failure. Each machine has a folder of its own for its sockets, its
// logs and whatever files of its own a boot gives it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "process/descriptor.hpp"
#include "serial_line.hpp"

struct QemuBoot {
    // The PC's descriptions for -readconfig, in order: the machine, then any
    // additions of this boot's own.
    std::vector<std::filesystem::path> descriptions = {};
    // Settings for -set, "GROUP.ID.PROPERTY=VALUE", such as where a drive's
    // file is.
    std::vector<std::string> settings = {};
    // The chardevs that lead to the host as serial lines, in the order QEMU
    // waits for them to connect before it starts the machine.
    std::vector<std::string> lines = {};
    // The chardevs written to a log in the folder, NAME.log.
    std::vector<std::string> logs = {};
    // A Linux kernel booted by QEMU itself, rather than by the firmware from
    // a disk.
    std::filesystem::path kernel = {};
    std::filesystem::path initramfs = {};
    std::string kernel_command_line = {};
    // The whole run ends within this, whatever becomes of the test.
    std::chrono::seconds lifetime{600};
    // The machine ends, rather than starting again, when the guest resets it.
    bool ends_at_reset = false;
};

class QemuMachine {
public:
    using Clock = SerialLine::Clock;

    // Makes the machine's folder, named after `kind`; nothing runs yet.
    explicit QemuMachine(std::string_view kind);
    virtual ~QemuMachine();
    QemuMachine(const QemuMachine&) = delete;
    QemuMachine& operator=(const QemuMachine&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // Starts QEMU and connects to its lines and its monitor. Throws
    // std::runtime_error when it cannot.
    void boot(QemuBoot boot);
    // Once the guest has switched the machine off, within `timeout`, starts
    // it again as it was booted, its files as the guest left them; each
    // line goes on where it was.
    void boot_again(std::chrono::milliseconds timeout);
    // Reads the lines, which may close now, until QEMU has ended; its exit
    // status.
    int wait_for_end(std::chrono::milliseconds timeout);

    SerialLine& line(std::string_view name);

    // The port's data latch, as the hardware wired to it would set it (the
    // port at `data`, 0x378 unless the machine has moved it), and any of its
    // registers read back (data 0x378, status 0x379, control 0x37A).
    void set_port(std::uint8_t value, std::uint16_t data = 0x378);
    std::uint8_t port(std::uint16_t address = 0x378);

    // Keys pressed together on the PC's keyboard, as QEMU's sendkey names
    // them: "x", "ctrl-pause".
    void press(std::string_view keys);

    // Reads every line that is not held until `done` is true.
    void wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                    std::string_view what);
    // Reads until `text` has come on `line` since `from` (an offset in its
    // output); the offset just past it.
    std::size_t wait_for(const SerialLine& line, std::string_view text, std::size_t from,
                         std::chrono::milliseconds timeout);
    // Reads for `duration`, whatever comes.
    void read_for(std::chrono::milliseconds duration);

    // Throws what went wrong, with the end of QEMU's log, of each log and of
    // each line's output.
    [[noreturn]] void lost(const std::string& what) const;

private:
    void start_qemu();
    void connect_all();
    void end_qemu();
    std::string monitor(std::string_view command);
    void read_available(std::chrono::milliseconds wait);

    std::filesystem::path folder_;
    QemuBoot boot_;
    pid_t qemu_ = -1;
    std::vector<std::unique_ptr<SerialLine>> lines_;
    process::Descriptor monitor_;
    std::string monitor_input_;
    bool ending_ = false;  // the lines may close now
};
