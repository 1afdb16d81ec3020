#include "qemu_machine.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "process/spawn.hpp"
#include "socket/unix_socket.hpp"

namespace {

using namespace std::chrono_literals;

std::string tail(const std::string& text)
{
    return text.size() > 1500 ? text.substr(text.size() - 1500) : text;
}

std::string file_text(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

QemuMachine::QemuMachine(std::string_view kind)
{
    if (!on_path("qemu-system-x86_64"))
        throw std::runtime_error(
            "qemu-system-x86_64 is not installed: run scripts/install-packages.sh as root");
    std::string made =
        (std::filesystem::temp_directory_path() / ("lptwatch-" + std::string(kind) + ".XXXXXX"))
            .string();
    if (mkdtemp(made.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the machine: " +
                                 std::string(std::strerror(errno)));
    folder_ = made;
}

QemuMachine::~QemuMachine()
{
    lines_.clear();
    monitor_.reset();
    end_qemu();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void QemuMachine::boot(QemuBoot boot)
{
    for (const auto& needed : {boot.kernel, boot.initramfs})
        if (!needed.empty() && !std::filesystem::exists(needed))
            throw std::runtime_error("the machine needs " + needed.string() + ", which is missing");
    boot_ = std::move(boot);
    std::transform(boot_.lines.begin(), boot_.lines.end(), std::back_inserter(lines_),
                   [](const std::string& name) { return std::make_unique<SerialLine>(name); });
    start_qemu();
    connect_all();
}

void QemuMachine::boot_again(std::chrono::milliseconds timeout)
{
    const int status = wait_for_end(timeout);
    if (status != 0)
        lost("QEMU ended with status " + std::to_string(status) + " at the guest's power-off");
    start_qemu();
    connect_all();
}

void QemuMachine::start_qemu()
{
    // A process group of its own, so that QEMU can be killed with `timeout`
    // (which --foreground leaves in its parent's group). Out of the
    // terminal's group, QEMU no longer gets its Ctrl-C: a test that dies of
    // one, or of anything, has `timeout` sent SIGTERM instead, by the
    // parent-death signal that setpriv sets.
    std::vector<std::string> arguments = {
        "setpriv", "--pdeathsig", "TERM", "timeout", "--foreground", "--kill-after=5",
        std::to_string(boot_.lifetime.count()), "qemu-system-x86_64",
        // What -readconfig cannot say: no device but the described ones, no
        // window.
        "-nodefaults", "-display", "none"};
    if (boot_.ends_at_reset)
        arguments.emplace_back("-no-reboot");
    for (const auto& description : boot_.descriptions)
        arguments.insert(arguments.end(), {"-readconfig", description.string()});
    for (const std::string& setting : boot_.settings)
        arguments.insert(arguments.end(), {"-set", setting});
    if (!boot_.kernel.empty())
        arguments.insert(arguments.end(),
                         {"-kernel", boot_.kernel.string(), "-initrd", boot_.initramfs.string(),
                          "-append", boot_.kernel_command_line});
    // Where the described PC's chardevs lead on the host, and the monitor.
    for (const std::string& log : boot_.logs) {
        std::string chardev = "file,id=" + log;
        chardev += ",path=" + (folder_ / log).string() + ".log";
        arguments.insert(arguments.end(), {"-chardev", chardev});
    }
    for (const std::string& name : boot_.lines) {
        std::string chardev = "socket,id=" + name;
        chardev += ",path=" + (folder_ / name).string() + ",server=on,wait=on,telnet=on";
        arguments.insert(arguments.end(), {"-chardev", chardev});
    }
    arguments.insert(arguments.end(),
                     {"-qmp", "unix:" + (folder_ / "monitor").string() + ",server=on,wait=off"});
    ending_ = false;
    const process::ProgramImage image(std::move(arguments), {});
    qemu_ = process::spawn(image, {.log = folder_ / "qemu.log", .own_process_group = true});
}

void QemuMachine::connect_all()
{
    // QEMU waits for the lines, in their order, before it starts the
    // machine; the monitor is there from the start.
    const auto deadline = Clock::now() + 30s;
    const auto connect = [&](const std::string& name) {
        bool qemu_ended = false;
        process::Descriptor socket = unix_socket::connect_when_open(folder_ / name, deadline, [&] {
            qemu_ended = waitpid(qemu_, nullptr, WNOHANG) == qemu_;
            return !qemu_ended;
        });
        if (qemu_ended) {
            qemu_ = -1;
            lost("QEMU ended before it opened " + name);
        }
        if (!socket.is_open())
            lost("QEMU did not open " + name + " in time");
        return socket;
    };
    for (const auto& serial : lines_)
        serial->connect(connect(serial->name()));
    monitor_ = connect("monitor");
    monitor_input_.clear();
    monitor("");  // the greeting and the capabilities handshake
}

void QemuMachine::end_qemu()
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

int QemuMachine::wait_for_end(std::chrono::milliseconds timeout)
{
    ending_ = true;
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (waitpid(qemu_, &status, WNOHANG) != qemu_) {
        if (Clock::now() >= deadline)
            lost("the guest did not switch the machine off");
        read_available(50ms);
    }
    qemu_ = -1;
    monitor_.reset();
    for (const auto& serial : lines_)
        serial->close();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

SerialLine& QemuMachine::line(std::string_view name)
{
    const auto found = std::find_if(lines_.begin(), lines_.end(),
                                    [&](const auto& serial) { return serial->name() == name; });
    if (found == lines_.end())
        throw std::logic_error("the machine has no line " + std::string(name));
    return **found;
}

std::string QemuMachine::monitor(std::string_view command)
{
    const std::string request =
        command.empty() ? std::string(R"({"execute":"qmp_capabilities"})")
                        : R"({"execute":"human-monitor-command","arguments":{"command-line":")" +
                              std::string(command) + "\"}}";
    const std::string sent = request + "\n";
    if (write(monitor_.get(), sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
        lost("cannot reach the monitor: " + std::string(std::strerror(errno)));
    // Not written 10s: cppcheck 2.10 fails on that literal here and checks nothing of the file.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Only the answer counts: the greeting and events are skipped.
        for (std::size_t end; (end = monitor_input_.find('\n')) != std::string::npos;) {
            std::string answer = monitor_input_.substr(0, end);
            monitor_input_.erase(0, end + 1);
            if (answer.starts_with("{\"return\""))
                return answer;
            if (answer.starts_with("{\"error\""))
                lost("the monitor refused '" + std::string(command) + "': " + answer);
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

void QemuMachine::set_port(std::uint8_t value, std::uint16_t data)
{
    monitor("o /b " + std::to_string(data) + " " + std::to_string(value));
}

std::uint8_t QemuMachine::port(std::uint16_t address)
{
    const std::string answer = monitor("i /b " + std::to_string(address));
    std::smatch value;
    if (!std::regex_search(answer, value, std::regex("= 0x([0-9a-f]+)")))
        lost("the monitor read the port as " + answer);
    return static_cast<std::uint8_t>(std::stoul(value[1], nullptr, 16));
}

void QemuMachine::press(std::string_view keys)
{
    monitor("sendkey " + std::string(keys));
}

void QemuMachine::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                             std::string_view what)
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            lost("waited " + std::to_string(timeout.count()) + " ms for " + std::string(what));
        read_available(50ms);
    }
}

std::size_t QemuMachine::wait_for(const SerialLine& line, std::string_view text, std::size_t from,
                                  std::chrono::milliseconds timeout)
{
    std::size_t found = std::string::npos;
    wait_until([&] { return (found = line.output().find(text, from)) != std::string::npos; },
               timeout, "'" + std::string(text) + "' on the " + line.name() + " line");
    return found + text.size();
}

void QemuMachine::read_for(std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
        read_available(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
}

void QemuMachine::read_available(std::chrono::milliseconds wait)
{
    // A negative descriptor is left out of the poll.
    std::vector<pollfd> ready;
    std::transform(lines_.begin(), lines_.end(), std::back_inserter(ready), [](const auto& serial) {
        return pollfd{serial->held() ? -1 : serial->socket().get(), POLLIN, 0};
    });
    if (poll(ready.data(), ready.size(), static_cast<int>(wait.count())) < 0 && errno != EINTR)
        lost("poll failed: " + std::string(std::strerror(errno)));
    for (std::size_t index = 0; index < ready.size(); ++index) {
        if (ready[index].revents == 0)
            continue;
        SerialLine& serial = *lines_[index];
        char buffer[65536];
        const ssize_t got = read(serial.socket().get(), buffer, sizeof buffer);
        if (got <= 0 && ending_)
            serial.close();
        else if (got <= 0)
            lost("the " + serial.name() + " line closed");
        else
            serial.take({buffer, static_cast<std::size_t>(got)});
    }
}

void QemuMachine::lost(const std::string& what) const
{
    std::string message =
        "machine: " + what + "\n--- QEMU:\n" + tail(file_text(folder_ / "qemu.log"));
    for (const std::string& log : boot_.logs)
        message += "\n--- " + log + ":\n" + tail(file_text(folder_ / (log + ".log")));
    for (const auto& serial : lines_)
        message += "\n--- the " + serial->name() + " line:\n" + tail(serial->output());
    throw std::runtime_error(message);
}
