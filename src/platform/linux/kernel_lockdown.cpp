#include "kernel_lockdown.hpp"

#include <fstream>

namespace kernel_lockdown {

std::string read_modes()
{
    std::ifstream file("/sys/kernel/security/lockdown");
    std::string modes;
    std::getline(file, modes);
    return modes;
}

// The file marks the mode in force with brackets.
bool in_force(const std::string& modes)
{
    return modes.find("[integrity]") != std::string::npos ||
           modes.find("[confidentiality]") != std::string::npos;
}

}  // namespace kernel_lockdown
