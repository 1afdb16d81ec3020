// The tests' way to start a program that needs no terminal of its own:
// posix_spawn of a program image, which does nothing unsafe between its
// fork and its exec. The pseudo-terminal's session holder, which must lead
// a session and take a controlling terminal first, forks and execs an image
// itself (pty/session_holder.hpp).
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "program_image.hpp"

namespace process {

struct SpawnOptions {
    // Standard output and error, truncated first; standard input is /dev/null.
    std::filesystem::path log;
    // A process group of its own, led by the program, so that it and
    // whatever it starts can be signalled together and the terminal's
    // Ctrl-C does not reach them.
    bool own_process_group = false;
};

// The program's pid. Throws std::runtime_error when it cannot be started.
pid_t spawn(const ProgramImage& image, const SpawnOptions& options);

// The wait status once the process has ended.
int wait_for(pid_t child);

}  // namespace process
