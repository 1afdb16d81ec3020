#include "failure.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace failure {

// NOLINTNEXTLINE(cert-dcl50-cpp): printf-like, the compiler checks every call against its format
void fail(const char* format, ...)
{
    // The exit status tells of the failure even where standard error takes nothing.
    (void)std::fputs("lptwatch: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    (void)std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    (void)std::fputc('\n', stderr);
    std::exit(1);
}

}  // namespace failure
