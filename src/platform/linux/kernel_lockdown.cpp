#include "kernel_lockdown.hpp"

#include <fstream>

std::string kernel_lockdown_modes()
{
    std::ifstream file("/sys/kernel/security/lockdown");
    std::string modes;
    std::getline(file, modes);
    return modes;
}
