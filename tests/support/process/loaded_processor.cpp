#include "loaded_processor.hpp"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include "program_image.hpp"
#include "spawn.hpp"

namespace process {

namespace {

void set_affinity(const cpu_set_t& processors)
{
    if (sched_setaffinity(0, sizeof processors, &processors) != 0)
        throw std::runtime_error(std::string("sched_setaffinity: ") + std::strerror(errno));
}

}  // namespace

LoadedProcessor::LoadedProcessor(std::chrono::seconds limit)
{
    if (sched_getaffinity(0, sizeof allowed_before_, &allowed_before_) != 0)
        throw std::runtime_error(std::string("sched_getaffinity: ") + std::strerror(errno));
    cpu_set_t last{};
    for (std::size_t processor = CPU_SETSIZE; processor-- > 0;)
        if (CPU_ISSET(processor, &allowed_before_)) {
            CPU_SET(processor, &last);
            break;
        }
    set_affinity(last);
    // Started here, the loop is kept to that processor as well.
    try {
        const ProgramImage loop(
            {"timeout", std::to_string(limit.count()), "sh", "-c", "while :; do :; done"}, {});
        loop_ = spawn(loop, {.log = "/dev/null"});
    } catch (...) {
        set_affinity(allowed_before_);
        throw;
    }
}

LoadedProcessor::~LoadedProcessor()
{
    // timeout passes the signal on to the loop, and ends once the loop has.
    kill(loop_, SIGTERM);
    wait_for(loop_);
    (void)sched_setaffinity(0, sizeof allowed_before_, &allowed_before_);
}

}  // namespace process
