#include "test_machine.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "process/spawn.hpp"
#include "socket/unix_socket.hpp"

namespace {

using namespace std::chrono_literals;

std::string tail_of(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return all.size() > 1500 ? all.substr(all.size() - 1500) : all;
}

bool on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

}  // namespace

TestMachine::TestMachine(const std::filesystem::path& kernel,
                         const std::filesystem::path& initramfs, std::chrono::seconds lifetime,
                         TerminalSink terminal_sink, const std::string& kernel_options,
                         const MachineHardware& hardware)
    : terminal_sink_(std::move(terminal_sink))
{
    for (const auto& needed : {kernel, initramfs})
        if (!std::filesystem::exists(needed))
            throw std::runtime_error("the test machine needs " + needed.string() +
                                     ", which is missing");
    if (!on_path("qemu-system-x86_64"))
        throw std::runtime_error(
            "qemu-system-x86_64 is not installed: run scripts/install-packages.sh vm as root");

    std::string folder = (std::filesystem::temp_directory_path() / "lptwatch-vm.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the machine's sockets: " +
                                 std::string(std::strerror(errno)));
    folder_ = folder;

    // A constructor that throws runs no destructor: what it has made so far
    // is released here.
    try {
        start_qemu(kernel, initramfs, lifetime, kernel_options, hardware);
        // QEMU waits for the terminal and the control line, in that order,
        // before it starts the machine; the monitor is there from the start.
        const auto deadline = Clock::now() + 20s;
        terminal_ = connect(folder_ / "terminal", deadline);
        control_ = connect(folder_ / "control", deadline);
        monitor_ = connect(folder_ / "monitor", deadline);
        monitor("");  // the greeting and the capabilities handshake
        report("ready", 60s);
    } catch (...) {
        release();
        throw;
    }
}

TestMachine::~TestMachine()
{
    release();
}

void TestMachine::release()
{
    for (process::Descriptor* line : {&terminal_, &control_, &monitor_})
        line->reset();
    end_qemu();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TestMachine::end_qemu()
{
    if (qemu_ <= 0)
        return;
    // `timeout` passes SIGTERM on to QEMU, which then ends at once. A
    // SIGKILL it would not pass on, so whatever is left after the grace is
    // killed as the process group of its own that `timeout` leads. `timeout`
    // is waited for without being reaped (WNOWAIT) until then, so that its
    // pid, the group's number, cannot be taken by another process meanwhile.
    kill(qemu_, SIGTERM);
    const auto deadline = Clock::now() + 5s;
    siginfo_t ended = {};
    while (waitid(P_PID, static_cast<id_t>(qemu_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    kill(-qemu_, SIGKILL);
    waitpid(std::exchange(qemu_, -1), nullptr, 0);
}

void TestMachine::start_qemu(const std::filesystem::path& kernel,
                             const std::filesystem::path& initramfs, std::chrono::seconds lifetime,
                             const std::string& kernel_options, const MachineHardware& hardware)
{
    const std::string sockets = folder_.string();
    char parallel_base[8];
    (void)std::snprintf(parallel_base, sizeof parallel_base, "0x%x", hardware.parallel_base);
    // A process group of its own, so that QEMU can be killed with `timeout`
    // (which --foreground leaves in its parent's group). Out of the
    // terminal's group, QEMU no longer gets its Ctrl-C: a test that dies of
    // one, or of anything, has `timeout` sent SIGTERM instead, by the
    // parent-death signal that setpriv sets.
    std::vector<std::string> arguments = {
        "setpriv",
        "--pdeathsig",
        "TERM",
        "timeout",
        "--foreground",
        "--kill-after=5",
        std::to_string(lifetime.count()),
        "qemu-system-x86_64",
        "-nodefaults",
        "-display",
        "none",
        "-no-reboot",
        // The PC the demo boots too, its serial lines and its parallel port.
        "-readconfig",
        LPTWATCH_PC_DESCRIPTION,
        "-set",
        std::string("device.parallel.iobase=") + parallel_base,
        // A VGA card gives the guest a text console, tty1, on the PC's keyboard.
        "-vga",
        "std",
        "-kernel",
        kernel.string(),
        "-initrd",
        initramfs.string(),
        "-append",
        "console=ttyS0 quiet panic=-1 " + kernel_options,
        "-chardev",
        "file,id=console,path=" + sockets + "/console.log",
        // Telnet framed, so that the host can send a break.
        "-chardev",
        "socket,id=terminal,path=" + sockets + "/terminal,server=on,wait=on,telnet=on",
        "-chardev",
        "socket,id=control,path=" + sockets + "/control,server=on,wait=on",
        "-qmp",
        "unix:" + sockets + "/monitor,server=on,wait=off",
    };
    arguments.insert(arguments.end(), hardware.qemu_arguments.begin(),
                     hardware.qemu_arguments.end());
    const process::ProgramImage image(std::move(arguments), {});
    qemu_ = process::spawn(image, {.log = folder_ / "qemu.log", .own_process_group = true});
}

process::Descriptor TestMachine::connect(const std::filesystem::path& socket_path,
                                         Clock::time_point deadline)
{
    bool qemu_ended = false;
    process::Descriptor line = unix_socket::connect_when_open(socket_path, deadline, [&] {
        qemu_ended = waitpid(qemu_, nullptr, WNOHANG) == qemu_;
        return !qemu_ended;
    });
    if (qemu_ended) {
        qemu_ = -1;
        lost("QEMU ended before it opened " + socket_path.filename().string());
    }
    if (!line.is_open())
        lost("QEMU did not open " + socket_path.filename().string() + " in time");
    return line;
}

std::string TestMachine::monitor(std::string_view command)
{
    if (command.empty())
        send(monitor_, "{\"execute\":\"qmp_capabilities\"}\n");
    else
        send(monitor_, R"({"execute":"human-monitor-command","arguments":{"command-line":")" +
                           std::string(command) + "\"}}\n");
    // Not written 10s: cppcheck 2.10 fails on that literal here and checks nothing of the file.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Only the answer counts: the greeting and events are skipped.
        for (std::size_t end; (end = monitor_input_.find('\n')) != std::string::npos;) {
            std::string line = monitor_input_.substr(0, end);
            monitor_input_.erase(0, end + 1);
            if (line.starts_with("{\"return\""))
                return line;
            if (line.starts_with("{\"error\""))
                lost("the monitor refused '" + std::string(command) + "': " + line);
        }
        pollfd ready = {monitor_.get(), POLLIN, 0};
        if (Clock::now() >= deadline || poll(&ready, 1, 100) < 0)
            lost("the monitor did not answer '" + std::string(command) + "'");
        if (ready.revents != 0) {
            char buffer[4096];
            const ssize_t got = read(monitor_.get(), buffer, sizeof buffer);
            if (got <= 0)
                lost("the monitor closed");
            monitor_input_.append(buffer, static_cast<std::size_t>(got));
        }
    }
}

void TestMachine::set_port(std::uint8_t value)
{
    monitor("o /b 0x378 " + std::to_string(value));
}

std::uint8_t TestMachine::port(std::uint16_t address)
{
    const std::string answer = monitor("i /b " + std::to_string(address));
    std::smatch value;
    if (!std::regex_search(answer, value, std::regex("= 0x([0-9a-f]+)")))
        lost("the monitor read the port as " + answer);
    return static_cast<std::uint8_t>(std::stoul(value[1], nullptr, 16));
}

void TestMachine::press(std::string_view keys)
{
    monitor("sendkey " + std::string(keys));
}

void TestMachine::type(std::string_view keys, bool then_break)
{
    send(terminal_, telnet::escape(keys) + std::string(then_break ? telnet::break_command : ""));
}

void TestMachine::send_break()
{
    send(terminal_, telnet::break_command);
}

void TestMachine::ask(std::string_view command)
{
    send(control_, std::string(command) + "\n");
}

std::string TestMachine::report(std::string_view first_word, std::chrono::milliseconds timeout)
{
    std::string found;
    const std::string prefix = std::string(first_word);
    wait_until(
        [&] {
            while (!reports_.empty()) {
                std::string line = std::move(reports_.front());
                reports_.pop_front();
                if (line == prefix || line.starts_with(prefix + " ")) {
                    found = line.substr(std::min(line.size(), prefix.size() + 1));
                    return true;
                }
                // Built once, on the way out of the loop.
                // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
                lost("the agent reported '" + line + "' while '" + prefix + "' was awaited");
            }
            return false;
        },
        timeout, "the agent's report '" + prefix + "'");
    return found;
}

void TestMachine::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                             std::string_view what)
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            lost("timed out waiting for " + std::string(what));
        read_available(50ms);
    }
}

void TestMachine::wait_for_quiet_terminal(std::chrono::milliseconds quiet,
                                          std::chrono::milliseconds timeout)
{
    last_terminal_output_ = Clock::now();
    wait_until([&] { return Clock::now() - last_terminal_output_ >= quiet; }, timeout,
               "the terminal to fall quiet");
}

void TestMachine::read_available(std::chrono::milliseconds wait)
{
    // A negative descriptor is left out of the poll.
    pollfd ready[] = {{terminal_held_ ? -1 : terminal_.get(), POLLIN, 0},
                      {control_.get(), POLLIN, 0}};
    if (poll(ready, 2, static_cast<int>(wait.count())) < 0 && errno != EINTR)
        lost("poll failed: " + std::string(std::strerror(errno)));
    char buffer[65536];
    if (ready[0].revents != 0) {
        const ssize_t got = read(terminal_.get(), buffer, sizeof buffer);
        if (got <= 0 && powering_off_) {
            terminal_.reset();
            return;
        }
        if (got <= 0)
            lost("the terminal line closed");
        last_terminal_output_ = Clock::now();
        terminal_sink_(terminal_decoder_.decode({buffer, static_cast<std::size_t>(got)}));
    }
    if (ready[1].revents != 0) {
        const ssize_t got = read(control_.get(), buffer, sizeof buffer);
        if (got <= 0 && powering_off_) {
            control_.reset();
            return;
        }
        if (got <= 0)
            lost("the control line closed");
        control_input_.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = control_input_.find('\n')) != std::string::npos;) {
            std::string line = control_input_.substr(0, end);
            control_input_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            reports_.push_back(std::move(line));
        }
    }
}

void TestMachine::send(const process::Descriptor& line, std::string_view bytes)
{
    // One write, so that keys and a break sent together arrive together.
    // A temporary argument lives until the call returns.
    // cppcheck-suppress danglingTemporaryLifetime
    const ssize_t written = write(line.get(), bytes.data(), bytes.size());
    if (written != static_cast<ssize_t>(bytes.size()))
        lost("cannot send to the machine: " + std::string(std::strerror(errno)));
}

int TestMachine::power_off(std::chrono::milliseconds timeout)
{
    ask("poweroff");
    powering_off_ = true;
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (waitpid(qemu_, &status, WNOHANG) != qemu_) {
        if (Clock::now() >= deadline)
            lost("the guest did not power off");
        read_available(50ms);
    }
    qemu_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void TestMachine::lost(const std::string& what)
{
    throw std::runtime_error("test machine: " + what + "\n--- QEMU:\n" +
                             tail_of(folder_ / "qemu.log") + "\n--- guest console:\n" +
                             tail_of(folder_ / "console.log"));
}
