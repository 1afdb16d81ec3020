#include "serial_line.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "socket/unix_socket.hpp"

using namespace std::chrono_literals;

namespace {

// The multiplexer's escape key; typed twice, it is the key itself.
constexpr char escape = '\x01';
// The escape, then B: the multiplexer's break.
constexpr std::string_view break_keys = "\x01"
                                        "b";

}  // namespace

SerialLine::SerialLine(const std::filesystem::path& socket, Clock::time_point deadline)
{
    connect(socket, deadline);
}

void SerialLine::connect(const std::filesystem::path& socket_path, Clock::time_point deadline)
{
    socket_.reset();
    socket_ = unix_socket::connect_when_open(socket_path, deadline);
    if (!socket_.is_open())
        throw std::runtime_error("QEMU did not open " + socket_path.string() + " in time");
}

void SerialLine::type(std::string_view keys)
{
    std::string bytes;
    for (const char key : keys) {
        if (key == escape)
            bytes += escape;
        bytes += key;
    }
    send(bytes);
}

void SerialLine::send_break()
{
    send(std::string(break_keys));
}

void SerialLine::send(const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t sent = write(socket_.get(), bytes.data() + done, bytes.size() - done);
        if (sent <= 0)
            throw std::runtime_error("the serial line closed: " +
                                     std::string(std::strerror(errno)));
        done += static_cast<std::size_t>(sent);
    }
}

void SerialLine::read_available(std::chrono::milliseconds wait)
{
    pollfd ready = {socket_.get(), POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0 || ready.revents == 0)
        return;
    char buffer[4096];
    const ssize_t got = read(socket_.get(), buffer, sizeof buffer);
    if (got <= 0)
        throw std::runtime_error("the serial line closed");
    const std::string_view bytes(buffer, static_cast<std::size_t>(got));
    output_ += bytes;
    screen_.feed(bytes);
}

void SerialLine::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                            std::string_view what)
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            throw std::runtime_error(
                "waited " + std::to_string(timeout.count()) + " ms for " + std::string(what) +
                "; the line's last output:\n" +
                output_.substr(output_.size() > 2000 ? output_.size() - 2000 : 0));
        read_available(50ms);
    }
}

std::size_t SerialLine::wait_for(std::string_view text, std::size_t from,
                                 std::chrono::milliseconds timeout)
{
    std::size_t found = std::string::npos;
    wait_until([&] { return (found = output_.find(text, from)) != std::string::npos; }, timeout,
               "'" + std::string(text) + "'");
    return found + text.size();
}

void SerialLine::read_for(std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
        read_available(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
}
