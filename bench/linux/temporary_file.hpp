// A file for a tool's report (strace -o, valgrind --log-file), removed again.
#pragma once

#include <string>

class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& stem);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    std::string contents() const;

private:
    std::string path_;
};
