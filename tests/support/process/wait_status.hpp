#pragma once

#include <string>

namespace process {

// "exit status 0", "killed by signal 9 (Killed)"...
std::string describe_wait_status(int status);

}  // namespace process
