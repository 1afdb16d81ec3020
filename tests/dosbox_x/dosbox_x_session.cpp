#include "dosbox_x_session.hpp"

#include <fstream>
#include <iterator>

#include "process/wait_status.hpp"
#include "runner_com/logged_process.hpp"
#include "runner_com/runner_files.hpp"

namespace dosbox_x_test {

namespace {

constexpr int most_attempts = 3;  // the first run and at most two more
constexpr const char* end_marker = "play_dosbox_x: every case ran";

// Everything off that the cases do not need; the Disney sound source on the
// parallel port makes 378h a latch the runner sets and 37Ah a register that
// keeps what is written to it. The cases are played by a batch file: the
// emulator crashed on more than plain commands in [autoexec].
std::string configuration(const std::string& cputype)
{
    return "[dosbox]\nmachine=svga_s3\nmemsize=4\n"
           "[cpu]\ncore=normal\ncputype=" +
           cputype +
           "\ncycles=max\n"
           "[speaker]\npcspeaker=false\ndisney=true\n"
           "[sblaster]\nsbtype=none\n"
           "[dos]\nxms=false\nems=false\numb=false\n"
           "[autoexec]\nmount c .\nc:\nPLAY.BAT\n";
}

// DOS's own line ends.
std::string batch_file(const std::string& commands)
{
    std::string text;
    for (const char character : commands + "echo ended>ENDED.TXT\n") {
        if (character == '\n')
            text += '\r';
        text += character;
    }
    return text;
}

std::string file_text(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Session::Session(std::string cputype, std::filesystem::path directory,
                 std::vector<const runner_com::RunnerCase*> cases, Programs programs)
    : cputype_(std::move(cputype)), directory_(std::move(directory)), drive_(directory_ / "drive"),
      cases_(std::move(cases)), programs_(std::move(programs))
{
}

bool Session::attempt()
{
    // A fresh drive each time, so that no dump of an earlier attempt stays.
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    const std::string commands =
        runner_com::lay_out_drive(drive_, cases_, {programs_.lptwatch_com, programs_.runner_com});
    runner_com::write_file(drive_ / "PLAY.BAT", batch_file(commands));
    const std::filesystem::path conf = directory_ / "dosbox-x.conf";
    runner_com::write_file(conf, configuration(cputype_));

    const std::filesystem::path log = directory_ / "node.log";
    const int status = runner_com::wait_for(runner_com::start_logged(
        {programs_.node.string(), programs_.script.string(), programs_.emulators_package.string(),
         conf.string(), drive_.string()},
        {}, log));
    const std::string printed = file_text(log);
    const bool ended = status == 0 && printed.find(end_marker) != std::string::npos;
    report_ += "cputype=" + cputype_ + ": node " + process::describe_wait_status(status) +
               (ended ? "" : ", without the end marker") + "; it printed:\n" + printed + "\n";
    if (!ended)
        std::filesystem::remove_all(drive_);
    return ended;
}

void Session::run()
{
    for (int attempt_number = 0; attempt_number < most_attempts; ++attempt_number)
        if (attempt())
            return;
}

std::filesystem::path Session::dump_file(std::size_t index) const
{
    return runner_com::case_file_name(drive_, index, ".DMP");
}

std::string Session::report() const
{
    return report_;
}

}  // namespace dosbox_x_test
