// Heap allocations of lptwatch, as valgrind's memcheck totals them over a
// run: equal totals for a one-line run and a long run mean that no pass
// allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "monitored_run.hpp"
#include "pty/command.hpp"

struct HeapRun {
    std::size_t lines = 0;
    std::uint64_t allocations = 0;
    std::uint64_t frees = 0;
    std::uint64_t bytes = 0;
};

// Throws when valgrind cannot be started or its summary is missing.
HeapRun count_heap_use(const pty::Command& program, std::optional<KeyTiming> timing);
