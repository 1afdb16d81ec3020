// An emulator started for a session: its standard input from /dev/null,
// everything it prints into a log file, under `timeout`, so that a hung one
// is ended.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "process/spawn.hpp"

namespace runner_com {

// Starts `words` (a program and its arguments) with `environment` beside
// the variables of this process that it does not name.
int start_logged(std::vector<std::string> words, const std::vector<std::string>& environment,
                 const std::filesystem::path& log);

// The wait status once the process has ended.
using process::wait_for;

}  // namespace runner_com
