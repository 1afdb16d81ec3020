// The one way the Linux program gives up: a line on standard error, the
// terminal as it was found, exit status 1.
#pragma once

[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
