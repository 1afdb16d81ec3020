#include "debian_machine.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "process/spawn.hpp"
#include "socket/unix_socket.hpp"

using namespace std::chrono_literals;

namespace {

constexpr const char* firmware_folder = "/usr/share/OVMF";

// The firmware's code, and the variables it starts from: with Secure Boot,
// the store with Microsoft's keys, which signed Debian's shim.
struct Firmware {
    const char* code;
    const char* variables;
};

Firmware firmware(SecureBoot secure_boot)
{
    if (secure_boot == SecureBoot::on)
        return {"OVMF_CODE_4M.secboot.fd", "OVMF_VARS_4M.ms.fd"};
    return {"OVMF_CODE_4M.fd", "OVMF_VARS_4M.fd"};
}

// Starts `arguments` in a process group of its own, killed as one at the
// end, with its output into `log`.
pid_t spawn(std::vector<std::string> arguments, const std::filesystem::path& log)
{
    const process::ProgramImage image(std::move(arguments), {});
    return process::spawn(image, {.log = log, .own_process_group = true});
}

// The whole run, boots and reboots included, ends within this.
constexpr auto lifetime = 1200s;

}  // namespace

DebianMachine::DebianMachine(const std::filesystem::path& disk, std::filesystem::path package_drive,
                             SecureBoot secure_boot)
    : package_drive_(std::move(package_drive)), secure_boot_(secure_boot)
{
    std::string folder =
        (std::filesystem::temp_directory_path() / "lptwatch-system.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the machine: " +
                                 std::string(std::strerror(errno)));
    folder_ = folder;
    try {
        // The firmware writes its variables; each machine gets a fresh copy.
        std::filesystem::copy_file(std::filesystem::path(firmware_folder) /
                                       firmware(secure_boot).variables,
                                   folder_ / "variables.fd");
        // The system disk's writes go to an overlay of the machine's own,
        // kept while it is switched off and on again.
        const pid_t overlay = spawn({"qemu-img", "create", "-q", "-f", "qcow2", "-F", "raw", "-b",
                                     disk.string(), (folder_ / "system.qcow2").string()},
                                    folder_ / "qemu-img.log");
        if (process::wait_for(overlay) != 0)
            throw std::runtime_error("qemu-img could not make the disk's overlay: " +
                                     log_text("qemu-img.log"));
        start();
    } catch (...) {
        stop_qemu();
        std::filesystem::remove_all(folder_);
        throw;
    }
}

void DebianMachine::start()
{
    start_qemu();
    // QEMU starts the machine once both lines are connected, in order.
    const auto deadline = SerialLine::Clock::now() + 30s;
    if (console_ == nullptr) {
        console_ = std::make_unique<SerialLine>(folder_ / "console", deadline);
        terminal_ = std::make_unique<SerialLine>(folder_ / "terminal", deadline);
    } else {
        console_->connect(folder_ / "console", deadline);
        terminal_->connect(folder_ / "terminal", deadline);
    }
}

void DebianMachine::switch_on_again(std::chrono::seconds timeout)
{
    const auto deadline = SerialLine::Clock::now() + timeout;
    while (waitpid(qemu_, nullptr, WNOHANG) == 0) {
        if (SerialLine::Clock::now() >= deadline)
            throw std::runtime_error("the machine did not switch itself off in time");
        std::this_thread::sleep_for(100ms);
    }
    qemu_ = -1;
    monitor_.reset();
    start();
}

std::string DebianMachine::log_text(const std::string& name) const
{
    std::ifstream log(folder_ / name);
    return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
}

DebianMachine::~DebianMachine()
{
    console_.reset();
    terminal_.reset();
    monitor_.reset();
    stop_qemu();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void DebianMachine::start_qemu()
{
    const std::string here = folder_.string();
    const Firmware chosen = firmware(secure_boot_);
    // `timeout` ends QEMU for sure, should this process die without ending it.
    std::vector<std::string> arguments = {
        "timeout",
        "--kill-after=5",
        std::to_string(lifetime.count()),
        "qemu-system-x86_64",
        "-accel",
        "tcg",
        "-machine",
        "q35,smm=on",
        "-m",
        "1024",
        "-smp",
        "1",
        "-nodefaults",
        "-display",
        "none",
        // Secure Boot's variables may be written only from the firmware's
        // system management mode.
        "-global",
        "driver=cfi.pflash01,property=secure,value=on",
        "-drive",
        "if=pflash,format=raw,unit=0,readonly=on,file=" +
            (std::filesystem::path(firmware_folder) / chosen.code).string(),
        "-drive",
        "if=pflash,format=raw,unit=1,file=" + here + "/variables.fd",
        "-drive",
        "if=virtio,format=qcow2,file=" + here + "/system.qcow2",
        "-drive",
        "if=virtio,format=raw,readonly=on,file=" + package_drive_.string(),
        "-chardev",
        "socket,id=console,path=" + here + "/console,server=on,wait=on,mux=on",
        "-serial",
        "chardev:console",
        "-chardev",
        "socket,id=terminal,path=" + here + "/terminal,server=on,wait=on,mux=on",
        "-serial",
        "chardev:terminal",
        "-chardev",
        "null,id=printer",
        "-device",
        "isa-parallel,chardev=printer",
        "-monitor",
        "unix:" + here + "/monitor,server=on,wait=off",
    };
    qemu_ = spawn(arguments, folder_ / "qemu.log");
}

void DebianMachine::stop_qemu()
{
    if (qemu_ <= 0)
        return;
    kill(-qemu_, SIGKILL);
    waitpid(qemu_, nullptr, 0);
    qemu_ = -1;
}

std::string DebianMachine::read_monitor_prompt()
{
    std::string answer;
    // Not written 10s: cppcheck 2.10 fails on that literal.
    const auto deadline = SerialLine::Clock::now() + std::chrono::seconds(10);
    while (!answer.ends_with("(qemu) ")) {
        pollfd ready = {monitor_.get(), POLLIN, 0};
        if (SerialLine::Clock::now() >= deadline || poll(&ready, 1, 100) < 0)
            throw std::runtime_error("QEMU's monitor did not answer");
        if (ready.revents != 0) {
            char buffer[1024];
            const ssize_t got = read(monitor_.get(), buffer, sizeof buffer);
            if (got <= 0)
                throw std::runtime_error("QEMU's monitor closed");
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return answer;
}

std::string DebianMachine::monitor(const std::string& command)
{
    if (!monitor_.is_open()) {
        // Listening since QEMU started: one try.
        monitor_ = unix_socket::connect_when_open(
            folder_ / "monitor", SerialLine::Clock::now() + 1s,
            [tried = false]() mutable { return !std::exchange(tried, true); });
        if (!monitor_.is_open())
            throw std::runtime_error("cannot reach QEMU's monitor");
        read_monitor_prompt();  // the greeting
    }
    const std::string line = command + "\n";
    if (write(monitor_.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("QEMU's monitor closed");
    return read_monitor_prompt();
}

void DebianMachine::set_port(std::uint8_t value)
{
    monitor("o /b 0x378 " + std::to_string(value));
}
