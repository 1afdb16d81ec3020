#include "signals.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <unistd.h>

#include "failure.hpp"

namespace {

constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};

volatile std::sig_atomic_t break_pending;
volatile std::sig_atomic_t stop_pending;
volatile std::sig_atomic_t continue_pending;
volatile std::sig_atomic_t termination_number;

extern "C" void note_signal(int number)
{
    if (number == SIGINT)
        break_pending = 1;
    else if (number == SIGTSTP)
        stop_pending = 1;
    else if (number == SIGCONT)
        continue_pending = 1;
    else
        termination_number = number;
}

void catch_signal(int number)
{
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write blocked on the terminal returns, so that the
    // signal is acted on even while the terminal takes no output.
    action.sa_flags = 0;
    sigaction(number, &action, nullptr);
}

bool take(volatile std::sig_atomic_t& pending)
{
    if (pending == 0)
        return false;
    pending = 0;
    return true;
}

// Waits in ppoll for `watched` (none where null) until `timeout` (without
// end where null), unless a signal that the program acts on has come, the
// break key too where `break_ends_it`. With the signals blocked, none can
// slip in between the look at the flags and the wait: ppoll lets them in
// only while it waits. Returns ppoll's result; -1 with EINTR for a signal
// that came before.
int wait_unless_signalled(pollfd* watched, const timespec* timeout, bool break_ends_it)
{
    sigset_t caught;
    sigset_t previous;
    sigemptyset(&caught);
    for (const int number : caught_signals)
        sigaddset(&caught, number);
    sigprocmask(SIG_BLOCK, &caught, &previous);
    int waited = -1;
    int wait_error = EINTR;
    if (termination_number == 0 && stop_pending == 0 && continue_pending == 0 &&
        !(break_ends_it && break_pending != 0)) {
        waited = ppoll(watched, watched != nullptr ? 1 : 0, timeout, &previous);
        wait_error = errno;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = wait_error;
    return waited;
}

}  // namespace

namespace signals {

void install()
{
    for (const int number : caught_signals)
        catch_signal(number);
}

void end_on_break_or_termination()
{
    (void)std::signal(SIGINT, SIG_DFL);
    (void)std::signal(SIGTERM, SIG_DFL);
}

int termination_pending()
{
    return termination_number;
}

bool take_stop()
{
    return take(stop_pending);
}

bool take_continue()
{
    return take(continue_pending);
}

bool take_break()
{
    return take(break_pending);
}

void end_by(int number)
{
    // If either call fails, the signal is caught once more and the exit
    // below still gives the conventional status.
    (void)std::signal(number, SIG_DFL);
    (void)std::raise(number);
    // cppcheck-suppress unreachableCode ; raise() returns when the signal does not end the process
    _exit(128 + number);
}

void stop_until_continued()
{
    // If either call fails, the program goes on unstopped.
    (void)std::signal(SIGTSTP, SIG_DFL);
    (void)std::raise(SIGTSTP);
    // cppcheck-suppress unreachableCode ; raise(SIGTSTP) returns once the process is continued
    catch_signal(SIGTSTP);
}

void wait_for_output_room(int descriptor)
{
    pollfd room{descriptor, POLLOUT, 0};
    // Anything but a signal would fail the same way again: give up, not spin.
    if (wait_unless_signalled(&room, nullptr, false) < 0 && errno != EINTR)
        failure::fail("waiting for the terminal to take output failed: %s", std::strerror(errno));
}

bool sleep_unless_signalled(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>((span - seconds).count())};
    const int slept = wait_unless_signalled(nullptr, &timeout, true);
    if (slept < 0 && errno != EINTR)
        failure::fail("waiting for the terminal's line failed: %s", std::strerror(errno));
    return slept == 0;
}

}  // namespace signals
