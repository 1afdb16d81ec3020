#include "screen_session.hpp"

#include <fstream>
#include <stdexcept>

namespace {

pty::Terminal terminal_for(const Launch& launch)
{
    pty::Terminal terminal;
    terminal.size = {static_cast<unsigned short>(launch.rows),
                     static_cast<unsigned short>(launch.columns), 0, 0};
    terminal.controlling_terminal = launch.controlling_terminal;
    terminal.foreground_job = !launch.background_job;
    if (!launch.echo)
        terminal.adjust_modes = [](termios& modes) {
            modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        };
    return terminal;
}

}  // namespace

ScreenSession::ScreenSession(const Launch& launch)
    : pty::Session(terminal_for(launch)), screen_(launch.rows, launch.columns)
{
    command_.arguments = {launch.program};
    command_.arguments.insert(command_.arguments.end(), launch.arguments.begin(),
                              launch.arguments.end());
    command_.added_environment = launch.environment;
    command_.standard_input = launch.standard_input;
    command_.standard_output = launch.standard_output;
    command_.capture_errors = true;
    command_.passed = launch.passed;
    if (launch.gated) {
        gate_.emplace();
        gate_->hand_to(command_);
    }
    if (!launch.started_by.empty())
        command_ = pty::wrapped_in(launch.started_by, command_);
    on_output([this](std::string_view bytes) {
        output_.append(bytes);
        screen_.feed(bytes);
    });
}

void ScreenSession::start()
{
    pty::Session::start(command_);
    if (gate_)
        gate_->close_program_end();
}

PortGate& ScreenSession::gate()
{
    if (!gate_)
        throw std::logic_error("the program was launched without the port gate");
    return *gate_;
}

void ScreenSession::await_port_read()
{
    if (!pump_until([this] { return gate().read_waiting(); }, pty::patience, gate().descriptor()))
        throw std::runtime_error("the program never came to its next port read");
}

void ScreenSession::let_port_read()
{
    gate().let_one_through();
}

bool ScreenSession::program_waits_in(long number) const
{
    std::ifstream state("/proc/" + std::to_string(program()) + "/syscall");
    long current = -1;
    return state >> current && current == number;
}
