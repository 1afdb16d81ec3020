// A program made ready for execve before any fork: its path looked up on
// PATH, its environment merged, and the pointer arrays exec takes. A forked
// child only points into it, since it must not allocate or search.
#pragma once

#include <string>
#include <vector>

namespace process {

class ProgramImage {
public:
    // `arguments` begins with the program, looked up on PATH when bare;
    // each of `added_environment` ("NAME=value") replaces this process's
    // variable of that name. Throws when the program is not found.
    ProgramImage(std::vector<std::string> arguments,
                 const std::vector<std::string>& added_environment);
    // The pointers point into the object itself.
    ProgramImage(const ProgramImage&) = delete;
    ProgramImage& operator=(const ProgramImage&) = delete;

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

}  // namespace process
