#include "port_gate.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>

namespace {

// Where the program finds its end of the gate.
constexpr int program_gate_number = 3;

}  // namespace

PortGate::PortGate()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error(std::string("cannot make the port gate: ") + std::strerror(errno));
    test_end_.reset(ends[0]);
    program_end_.reset(ends[1]);
    // Only the test's end: the program waits at its end.
    fcntl(test_end_.get(), F_SETFL, fcntl(test_end_.get(), F_GETFL) | O_NONBLOCK);
}

void PortGate::hand_to(pty::Command& command) const
{
    command.passed.push_back({program_end_.get(), program_gate_number});
    command.added_environment.push_back("LPTWATCH_TEST_PORT_GATE=" +
                                        std::to_string(program_gate_number));
}

bool PortGate::read_waiting()
{
    char arrivals[64];
    ssize_t got = 0;
    while ((got = recv(test_end_.get(), arrivals, sizeof arrivals, 0)) > 0)
        reads_waiting_ += static_cast<std::size_t>(got);
    return reads_waiting_ > 0;
}

void PortGate::let_one_through()
{
    if (reads_waiting_ == 0)
        throw std::logic_error("no port read waits at the gate");
    --reads_waiting_;
    const char go = '!';
    if (send(test_end_.get(), &go, 1, MSG_NOSIGNAL) != 1)
        throw std::runtime_error(std::string("cannot open the port gate: ") + std::strerror(errno));
}
