// A command made ready for execve before the fork: the forked child only
// points into it, since it must not allocate.
#pragma once

#include <string>
#include <vector>

#include "command.hpp"

namespace pty {

class ExecImage {
public:
    // Throws when a bare program name is not found on PATH.
    explicit ExecImage(const Command& command);
    // The pointers point into the object itself.
    ExecImage(const ExecImage&) = delete;
    ExecImage& operator=(const ExecImage&) = delete;

    const char* path() const { return path_.c_str(); }
    char* const* arguments() const { return argument_pointers_.data(); }
    char* const* environment() const { return environment_pointers_.data(); }

private:
    std::string path_;
    std::vector<std::string> arguments_;
    std::vector<std::string> environment_;
    std::vector<char*> argument_pointers_;
    std::vector<char*> environment_pointers_;
};

}  // namespace pty
