// One DOSBox-X session at one processor type: a drive of its own with
// LPTWATCH.COM, RUNNER.COM, a case file for each case and the batch file
// that plays them, booted by play_dosbox_x.mjs under node. Now and then a
// run dies inside the emulator; such a run is told by its exit status or
// the missing end marker and run again, at most twice. A crashed run never
// leaves dumps behind, so none of its cases can pass.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runner_com/runner_files.hpp"

namespace dosbox_x_test {

struct Programs {
    std::filesystem::path node;
    std::filesystem::path script;             // play_dosbox_x.mjs
    std::filesystem::path emulators_package;  // the npm package's folder
    std::filesystem::path lptwatch_com;
    std::filesystem::path runner_com;
};

class Session {
public:
    Session(std::string cputype, std::filesystem::path directory,
            std::vector<const runner_com::RunnerCase*> cases, Programs programs);

    // Runs it to its end marker, or until it has crashed three times.
    void run();

    std::filesystem::path dump_file(std::size_t index) const;
    // Every attempt: how it ended and what it printed, for a failure message.
    std::string report() const;

private:
    bool attempt();

    std::string cputype_;
    std::filesystem::path directory_;
    std::filesystem::path drive_;
    std::vector<const runner_com::RunnerCase*> cases_;
    Programs programs_;
    std::string report_;
};

}  // namespace dosbox_x_test
