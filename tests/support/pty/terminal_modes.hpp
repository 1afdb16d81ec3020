#pragma once

#include <termios.h>

namespace pty {

// Whether two sets of terminal modes are the same in every field a program can set.
bool same_modes(const termios& a, const termios& b);

}  // namespace pty
