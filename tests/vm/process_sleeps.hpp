// How many times a process has gone to sleep of its own accord, to wait in a
// system call: its voluntary context switches. Nothing once it has gone.
#pragma once

#include <fstream>
#include <optional>
#include <string>

inline std::optional<long> sleeps_of(const std::string& process_id)
{
    std::ifstream status("/proc/" + process_id + "/status");
    const std::string field = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field))
            return std::stol(line.substr(field.size()));
    return std::nullopt;
}
