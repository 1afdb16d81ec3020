// A connection to a Unix socket that another process, such as QEMU, is about
// to open: tried again and again until it listens.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "process/descriptor.hpp"

namespace unix_socket {

// Connected once a server listens at `path`, trying until `deadline` while
// `worth_waiting` says so, asked before every try. A closed descriptor when
// the time runs out or it says no; throws std::runtime_error where no socket
// can be made for the path at all.
process::Descriptor connect_when_open(
    const std::filesystem::path& path, std::chrono::steady_clock::time_point deadline,
    const std::function<bool()>& worth_waiting = [] { return true; });

}  // namespace unix_socket
