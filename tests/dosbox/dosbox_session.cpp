#include "dosbox_session.hpp"

#include <fstream>
#include <iterator>

#include "process/wait_status.hpp"
#include "runner_com/logged_process.hpp"
#include "runner_com/runner_files.hpp"

namespace dosbox_test {

namespace {

// Everything off that the cases do not need, so that DOSBox starts fast; the
// Disney sound source on the parallel port makes 378h a latch the runner sets
// and 37Ah a register that keeps what is written to it.
std::string configuration(Machine machine, const std::filesystem::path& drive,
                          const std::string& autoexec)
{
    return std::string("[sdl]\noutput=surface\n") +
           "[dosbox]\nmachine=" + machine_setting(machine) + "\nmemsize=4\n" +
           "[cpu]\ncore=normal\ncycles=max\n" + "[mixer]\nnosound=true\n" +
           "[speaker]\npcspeaker=false\ntandy=off\ndisney=true\n" + "[sblaster]\nsbtype=none\n" +
           "[gus]\ngus=false\n" + "[midi]\nmpu401=none\n" + "[joystick]\njoysticktype=none\n" +
           "[dos]\nxms=false\nems=false\numb=false\n" + "[autoexec]\nmount c \"" + drive.string() +
           "\"\nc:\n" + autoexec + "exit\n";
}

}  // namespace

Session::Session(Machine machine, std::filesystem::path directory,
                 const std::vector<const runner_com::RunnerCase*>& cases, const Programs& programs)
    : directory_(std::move(directory)), drive_(directory_ / "drive"),
      dosbox_(programs.dosbox.string())
{
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_ / "home");
    const std::string autoexec =
        runner_com::lay_out_drive(drive_, cases, {programs.lptwatch_com, programs.runner_com});
    runner_com::write_file(directory_ / "dosbox.conf", configuration(machine, drive_, autoexec));
}

void Session::start()
{
    process_ = runner_com::start_logged({dosbox_, "-conf", (directory_ / "dosbox.conf").string()},
                                        {"HOME=" + (directory_ / "home").string(),
                                         "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
                                        directory_ / "dosbox.log");
}

void Session::wait()
{
    status_ = runner_com::wait_for(process_);
}

std::filesystem::path Session::dump_file(std::size_t index) const
{
    return runner_com::case_file_name(drive_, index, ".DMP");
}

std::filesystem::path Session::output_file(std::size_t index) const
{
    return runner_com::case_file_name(drive_, index, ".OUT");
}

std::string Session::report() const
{
    std::string text = "DOSBox (" + (directory_ / "dosbox.conf").string() +
                       "): " + process::describe_wait_status(status_) + "; it printed:\n";
    std::ifstream log(directory_ / "dosbox.log");
    text.append(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    return text;
}

}  // namespace dosbox_test
