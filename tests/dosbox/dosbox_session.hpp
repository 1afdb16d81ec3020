// One DOSBox session: a drive of its own with LPTWATCH.COM, RUNNER.COM and
// a case file for each case, an [autoexec] that runs the runner on each in
// turn, and DOSBox started without a display, under `timeout`.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "dosbox_cases.hpp"

namespace dosbox_test {

struct Programs {
    std::filesystem::path dosbox;
    std::filesystem::path lptwatch_com;
    std::filesystem::path runner_com;
};

class Session {
public:
    // Prepares the drive in `directory` (emptied first) for `cases`, all of
    // them for `machine`.
    Session(Machine machine, std::filesystem::path directory,
            const std::vector<const runner_com::RunnerCase*>& cases, const Programs& programs);

    // Starts DOSBox; `wait` returns once it has ended, by itself or killed.
    void start();
    void wait();

    // Where the case's dump and its redirected output are, by the index in
    // the session's cases.
    std::filesystem::path dump_file(std::size_t index) const;
    std::filesystem::path output_file(std::size_t index) const;
    // How DOSBox ended and what it printed, for a failure message.
    std::string report() const;

private:
    std::filesystem::path directory_;
    std::filesystem::path drive_;
    std::string dosbox_;
    int process_ = -1;
    int status_ = -1;
};

}  // namespace dosbox_test
