// System calls of lptwatch per pass of its loop: strace -c over a run of
// one line and over a long run; the difference divided by the extra lines
// leaves start-up and termination out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "monitored_run.hpp"
#include "pty/command.hpp"

struct SyscallRun {
    std::size_t lines = 0;
    std::map<std::string, std::uint64_t> calls;  // per system call name
};

// Throws when strace cannot be started or reports nothing.
SyscallRun count_syscalls(const pty::Command& program, std::optional<KeyTiming> timing);
