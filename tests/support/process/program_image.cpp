#include "program_image.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <unistd.h>

namespace process {

namespace {

// The search execvp would make, done here because execvp is not
// async-signal-safe and so may not run in the child.
std::string found_on_path(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* variable = std::getenv("PATH");
    std::string_view directories = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        const std::size_t end = directories.find(':');
        const std::string_view directory = directories.substr(0, end);
        std::string candidate =
            (directory.empty() ? std::string(".") : std::string(directory)) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string_view::npos)
            throw std::runtime_error("cannot find " + name + " on PATH");
        directories.remove_prefix(end + 1);
    }
}

// An added variable replaces the inherited one of its name: getenv finds
// only the first of two.
std::vector<std::string> environment_with(const std::vector<std::string>& additions)
{
    std::vector<std::string> environment(additions);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view inherited(*entry);
        const std::string_view name = inherited.substr(0, inherited.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : additions)
            replaced = replaced || std::string_view(added).starts_with(name);
        if (!replaced)
            environment.emplace_back(inherited);
    }
    return environment;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    std::ranges::transform(texts, std::back_inserter(pointers),
                           [](std::string& text) { return text.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ProgramImage::ProgramImage(std::vector<std::string> arguments,
                           const std::vector<std::string>& added_environment)
    : arguments_(std::move(arguments))
{
    if (arguments_.empty())
        throw std::invalid_argument("process::ProgramImage: no program to start");
    path_ = found_on_path(arguments_.front());
    environment_ = environment_with(added_environment);
    argument_pointers_ = pointers_to(arguments_);
    environment_pointers_ = pointers_to(environment_);
}

}  // namespace process
