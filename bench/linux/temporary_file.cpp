#include "temporary_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TemporaryFile::TemporaryFile(const std::string& stem)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot make a temporary file: " +
                                 std::string(std::strerror(errno)));
    close(fd);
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
