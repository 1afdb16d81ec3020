#include "pty_session.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace {

constexpr std::chrono::milliseconds patience{10000};

[[noreturn]] void broken(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void set_flags(int descriptor, int flags)
{
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | flags);
}

}  // namespace

PtySession::PtySession(Launch launch)
    : launch_(std::move(launch)), screen_(launch_.rows, launch_.columns)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        broken("posix_openpt");
    slave_name_ = ptsname(master_);
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave_ < 0)
        broken("open pty slave");
    set_flags(master_, O_NONBLOCK);
    const winsize size{static_cast<unsigned short>(launch_.rows),
                       static_cast<unsigned short>(launch_.columns), 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    if (!launch_.echo) {
        termios initial = modes();
        initial.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(slave_, TCSANOW, &initial);
    }
    if (launch_.gated) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            broken("socketpair");
        gate_ = ends[0];
        program_gate_ = ends[1];
    }
}

PtySession::~PtySession()
{
    if (child_ > 0 && !reaped_) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    for (const int descriptor : {master_, slave_, gate_, program_gate_, errors_})
        if (descriptor >= 0)
            close(descriptor);
}

void PtySession::start()
{
    int error_pipe[2];
    if (pipe2(error_pipe, O_CLOEXEC) != 0)
        broken("pipe2");
    errors_ = error_pipe[0];
    set_flags(errors_, O_NONBLOCK);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    environment.insert(environment.end(), launch_.environment.begin(), launch_.environment.end());
    constexpr int program_gate_descriptor = 3;
    if (launch_.gated)
        environment.push_back("LPTWATCH_TEST_PORT_GATE=" + std::to_string(program_gate_descriptor));
    std::vector<char*> environment_pointers;
    for (std::string& entry : environment)
        environment_pointers.push_back(entry.data());
    environment_pointers.push_back(nullptr);
    std::string program = launch_.program;
    char* arguments[] = {program.data(), nullptr};

    child_ = fork();
    if (child_ < 0)
        broken("fork");
    if (child_ == 0) {
        // Only async-signal-safe calls from here on.
        setsid();
        const int terminal = open(slave_name_.c_str(),
                                  O_RDWR | (launch_.controlling_terminal ? 0 : O_NOCTTY));
        if (terminal < 0 || (launch_.controlling_terminal && ioctl(terminal, TIOCSCTTY, 0) != 0))
            _exit(126);
        dup2(launch_.standard_input >= 0 ? launch_.standard_input : terminal, 0);
        dup2(launch_.standard_output >= 0 ? launch_.standard_output : terminal, 1);
        dup2(error_pipe[1], 2);
        if (launch_.gated)
            dup2(program_gate_, program_gate_descriptor);
        if (terminal > program_gate_descriptor)
            close(terminal);
        execve(program.c_str(), arguments, environment_pointers.data());
        _exit(127);
    }
    close(error_pipe[1]);
    if (program_gate_ >= 0) {
        close(program_gate_);
        program_gate_ = -1;
    }
}

void PtySession::type(std::string_view keys)
{
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        broken("typing");
}

void PtySession::await_queued_input(std::size_t bytes)
{
    ASSERT_TRUE(pump_until([&] { return queued_input() >= bytes; }, patience))
        << "the terminal never queued " << bytes << " typed bytes";
}

void PtySession::await_port_read()
{
    ASSERT_TRUE(pump_until([&] { return port_reads_waiting_ > 0; }, patience))
        << "the program never came to its next port read";
}

void PtySession::let_port_read()
{
    ASSERT_GT(port_reads_waiting_, 0U);
    --port_reads_waiting_;
    const char go = '!';
    ASSERT_EQ(send(gate_, &go, 1, MSG_NOSIGNAL), 1);
}

void PtySession::send_signal(int number)
{
    kill(child_, number);
}

void PtySession::hang_up()
{
    close(master_);
    master_ = -1;
}

int PtySession::wait_exit()
{
    int status = 0;
    const bool ended = pump_until(
        [&] { return waitpid(child_, &status, WNOHANG) == child_; }, patience);
    if (!ended) {
        ADD_FAILURE() << "the program did not end";
        kill(child_, SIGKILL);
        waitpid(child_, &status, 0);
    }
    reaped_ = true;
    // What the program wrote just before it ended.
    std::size_t before = 0;
    do {
        before = output_.size();
        pump_once(50);
    } while (master_ >= 0 && output_.size() != before);
    return status;
}

bool PtySession::wait_stopped()
{
    int status = 0;
    return pump_until(
        [&] { return waitpid(child_, &status, WNOHANG | WUNTRACED) == child_ && WIFSTOPPED(status); },
        patience);
}

bool PtySession::await_modes(const std::function<bool(const termios&)>& accept)
{
    return pump_until([&] { return accept(modes()); }, patience);
}

termios PtySession::modes() const
{
    termios current{};
    tcgetattr(slave_, &current);
    return current;
}

std::size_t PtySession::queued_input() const
{
    int waiting = 0;
    ioctl(slave_, FIONREAD, &waiting);
    return static_cast<std::size_t>(waiting);
}

std::string PtySession::take_queued_input()
{
    std::string input;
    char buffer[64];
    ssize_t got = 0;
    while ((got = read(slave_, buffer, sizeof buffer)) > 0)
        input.append(buffer, static_cast<std::size_t>(got));
    return input;
}

std::string PtySession::error_output()
{
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(errors_, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

bool PtySession::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pump_once(5);
    }
    return true;
}

void PtySession::pump_once(int timeout_ms)
{
    pollfd watched[2] = {{master_, POLLIN, 0}, {gate_, POLLIN, 0}};
    if (poll(watched, 2, timeout_ms) <= 0)
        return;
    char buffer[4096];
    if ((watched[0].revents & POLLIN) != 0) {
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got > 0) {
            output_.append(buffer, static_cast<std::size_t>(got));
            screen_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
    }
    if ((watched[1].revents & POLLIN) != 0) {
        const ssize_t got = read(gate_, buffer, sizeof buffer);
        if (got > 0)
            port_reads_waiting_ += static_cast<std::size_t>(got);
    }
}

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
