#include "failure.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "terminal.hpp"

void fail(const char* format, ...)
{
    terminal::restore();
    std::fputs("lptwatch: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::exit(1);
}
