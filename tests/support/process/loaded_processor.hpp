// A loaded machine, as a test sees it: the calling thread, and every program
// it starts while the object lives, kept to one processor that a busy loop
// shares with them, a shell's empty loop. The loop ends with the object, and
// at the latest after `limit`, should the test never get as far as ending
// it; the thread may then run where it could before.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <chrono>

namespace process {

class LoadedProcessor {
public:
    explicit LoadedProcessor(std::chrono::seconds limit);
    ~LoadedProcessor();
    LoadedProcessor(const LoadedProcessor&) = delete;
    LoadedProcessor& operator=(const LoadedProcessor&) = delete;

private:
    cpu_set_t allowed_before_{};
    pid_t loop_ = -1;
};

}  // namespace process
