// What a case played by RUNNER.COM must have left in its dump, in whichever
// DOSBox it ran: the way the program ended, its port accesses, the vector
// table, the screen and the keyboard buffer.
#pragma once

#include "dos_cases/dos_cases.hpp"
#include "runner_files.hpp"

namespace runner_com {

void expect_played(const Dump& dump, const dos_cases::DosCase& c);

}  // namespace runner_com
