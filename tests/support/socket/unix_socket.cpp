#include "unix_socket.hpp"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace unix_socket {

process::Descriptor connect_when_open(const std::filesystem::path& path,
                                      std::chrono::steady_clock::time_point deadline,
                                      const std::function<bool()>& worth_waiting)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path)
        throw std::runtime_error("the socket path " + text + " is too long");
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    while (std::chrono::steady_clock::now() < deadline && worth_waiting()) {
        process::Descriptor line(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!line.is_open())
            throw std::runtime_error("cannot make a socket for " + text + ": " +
                                     std::strerror(errno));
        if (connect(line.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return line;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

}  // namespace unix_socket
