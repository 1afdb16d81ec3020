// A file descriptor that closes itself, so that no exit path of a session
// leaves one open: a stray copy of a terminal's or a pipe's end keeps the
// other end from ever seeing the close.
#pragma once

#include <utility>

#include <unistd.h>

namespace process {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : descriptor_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }
    bool is_open() const { return descriptor_ >= 0; }
    int release() { return std::exchange(descriptor_, -1); }
    void reset(int replacement = -1)
    {
        if (descriptor_ >= 0)
            close(descriptor_);
        descriptor_ = replacement;
    }

private:
    int descriptor_ = -1;
};

}  // namespace process
