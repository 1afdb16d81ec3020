#include "serial_line.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

void SerialLine::type(std::string_view keys, bool then_break)
{
    send(telnet::escape(keys) + std::string(then_break ? telnet::break_command : ""));
}

void SerialLine::send_break()
{
    send(telnet::break_command);
}

void SerialLine::send(std::string_view bytes)
{
    // One write, so that keys and a break sent together arrive together.
    // A temporary argument lives until the call returns.
    // cppcheck-suppress danglingTemporaryLifetime
    const ssize_t written = write(socket_.get(), bytes.data(), bytes.size());
    if (written != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot send to the " + name_ +
                                 " line: " + std::string(std::strerror(errno)));
}

void SerialLine::clear()
{
    output_.clear();
    screen_.clear();
}

std::optional<std::string> SerialLine::take_line()
{
    const std::size_t end = output_.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = output_.substr(0, end);
    output_.erase(0, end + 1);
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}

void SerialLine::connect(process::Descriptor socket)
{
    socket_ = std::move(socket);
    decoder_ = {};
}

void SerialLine::take(std::string_view received)
{
    last_output_ = Clock::now();
    const std::string data = decoder_.decode(received);
    if (sink_) {
        sink_(data);
        return;
    }
    output_ += data;
    screen_.feed(data);
}
