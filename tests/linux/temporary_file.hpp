// An open, nameless temporary file, gone with its last descriptor.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

#include <unistd.h>

class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& contents) : file_(std::tmpfile())
    {
        if (file_ == nullptr || std::fputs(contents.c_str(), file_) < 0 ||
            std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
            throw std::runtime_error("cannot make a temporary file");
    }
    ~TemporaryFile() { (void)std::fclose(file_); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int descriptor() const { return fileno(file_); }
    off_t size() const { return lseek(descriptor(), 0, SEEK_END); }

private:
    std::FILE* file_;
};
