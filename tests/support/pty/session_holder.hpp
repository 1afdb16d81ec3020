// The forked side of a session: a small process that leads the terminal's
// session, as a shell does, and runs the program as its foreground job, so
// that the program's process group is not orphaned and job control works.
// It is forked rather than spawned (process/spawn.hpp), since posix_spawn
// can neither take a controlling terminal nor stay to report the program's
// stops; the program it execs is an image made before the fork
// (process/program_image.hpp).
#pragma once

#include <span>

namespace pty {

// A descriptor the program gets as `number`: `source`, or the terminal.
struct Handover {
    static constexpr int the_terminal = -1;
    int source;
    int number;
};

// Why the program could not be started: sent through the start channel,
// which exec closes, so that an end of file there means the program runs.
struct StartFailure {
    enum class Step : int { open_terminal, take_terminal, fork, hand_over, execute };
    Step step;
    int error;
};

// Everything the holder needs, made before the fork: the forked holder may
// make only async-signal-safe calls, so it neither allocates nor looks up.
struct HolderPlan {
    const char* terminal_path;
    bool controlling_terminal;
    bool foreground_job;
    const char* program_path;
    char* const* arguments;
    char* const* environment;
    std::span<const Handover> handovers;
    std::span<int> staging;  // room for a copy of each handover's source
    // The holder's own descriptors, ascending; it closes every other one it
    // inherited, or a copy of the master or of a pipe's end would keep the
    // session's side from ever seeing it closed.
    std::span<const int> kept;
    int start_channel;  // StartFailure, or the end of file once the program runs
    int reports;        // the program's pid, then each of its wait statuses
    int release;        // its end of file lets the holder end
};

// Runs in the forked child; never returns.
[[noreturn]] void hold_session(const HolderPlan& plan);

}  // namespace pty
