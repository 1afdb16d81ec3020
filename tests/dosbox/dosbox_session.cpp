#include "dosbox_session.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pty/wait_status.hpp"
#include "runner_files.hpp"

namespace dosbox_test {

namespace {

// A session that takes longer than this has hung: `timeout` ends it.
constexpr const char* session_limit_seconds = "60";

std::string case_stem(std::size_t index)
{
    const std::string number = std::to_string(index + 1);
    return (number.size() < 2 ? "C0" : "C") + number;
}

void write_file(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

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

// The strings as exec takes them: pointers, and a null pointer behind them.
std::vector<char*> null_ended(std::vector<std::string>& strings)
{
    std::vector<char*> pointers(strings.size() + 1, nullptr);
    std::transform(strings.begin(), strings.end(), pointers.begin(),
                   [](std::string& text) { return text.data(); });
    return pointers;
}

}  // namespace

Session::Session(Machine machine, std::filesystem::path directory,
                 const std::vector<const DosboxCase*>& cases, const Programs& programs)
    : directory_(std::move(directory)), drive_(directory_ / "drive"),
      dosbox_(programs.dosbox.string())
{
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(drive_);
    std::filesystem::create_directories(directory_ / "home");
    std::filesystem::copy_file(programs.lptwatch_com, drive_ / "LPTWATCH.COM");
    std::filesystem::copy_file(programs.runner_com, drive_ / "RUNNER.COM");
    std::string autoexec;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const std::vector<std::uint8_t> file = case_file(cases[index]->dos);
        write_file(drive_ / (case_stem(index) + ".CAS"), std::string(file.begin(), file.end()));
        autoexec += "RUNNER " + case_stem(index);
        if (cases[index]->output_to_file)
            autoexec += " > " + case_stem(index) + ".OUT";
        autoexec += "\n";
    }
    write_file(directory_ / "dosbox.conf", configuration(machine, drive_, autoexec));
}

void Session::start()
{
    const std::string home = "HOME=" + (directory_ / "home").string();
    std::vector<std::string> variables{home, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "HOME=", 5) != 0 && std::strncmp(*variable, "SDL_", 4) != 0)
            variables.emplace_back(*variable);
    std::vector<char*> environment = null_ended(variables);

    std::string conf = (directory_ / "dosbox.conf").string();
    std::string log = (directory_ / "dosbox.log").string();
    std::vector<std::string> words{"timeout", "--kill-after=5", session_limit_seconds,
                                   dosbox_,   "-conf",          conf};
    std::vector<char*> arguments = null_ended(words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t process = -1;
    const int error = posix_spawnp(&process, arguments[0], &actions, nullptr, arguments.data(),
                                   environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error(std::string("cannot start timeout: ") + std::strerror(error));
    process_ = process;
}

void Session::wait()
{
    int status = 0;
    while (waitpid(process_, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    status_ = status;
}

std::filesystem::path Session::dump_file(std::size_t index) const
{
    return drive_ / (case_stem(index) + ".DMP");
}

std::filesystem::path Session::output_file(std::size_t index) const
{
    return drive_ / (case_stem(index) + ".OUT");
}

std::string Session::report() const
{
    std::string text = "DOSBox (" + (directory_ / "dosbox.conf").string() +
                       "): " + pty::describe_wait_status(status_) + "; it printed:\n";
    std::ifstream log(directory_ / "dosbox.log");
    text.append(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    return text;
}

}  // namespace dosbox_test
