#include "spawn.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace process {

namespace {

// posix_spawn's attributes and file actions, destroyed on every way out.
struct SpawnPlan {
    SpawnPlan()
    {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnPlan()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;

    posix_spawnattr_t attributes{};
    posix_spawn_file_actions_t actions{};
};

void check(int error, const ProgramImage& image, const char* step)
{
    if (error != 0)
        throw std::runtime_error("cannot start " + std::string(image.path()) + " (" + step +
                                 "): " + std::strerror(error));
}

}  // namespace

pid_t spawn(const ProgramImage& image, const SpawnOptions& options)
{
    SpawnPlan plan;
    if (options.own_process_group) {
        check(posix_spawnattr_setflags(&plan.attributes, POSIX_SPAWN_SETPGROUP), image,
              "process group");
        check(posix_spawnattr_setpgroup(&plan.attributes, 0), image, "process group");
    }
    check(posix_spawn_file_actions_addopen(&plan.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0),
          image, "standard input");
    check(posix_spawn_file_actions_addopen(&plan.actions, STDOUT_FILENO, options.log.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0644),
          image, "log");
    check(posix_spawn_file_actions_adddup2(&plan.actions, STDOUT_FILENO, STDERR_FILENO), image,
          "log");
    pid_t child = -1;
    check(posix_spawn(&child, image.path(), &plan.actions, &plan.attributes, image.arguments(),
                      image.environment()),
          image, "spawn");
    return child;
}

int wait_for(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    return status;
}

}  // namespace process
