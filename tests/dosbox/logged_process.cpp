#include "logged_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace dosbox_test {

namespace {

// A session that takes longer than this has hung: `timeout` ends it.
constexpr const char* session_limit_seconds = "60";

// The strings as exec takes them: pointers, and a null pointer behind them.
std::vector<char*> null_ended(std::vector<std::string>& strings)
{
    std::vector<char*> pointers(strings.size() + 1, nullptr);
    std::transform(strings.begin(), strings.end(), pointers.begin(),
                   [](std::string& text) { return text.data(); });
    return pointers;
}

bool names_a_variable_of(const std::vector<std::string>& environment, const char* variable)
{
    const char* const equals = std::strchr(variable, '=');
    const auto length = static_cast<std::size_t>(equals != nullptr ? equals - variable + 1 : 0);
    return std::any_of(environment.begin(), environment.end(), [&](const std::string& given) {
        return length != 0 && given.compare(0, length, variable, length) == 0;
    });
}

}  // namespace

int start_logged(std::vector<std::string> words, const std::vector<std::string>& environment,
                 const std::filesystem::path& log)
{
    std::vector<std::string> variables = environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!names_a_variable_of(environment, *variable))
            variables.emplace_back(*variable);
    std::vector<char*> environment_pointers = null_ended(variables);

    words.insert(words.begin(), {"timeout", "--kill-after=5", session_limit_seconds});
    std::vector<char*> arguments = null_ended(words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t process = -1;
    const int error = posix_spawnp(&process, arguments[0], &actions, nullptr, arguments.data(),
                                   environment_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error(std::string("cannot start timeout: ") + std::strerror(error));
    return process;
}

int wait_for(int process)
{
    int status = 0;
    while (waitpid(process, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    return status;
}

}  // namespace dosbox_test
