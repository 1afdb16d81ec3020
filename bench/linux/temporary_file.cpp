#include "temporary_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "process/descriptor.hpp"

TemporaryFile::TemporaryFile(const std::string& stem)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    // Made, and closed again at once: the benchmark's runs write it by name.
    if (!process::Descriptor(mkstemp(pattern.data())).is_open())
        throw std::runtime_error("cannot make a temporary file: " +
                                 std::string(std::strerror(errno)));
    path_ = pattern;
}

TemporaryFile::~TemporaryFile()
{
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

std::string TemporaryFile::contents() const
{
    std::ifstream file(path_);
    if (!file)
        throw std::runtime_error("cannot read " + path_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
