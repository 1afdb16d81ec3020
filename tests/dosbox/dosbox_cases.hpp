// The cases LPTWATCH.COM is played through in DOSBox, each on the machine
// DOSBox emulates for it: the shared table and the DOS cases on a VGA, mode
// 7 on a Hercules card, a 43-row screen on an EGA.
#pragma once

#include <string>
#include <vector>

#include "runner_com/runner_files.hpp"

namespace dosbox_test {

// In the order of DOSBox's own `machine` setting.
enum class Machine { vga, hercules, ega };

inline constexpr Machine machines[] = {Machine::vga, Machine::hercules, Machine::ega};

// The value of `machine=` in DOSBox's configuration.
const char* machine_setting(Machine machine);

// A case on one of DOSBox's machines, its name unique across them all.
struct DosboxCase : runner_com::RunnerCase {
    Machine machine;
};

const std::vector<DosboxCase>& cases();

}  // namespace dosbox_test
