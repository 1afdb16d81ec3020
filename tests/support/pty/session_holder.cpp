#include "session_holder.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Only async-signal-safe calls in this file: it runs between fork and exec.

namespace pty {

namespace {

[[noreturn]] void fail_start(int channel, StartFailure::Step step, int exit_status)
{
    const StartFailure failure{step, errno};
    [[maybe_unused]] const ssize_t sent = write(channel, &failure, sizeof failure);
    _exit(exit_status);
}

void close_all_but(std::span<const int> kept)
{
    unsigned first = 3;
    for (const int descriptor : kept) {
        const auto number = static_cast<unsigned>(descriptor);
        if (descriptor < 0 || number < first)
            continue;
        if (number > first)
            close_range(first, number - 1, 0);
        first = number + 1;
    }
    close_range(first, ~0U, 0);
}

[[noreturn]] void become_program(const HolderPlan& plan, int terminal)
{
    setpgid(0, 0);
    if (plan.controlling_terminal && plan.foreground_job) {
        // Taking the foreground from outside it would stop the program.
        // Should this fail, the tests see a program that is not the foreground job.
        (void)signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(terminal, getpid());
        (void)signal(SIGTTOU, SIG_DFL);
    }
    // Copies first, above every number handed over, so that no handover
    // overwrites the source of another one; exec closes the copies.
    int above = 3;
    for (const Handover& handover : plan.handovers)
        above = std::max(above, handover.number + 1);
    for (std::size_t i = 0; i < plan.handovers.size(); ++i) {
        const int source = plan.handovers[i].source == Handover::the_terminal
                               ? terminal
                               : plan.handovers[i].source;
        plan.staging[i] = fcntl(source, F_DUPFD_CLOEXEC, above);
        if (plan.staging[i] < 0)
            fail_start(plan.start_channel, StartFailure::Step::hand_over, 127);
    }
    for (std::size_t i = 0; i < plan.handovers.size(); ++i)
        if (dup2(plan.staging[i], plan.handovers[i].number) < 0)
            fail_start(plan.start_channel, StartFailure::Step::hand_over, 127);
    execve(plan.program_path, plan.arguments, plan.environment);
    fail_start(plan.start_channel, StartFailure::Step::execute, 127);
}

}  // namespace

void hold_session(const HolderPlan& plan)
{
    close_all_but(plan.kept);
    setsid();
    const int terminal =
        open(plan.terminal_path, O_RDWR | O_CLOEXEC | (plan.controlling_terminal ? 0 : O_NOCTTY));
    if (terminal < 0)
        fail_start(plan.start_channel, StartFailure::Step::open_terminal, 126);
    if (plan.controlling_terminal && ioctl(terminal, TIOCSCTTY, 0) != 0)
        fail_start(plan.start_channel, StartFailure::Step::take_terminal, 126);
    const pid_t program = fork();
    if (program < 0)
        fail_start(plan.start_channel, StartFailure::Step::fork, 126);
    if (program == 0)
        become_program(plan, terminal);

    // As a shell does, so that the group exists whichever of the two runs first.
    setpgid(program, program);
    // The terminal is the program's alone: once it closes it, the master sees the end.
    close(terminal);
    // The hang-up of the terminal is the program's business, not the holder's.
    (void)signal(SIGHUP, SIG_IGN);
    [[maybe_unused]] ssize_t sent = write(plan.reports, &program, sizeof program);
    close(plan.start_channel);
    int status = 0;
    do {
        if (waitpid(program, &status, WUNTRACED) != program)
            break;
        sent = write(plan.reports, &status, sizeof status);
    } while (WIFSTOPPED(status));
    // Stays, so that the terminal keeps its session while the caller looks at it.
    char ignored;
    while (read(plan.release, &ignored, 1) > 0) {
    }
    _exit(0);
}

}  // namespace pty
