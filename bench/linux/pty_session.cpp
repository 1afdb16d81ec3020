#include "pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

namespace pty {

namespace {

[[noreturn]] void fail_with_errno(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close_now(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void close_now()
    {
        if (fd_ >= 0)
            close(std::exchange(fd_, -1));
    }

private:
    int fd_;
};

std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    std::ranges::transform(texts, std::back_inserter(pointers),
                           [](std::string& text) { return text.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> environment_with(const std::vector<std::string>& additions)
{
    std::vector<std::string> environment(additions);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view existing(*entry);
        const std::string_view name = existing.substr(0, existing.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : additions)
            replaced = replaced || std::string_view(added).starts_with(name);
        if (!replaced)
            environment.emplace_back(existing);
    }
    return environment;
}

// Only async-signal-safe calls: this runs between fork and exec. A failure
// is sent to the parent as an errno through `report`, which exec closes.
[[noreturn]] void become_program(int slave, int report, char** argv, char** envp)
{
    const bool ready = setsid() >= 0 && ioctl(slave, TIOCSCTTY, 0) == 0 && dup2(slave, 0) == 0 &&
                       dup2(slave, 1) == 1 && dup2(slave, 2) == 2;
    if (ready)
        execvpe(argv[0], argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t sent = write(report, &error, sizeof error);
    _exit(127);
}

}  // namespace

Session::Session(const Command& command, const Terminal& terminal)
{
    if (command.arguments.empty())
        throw std::invalid_argument("pty::Session: no program to start");

    Descriptor opened_master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (opened_master.get() < 0)
        fail_with_errno("cannot open a pseudo-terminal");
    char slave_name[128];
    if (grantpt(opened_master.get()) != 0 || unlockpt(opened_master.get()) != 0 ||
        ptsname_r(opened_master.get(), slave_name, sizeof slave_name) != 0)
        fail_with_errno("cannot prepare the pseudo-terminal's slave");
    Descriptor slave(open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave.get() < 0)
        fail_with_errno(std::string("cannot open ") + slave_name);

    if (ioctl(slave.get(), TIOCSWINSZ, &terminal.size) != 0)
        fail_with_errno("cannot set the terminal's size");
    if (terminal.adjust_modes) {
        termios modes{};
        if (tcgetattr(slave.get(), &modes) != 0)
            fail_with_errno("cannot read the terminal's modes");
        terminal.adjust_modes(modes);
        if (tcsetattr(slave.get(), TCSANOW, &modes) != 0)
            fail_with_errno("cannot set the terminal's modes");
    }

    int report_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC) != 0)
        fail_with_errno("cannot make a pipe");
    Descriptor report_read(report_pipe[0]);
    Descriptor report_write(report_pipe[1]);

    std::vector<std::string> arguments = command.arguments;
    std::vector<std::string> environment = environment_with(command.added_environment);
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(environment);

    const pid_t child = fork();
    if (child < 0)
        fail_with_errno("cannot fork");
    if (child == 0)
        become_program(slave.get(), report_write.get(), argv.data(), envp.data());

    child_ = child;
    master_ = opened_master.release();
    // The program must hold the only slave descriptors, or the master never sees the end.
    slave.close_now();
    report_write.close_now();

    int error = 0;
    ssize_t got;
    do
        got = read(report_read.get(), &error, sizeof error);
    while (got < 0 && errno == EINTR);
    if (got == sizeof error) {
        kill_and_reap();
        close(master_);
        throw std::runtime_error("cannot start " + command.arguments.front() + ": " +
                                 std::strerror(error));
    }
}

Session::~Session()
{
    if (!reaped_)
        kill_and_reap();
    close(master_);
}

void Session::type(std::string_view keys)
{
    while (!keys.empty()) {
        const ssize_t written = write(master_, keys.data(), keys.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail_with_errno("cannot type on the pseudo-terminal");
        keys.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::optional<std::size_t> Session::read_some(std::span<char> into, std::chrono::milliseconds wait)
{
    pollfd readable{master_, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR)
        fail_with_errno("cannot wait for the program's output");
    if (ready <= 0)
        return std::nullopt;
    const ssize_t got = read(master_, into.data(), into.size());
    if (got >= 0)
        return static_cast<std::size_t>(got);
    // Linux answers EIO on the master once the last slave descriptor is closed.
    if (errno == EIO)
        return 0;
    if (errno == EINTR || errno == EAGAIN)
        return std::nullopt;
    fail_with_errno("cannot read the program's output");
}

int Session::wait_for_exit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(child_, &status, WNOHANG);
        if (ended == child_) {
            reaped_ = true;
            return status;
        }
        if (ended < 0 && errno != EINTR)
            fail_with_errno("cannot wait for the program");
        if (std::chrono::steady_clock::now() >= deadline) {
            kill_and_reap();
            throw std::runtime_error("the program did not end within " +
                                     std::to_string(limit.count()) + " ms; killed it");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Session::kill_and_reap()
{
    // The whole session's process group: a wrapper's traced child goes too.
    kill(-child_, SIGKILL);
    kill(child_, SIGKILL);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}

std::string describe_wait_status(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "wait status " + std::to_string(status);
}

}  // namespace pty
