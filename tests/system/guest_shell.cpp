#include "guest_shell.hpp"

#include <regex>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Printed around a command's output. Typed split by quotes, they never match
// the echo of the line that prints them.
constexpr std::string_view start_mark = "<<start>>\r\n";
constexpr std::string_view end_mark = "<<done>> ";
constexpr std::string_view bracketed_paste_on = "\x1b[?2004h";
constexpr std::string_view start_printer = "printf '<''<start>>\\n'; ";
constexpr std::string_view end_printer = "; printf '<''<done>> %d\\n' $?";

}  // namespace

void GuestShell::log_in(std::string_view user, std::string_view password,
                        std::chrono::milliseconds timeout)
{
    seen_ = wait_for("login: ", seen_, timeout);
    line_.type(std::string(user) + "\r");
    seen_ = wait_for("Password: ", seen_, 30s);
    line_.type(std::string(password) + "\r");
    // Until bash reads its first line, login throws away what is typed; the
    // line editor asks the terminal for bracketed paste once it reads.
    seen_ = wait_for(bracketed_paste_on, seen_, 60s);
}

void GuestShell::log_out()
{
    line_.type("exit\r");
    seen_ = line_.output().size();
}

void GuestShell::start(std::string_view command)
{
    typed_at_ = line_.output().size();
    line_.type(std::string(start_printer) + std::string(command) + std::string(end_printer) + "\r");
    seen_ = wait_for(start_mark, typed_at_, 30s);
}

int GuestShell::wait_for_status(std::chrono::milliseconds timeout)
{
    const std::size_t at = wait_for(end_mark, seen_, timeout);
    const std::size_t end = wait_for("\n", at, std::chrono::seconds(10));
    const std::string status = line_.output().substr(at, end - at);
    seen_ = end;
    std::smatch number;
    if (!std::regex_search(status, number, std::regex("^([0-9]+)\r?\n$")))
        throw std::runtime_error("the shell's status line reads '" + status + "'");
    return std::stoi(number[1]);
}

GuestShell::Result GuestShell::run(std::string_view command, std::chrono::milliseconds timeout)
{
    start(command);
    const std::size_t output_start = seen_;
    const int status = wait_for_status(timeout);
    const std::string& all = line_.output();
    const std::size_t output_end = all.rfind(end_mark, seen_);
    return {all.substr(output_start, output_end - output_start), status};
}
