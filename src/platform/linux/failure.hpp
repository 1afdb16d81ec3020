// The one way the Linux program gives up: a line on standard error and exit
// status 1, through the C library's exit, which puts the terminal back as it
// was found (terminal.hpp).
#pragma once

namespace failure {

[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace failure
