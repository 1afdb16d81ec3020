#include "signals.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "failure.hpp"
#include "terminal.hpp"

namespace {

constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};

volatile std::sig_atomic_t break_pending;
volatile std::sig_atomic_t stop_pending;
volatile std::sig_atomic_t continue_pending;
volatile std::sig_atomic_t termination_pending;

extern "C" void note_signal(int number)
{
    if (number == SIGINT)
        break_pending = 1;
    else if (number == SIGTSTP)
        stop_pending = 1;
    else if (number == SIGCONT)
        continue_pending = 1;
    else
        termination_pending = number;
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

[[noreturn]] void end_by_signal(int number)
{
    terminal::restore();
    // If either call fails, the signal is caught once more and the exit
    // below still gives the conventional status.
    (void)std::signal(number, SIG_DFL);
    (void)std::raise(number);
    // cppcheck-suppress unreachableCode ; raise() returns when the signal does not end the process
    _exit(128 + number);
}

void stop_until_continued()
{
    terminal::restore();
    // If either call fails, the program goes on in monitor mode, unstopped.
    (void)std::signal(SIGTSTP, SIG_DFL);
    (void)std::raise(SIGTSTP);
    // cppcheck-suppress unreachableCode ; raise(SIGTSTP) returns once the process is continued
    catch_signal(SIGTSTP);
    continue_pending = 1;
}

}  // namespace

namespace signals {

void install()
{
    for (const int number : caught_signals)
        catch_signal(number);
}

void act_on_pending()
{
    if (termination_pending != 0)
        end_by_signal(termination_pending);
    if (stop_pending != 0) {
        stop_pending = 0;
        stop_until_continued();
    }
    if (continue_pending != 0) {
        continue_pending = 0;
        terminal::enter_monitor_mode();
    }
}

void wait_for_output_room(int terminal)
{
    // With the signals blocked, none can slip in between the look at the
    // flags and the wait: ppoll lets them in only while it waits.
    sigset_t caught;
    sigset_t previous;
    sigemptyset(&caught);
    for (const int number : caught_signals)
        sigaddset(&caught, number);
    sigprocmask(SIG_BLOCK, &caught, &previous);
    int waited = 0;
    if (termination_pending == 0 && stop_pending == 0 && continue_pending == 0) {
        pollfd room{terminal, POLLOUT, 0};
        waited = ppoll(&room, 1, nullptr, &previous);
    }
    const int wait_error = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    // Anything but a signal would fail the same way again: give up, not spin.
    if (waited < 0 && wait_error != EINTR)
        fail("waiting for the terminal to take output failed: %s", std::strerror(wait_error));
    act_on_pending();
}

bool take_break()
{
    if (break_pending == 0)
        return false;
    break_pending = 0;
    return true;
}

}  // namespace signals
