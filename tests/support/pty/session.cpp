#include "session.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process/program_image.hpp"
#include "session_holder.hpp"

namespace pty {

namespace {

constexpr int pump_slice_ms = 5;
// A quiet spell this long after the program's end means its output is all read.
constexpr int settle_ms = 50;

[[noreturn]] void fail_with_errno(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

struct Pipe {
    process::Descriptor read_end;
    process::Descriptor write_end;
};

Pipe make_pipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        fail_with_errno("cannot make a pipe");
    return {process::Descriptor(ends[0]), process::Descriptor(ends[1])};
}

void make_nonblocking(const process::Descriptor& descriptor)
{
    const int flags = fcntl(descriptor.get(), F_GETFL);
    if (flags < 0 || fcntl(descriptor.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        fail_with_errno("cannot make a descriptor non-blocking");
}

std::string read_available(int descriptor)
{
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(descriptor, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

std::string describe(StartFailure::Step step)
{
    switch (step) {
    case StartFailure::Step::open_terminal: return "cannot open the terminal";
    case StartFailure::Step::take_terminal:
        return "cannot make the terminal the session's controlling terminal";
    case StartFailure::Step::fork: return "cannot fork";
    case StartFailure::Step::hand_over: return "cannot hand the descriptors over";
    case StartFailure::Step::execute: return "cannot execute";
    }
    return "cannot start";
}

std::string milliseconds_text(std::chrono::steady_clock::duration span)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()) +
           " ms";
}

}  // namespace

Session::Session(const Terminal& terminal)
    : controlling_terminal_(terminal.controlling_terminal),
      foreground_job_(terminal.foreground_job), watched_after_start_(terminal.watched_after_start),
      buffer_(1 << 16)
{
    master_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master_.is_open())
        fail_with_errno("cannot open a pseudo-terminal");
    char path[128];
    if (grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0 ||
        ptsname_r(master_.get(), path, sizeof path) != 0)
        fail_with_errno("cannot prepare the pseudo-terminal's slave");
    terminal_path_ = path;
    own_terminal_.reset(open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!own_terminal_.is_open())
        fail_with_errno("cannot open " + terminal_path_);
    make_nonblocking(master_);

    if (ioctl(own_terminal_.get(), TIOCSWINSZ, &terminal.size) != 0)
        fail_with_errno("cannot set the terminal's size");
    if (terminal.adjust_modes) {
        termios adjusted = modes();
        terminal.adjust_modes(adjusted);
        if (tcsetattr(own_terminal_.get(), TCSANOW, &adjusted) != 0)
            fail_with_errno("cannot set the terminal's modes");
    }
}

Session::~Session()
{
    if (program_ > 0 && !exit_status_)
        kill(-program_, SIGKILL);
    else if (program_ <= 0 && holder_ > 0)
        kill(holder_, SIGKILL);  // it never said that a program runs
    reports_.reset();
    release_.reset();
    if (holder_ > 0)
        while (waitpid(holder_, nullptr, 0) < 0 && errno == EINTR) {
        }
}

void Session::start(const Command& command)
{
    if (holder_ > 0)
        throw std::logic_error("pty::Session: started twice");
    if (std::ranges::any_of(command.passed,
                            [](const PassedDescriptor& passed) { return passed.number < 3; }))
        throw std::invalid_argument("pty::Command: descriptors 0 to 2 are the standard streams");
    const process::ProgramImage image(command.arguments, command.added_environment);

    Pipe start_channel = make_pipe();
    Pipe reports = make_pipe();
    Pipe release = make_pipe();
    Pipe errors;
    if (command.capture_errors) {
        errors = make_pipe();
        make_nonblocking(errors.read_end);
    }
    std::vector<Handover> handovers{
        {command.standard_input >= 0 ? command.standard_input : Handover::the_terminal, 0},
        {command.standard_output >= 0 ? command.standard_output : Handover::the_terminal, 1},
        {errors.write_end.is_open() ? errors.write_end.get() : Handover::the_terminal, 2}};
    std::ranges::transform(command.passed, std::back_inserter(handovers),
                           [](const PassedDescriptor& passed) {
                               return Handover{passed.descriptor, passed.number};
                           });
    std::vector<int> staging(handovers.size());
    std::vector<int> kept{start_channel.write_end.get(), reports.write_end.get(),
                          release.read_end.get()};
    for (const Handover& handover : handovers)
        if (handover.source != Handover::the_terminal)
            kept.push_back(handover.source);
    std::sort(kept.begin(), kept.end());
    const HolderPlan plan{.terminal_path = terminal_path_.c_str(),
                          .controlling_terminal = controlling_terminal_,
                          .foreground_job = foreground_job_,
                          .program_path = image.path(),
                          .arguments = image.arguments(),
                          .environment = image.environment(),
                          .handovers = handovers,
                          .staging = staging,
                          .kept = kept,
                          .start_channel = start_channel.write_end.get(),
                          .reports = reports.write_end.get(),
                          .release = release.read_end.get()};

    holder_ = fork();
    if (holder_ < 0)
        fail_with_errno("cannot fork");
    if (holder_ == 0)
        hold_session(plan);

    // The holder's ends, closed here, or the ends of file never come.
    start_channel.write_end.reset();
    reports.write_end.reset();
    release.read_end.reset();
    errors.write_end.reset();
    reports_ = std::move(reports.read_end);
    release_ = std::move(release.write_end);
    errors_ = std::move(errors.read_end);
    await_start(start_channel.read_end, command.arguments.front());
    if (!watched_after_start_)
        own_terminal_.reset();
}

void Session::await_start(const process::Descriptor& start_channel, const std::string& program)
{
    pollfd channel{start_channel.get(), POLLIN, 0};
    if (poll(&channel, 1, static_cast<int>(patience.count())) != 1)
        throw std::runtime_error("the session holder did not start " + program + " within " +
                                 milliseconds_text(patience));
    StartFailure failure{};
    ssize_t got = 0;
    do
        got = read(start_channel.get(), &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    if (got == sizeof failure)
        throw std::runtime_error(describe(failure.step) + " " + program + ": " +
                                 std::strerror(failure.error));
    if (got != 0)
        fail_with_errno("cannot learn whether " + program + " started");
    // The holder sends the pid before it lets go of the start channel.
    if (read(reports_.get(), &program_, sizeof program_) != sizeof program_)
        throw std::runtime_error("the session holder did not say which process runs " + program);
}

void Session::type(std::string_view keys)
{
    while (!keys.empty()) {
        const ssize_t written = write(master_.get(), keys.data(), keys.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail_with_errno("cannot type on the pseudo-terminal");
        keys.remove_prefix(static_cast<std::size_t>(written));
    }
}

void Session::type_ahead(std::string_view keys, std::chrono::milliseconds limit)
{
    // A canonical terminal counts only whole lines as queued: look with the
    // line discipline briefly non-canonical, then put the modes back.
    const termios found = modes();
    termios counting = found;
    counting.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    tcsetattr(own_terminal_.get(), TCSANOW, &counting);
    type(keys);
    await_queued_input(keys.size(), limit);
    tcsetattr(own_terminal_.get(), TCSANOW, &found);
}

void Session::await_queued_input(std::size_t bytes, std::chrono::milliseconds limit)
{
    if (!pump_until([&] { return queued_input() >= bytes; }, limit))
        throw std::runtime_error("the terminal never queued " + std::to_string(bytes) +
                                 " typed bytes");
}

bool Session::pump_until(const std::function<bool()>& done,
                         std::chrono::steady_clock::duration limit, int woken_by)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pump_once(pump_slice_ms, woken_by);
    }
    return true;
}

void Session::pump_once(int timeout_ms, int woken_by)
{
    const bool reading = master_.is_open() && !closed_;
    pollfd watched[2] = {{reading ? master_.get() : -1, POLLIN, 0}, {woken_by, POLLIN, 0}};
    if (poll(watched, 2, timeout_ms) <= 0 || watched[0].revents == 0)
        return;
    const ssize_t got = read(master_.get(), buffer_.data(), buffer_.size());
    if (got > 0) {
        bytes_read_ += static_cast<std::size_t>(got);
        if (on_output_)
            on_output_(std::string_view(buffer_.data(), static_cast<std::size_t>(got)));
    } else if (got == 0 || errno == EIO) {
        // Linux answers EIO on the master once the last slave descriptor is
        // closed and everything written before was read.
        closed_ = true;
    } else if (errno != EAGAIN && errno != EINTR) {
        fail_with_errno("cannot read the program's output");
    }
}

void Session::take_reports()
{
    pollfd report{reports_.get(), POLLIN, 0};
    while (!exit_status_ && poll(&report, 1, 0) == 1) {
        int status = 0;
        if (read(reports_.get(), &status, sizeof status) != sizeof status)
            throw std::runtime_error("the session holder ended before the program");
        if (WIFSTOPPED(status))
            stops_unseen_.push_back(WSTOPSIG(status));
        else
            exit_status_ = status;
    }
}

void Session::send_signal(int number)
{
    kill(program_, number);
}

void Session::hang_up()
{
    master_.reset();
}

int Session::wait_for_exit(std::chrono::milliseconds limit)
{
    if (program_ <= 0)
        throw std::logic_error("pty::Session: waiting for a program never started");
    const auto ended = [this] {
        take_reports();
        return exit_status_.has_value();
    };
    if (!pump_until(ended, limit, reports_.get())) {
        // The whole group: a tool's traced child goes too.
        kill(-program_, SIGKILL);
        pump_until(ended, patience, reports_.get());
        throw std::runtime_error("the program did not end within " + milliseconds_text(limit) +
                                 "; killed it");
    }
    drain_after_exit();
    return *exit_status_;
}

void Session::drain_after_exit()
{
    std::size_t before = 0;
    do {
        before = bytes_read_;
        pump_once(settle_ms, -1);
    } while (master_.is_open() && !closed_ && bytes_read_ != before);
}

std::optional<int> Session::await_stop(std::chrono::milliseconds limit)
{
    pump_until(
        [this] {
            take_reports();
            return !stops_unseen_.empty() || exit_status_.has_value();
        },
        limit, reports_.get());
    if (stops_unseen_.empty())
        return std::nullopt;
    const int signal = stops_unseen_.front();
    stops_unseen_.pop_front();
    return signal;
}

bool Session::await_modes(const std::function<bool(const termios&)>& accept,
                          std::chrono::milliseconds limit)
{
    return pump_until([&] { return accept(modes()); }, limit);
}

int Session::terminal() const
{
    if (!own_terminal_.is_open())
        throw std::logic_error("pty::Session: the terminal is not watched after the start");
    return own_terminal_.get();
}

termios Session::modes() const
{
    termios current{};
    if (tcgetattr(terminal(), &current) != 0)
        fail_with_errno("cannot read the terminal's modes");
    return current;
}

std::size_t Session::queued_input() const
{
    int waiting = 0;
    if (ioctl(terminal(), FIONREAD, &waiting) != 0)
        fail_with_errno("cannot count the terminal's queued input");
    return static_cast<std::size_t>(waiting);
}

std::string Session::take_queued_input()
{
    return read_available(terminal());
}

std::string Session::error_output()
{
    if (!errors_.is_open())
        throw std::logic_error("pty::Session: standard error was not captured");
    return read_available(errors_.get());
}

}  // namespace pty
