#include "pty_session.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr std::chrono::milliseconds patience{10000};

// Where the program finds its end of the gate.
constexpr int program_gate_descriptor = 3;

[[noreturn]] void broken(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void set_flags(int descriptor, int flags)
{
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | flags);
}

// The argument or environment vector of execve: the texts, then a null pointer.
std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    std::ranges::transform(texts, std::back_inserter(pointers),
                           [](std::string& text) { return text.data(); });
    pointers.push_back(nullptr);
    return pointers;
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
    if (program_ > 0 && !ended_)
        kill(program_, SIGKILL);
    for (const int descriptor :
         {master_, slave_, gate_, program_gate_, errors_, reports_, holder_release_})
        if (descriptor >= 0)
            close(descriptor);
    if (holder_ > 0)
        waitpid(holder_, nullptr, 0);
}

void PtySession::start()
{
    int error_pipe[2];
    int report_pipe[2];
    int release_pipe[2];
    if (pipe2(error_pipe, O_CLOEXEC) != 0 || pipe2(report_pipe, O_CLOEXEC) != 0 ||
        pipe2(release_pipe, O_CLOEXEC) != 0)
        broken("pipe2");

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    environment.insert(environment.end(), launch_.environment.begin(), launch_.environment.end());
    if (launch_.gated)
        environment.push_back("LPTWATCH_TEST_PORT_GATE=" + std::to_string(program_gate_descriptor));
    std::vector<char*> environment_pointers = pointers_to(environment);
    std::vector<std::string> argument_texts{launch_.program};
    argument_texts.insert(argument_texts.end(), launch_.arguments.begin(), launch_.arguments.end());
    std::vector<char*> arguments = pointers_to(argument_texts);

    holder_ = fork();
    if (holder_ < 0)
        broken("fork");
    if (holder_ == 0) {
        // Only the holder's own ends stay open, or it never sees its release.
        for (const int descriptor :
             {error_pipe[0], report_pipe[0], release_pipe[1], master_, slave_, gate_})
            if (descriptor >= 0)
                close(descriptor);
        hold_session(arguments.data(), environment_pointers.data(),
                     HolderEnds{error_pipe[1], report_pipe[1], release_pipe[0]});
    }
    close(error_pipe[1]);
    close(report_pipe[1]);
    close(release_pipe[0]);
    errors_ = error_pipe[0];
    reports_ = report_pipe[0];
    holder_release_ = release_pipe[1];
    set_flags(errors_, O_NONBLOCK);
    if (program_gate_ >= 0) {
        close(program_gate_);
        program_gate_ = -1;
    }
    pollfd report{reports_, POLLIN, 0};
    if (poll(&report, 1, static_cast<int>(patience.count())) != 1 ||
        read(reports_, &program_, sizeof program_) != sizeof program_)
        broken("the session holder did not start the program");
}

// A shell's part, in the child: lead the session, run the program as the
// foreground job, report its wait statuses, and stay until released, so the
// terminal keeps its session while the test looks at it.
void PtySession::hold_session(char** arguments, char** environment, HolderEnds ends)
{
    // Only async-signal-safe calls from here on.
    setsid();
    const int tty =
        open(slave_name_.c_str(), O_RDWR | (launch_.controlling_terminal ? 0 : O_NOCTTY));
    if (tty < 0 || (launch_.controlling_terminal && ioctl(tty, TIOCSCTTY, 0) != 0))
        _exit(126);
    const pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        if (launch_.controlling_terminal) {
            // Should this fail, the tests see a program that is not the
            // foreground job.
            (void)std::signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(tty, getpid());
            (void)std::signal(SIGTTOU, SIG_DFL);
        }
        dup2(launch_.standard_input >= 0 ? launch_.standard_input : tty, 0);
        dup2(launch_.standard_output >= 0 ? launch_.standard_output : tty, 1);
        dup2(ends.errors, 2);
        if (launch_.gated)
            dup2(program_gate_, program_gate_descriptor);
        if (tty != program_gate_descriptor)
            close(tty);
        execve(arguments[0], arguments, environment);
        _exit(127);
    }
    // The hang-up of the terminal is the program's business, not the holder's.
    (void)std::signal(SIGHUP, SIG_IGN);
    // A report that does not arrive fails start() in the test.
    write(ends.reports, &program, sizeof program);
    int status = 0;
    do {
        if (waitpid(program, &status, WUNTRACED) != program)
            break;
        write(ends.reports, &status, sizeof status);
    } while (WIFSTOPPED(status));
    char ignored;
    while (read(ends.release, &ignored, 1) > 0) {
    }
    _exit(0);
}

bool PtySession::await_report(const std::function<bool(int)>& wanted, int& status)
{
    return pump_until(
        [&] {
            pollfd report{reports_, POLLIN, 0};
            return poll(&report, 1, 0) == 1 &&
                   read(reports_, &status, sizeof status) == sizeof status && wanted(status);
        },
        patience);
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

void PtySession::type_ahead(std::string_view keys)
{
    // A canonical terminal counts only whole lines as queued: look with the
    // line discipline briefly non-canonical, then put the modes back.
    const termios found = modes();
    termios counting = found;
    counting.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    tcsetattr(slave_, TCSANOW, &counting);
    type(keys);
    await_queued_input(keys.size());
    tcsetattr(slave_, TCSANOW, &found);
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
    kill(program_, number);
}

void PtySession::hang_up()
{
    close(master_);
    master_ = -1;
}

int PtySession::wait_exit()
{
    int status = 0;
    if (!await_report([](int reported) { return !WIFSTOPPED(reported); }, status)) {
        ADD_FAILURE() << "the program did not end";
        kill(program_, SIGKILL);
    }
    ended_ = true;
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
    return await_report([](int reported) { return WIFSTOPPED(reported); }, status);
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
