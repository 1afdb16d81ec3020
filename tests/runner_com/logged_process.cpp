#include "logged_process.hpp"

#include <utility>

namespace runner_com {

namespace {

// A session that takes longer than this has hung: `timeout` ends it.
constexpr const char* session_limit_seconds = "60";

}  // namespace

int start_logged(std::vector<std::string> words, const std::vector<std::string>& environment,
                 const std::filesystem::path& log)
{
    words.insert(words.begin(), {"timeout", "--kill-after=5", session_limit_seconds});
    const process::ProgramImage image(std::move(words), environment);
    return process::spawn(image, {.log = log});
}

}  // namespace runner_com
