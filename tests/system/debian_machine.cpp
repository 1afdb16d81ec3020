#include "debian_machine.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// What execve takes: the strings' own characters, then a null pointer.
std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    std::ranges::transform(strings, std::back_inserter(pointers),
                           [](std::string& text) { return text.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `arguments` in a process group of its own, killed as one at the
// end, with its output into `log`.
pid_t spawn(std::vector<std::string> arguments, const std::filesystem::path& log)
{
    std::vector<char*> argv = c_strings(arguments);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t started = -1;
    const int failed = posix_spawnp(&started, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
    return started;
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
        int status = 0;
        if (waitpid(overlay, &status, 0) != overlay || status != 0)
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
    if (monitor_ >= 0)
        close(std::exchange(monitor_, -1));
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
    if (monitor_ >= 0)
        close(monitor_);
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
        pollfd ready = {monitor_, POLLIN, 0};
        if (SerialLine::Clock::now() >= deadline || poll(&ready, 1, 100) < 0)
            throw std::runtime_error("QEMU's monitor did not answer");
        if (ready.revents != 0) {
            char buffer[1024];
            const ssize_t got = read(monitor_, buffer, sizeof buffer);
            if (got <= 0)
                throw std::runtime_error("QEMU's monitor closed");
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return answer;
}

std::string DebianMachine::monitor(const std::string& command)
{
    if (monitor_ < 0) {
        monitor_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::string path = (folder_ / "monitor").string();
        std::memcpy(address.sun_path, path.c_str(),
                    std::min(path.size() + 1, sizeof address.sun_path));
        if (monitor_ < 0 ||
            connect(monitor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot reach QEMU's monitor: " +
                                     std::string(std::strerror(errno)));
        read_monitor_prompt();  // the greeting
    }
    const std::string line = command + "\n";
    if (write(monitor_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("QEMU's monitor closed");
    return read_monitor_prompt();
}

void DebianMachine::set_port(std::uint8_t value)
{
    monitor("o /b 0x378 " + std::to_string(value));
}
