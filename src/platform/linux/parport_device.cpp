#include "parport_device.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "failure.hpp"
#include "signals.hpp"

namespace parport_device {

namespace {

using port_refusal::Driver;
using port_refusal::DriverAttempt;

// One folder per port the driver has registered ("parport0", ...), beside
// "default", which holds the driver's defaults and exists as soon as it is loaded.
constexpr const char* ports_folder = "/proc/sys/dev/parport";

// Every port the driver has registered, with its base address, in the
// order the folder lists them; none where the driver is not loaded.
std::vector<port_refusal::DriverPort> registered_ports()
{
    std::vector<port_refusal::DriverPort> ports;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(ports_folder, error), end;
         !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (!name.starts_with("parport"))
            continue;
        // "888\t0": the base address in decimal, then the ECP registers' (0 for none).
        std::ifstream file(entry->path() / "base-addr");
        unsigned long base = 0;
        if (file >> base)
            ports.push_back({std::move(name), base});
    }
    return ports;
}

// The port's name ("parport0") where the driver has one at the address;
// empty otherwise, with `attempt` saying whether it has any port at all and
// holding the ports it has elsewhere.
std::string find_port(std::uint16_t port_address, DriverAttempt& attempt)
{
    std::vector<port_refusal::DriverPort> ports = registered_ports();
    attempt.outcome = ports.empty() ? Driver::not_loaded : Driver::no_port_at_base;
    const auto found = std::ranges::find(ports, static_cast<unsigned long>(port_address),
                                         &port_refusal::DriverPort::base);
    if (found != ports.end())
        return found->name;
    attempt.ports_elsewhere = std::move(ports);
    return "";
}

// The name of the driver's device that holds the port now ("lp0" for the
// printer driver, "ppdev0" for a program through /dev/parport0), or "none".
std::string holder(const std::string& port)
{
    std::ifstream file(std::string(ports_folder) + "/" + port + "/devices/active");
    std::string name;
    std::getline(file, name);
    return name.empty() ? "none" : name;
}

}  // namespace

int claim(std::uint16_t port_address, DriverAttempt& attempt)
{
    const std::string port = find_port(port_address, attempt);
    if (port.empty())
        return -1;
    attempt.device = "/dev/" + port;
    // Read and write, as ppdev asks of a descriptor that claims; the
    // program itself writes no value to the port, it only turns its data
    // lines to input.
    const int device = open(attempt.device.c_str(), O_RDWR | O_CLOEXEC);
    if (device < 0) {
        attempt.error = errno;
        attempt.outcome = errno == ENOENT ? Driver::no_device_node : Driver::open_refused;
        return -1;
    }
    // The terminal is not yet the program's while it waits, so the default
    // action of these signals ends it with nothing to put back.
    signals::end_on_break_or_termination();
    // Not in the claim itself: ppdev serves every descriptor's ioctl under
    // one lock, so a claim asleep there would hold up the holder's own
    // release. The port is looked at ten times a second instead.
    if (std::string held_by = holder(port); held_by != "none") {
        (void)std::fprintf(stderr,
                           "lptwatch: the port at 0x%03X (%s) is held by the driver's device "
                           "%s; waiting until it is released\n",
                           port_address, attempt.device.c_str(), held_by.c_str());
        constexpr timespec look_again = {0, 100'000'000};
        while (held_by != "none") {
            (void)nanosleep(&look_again, nullptr);
            held_by = holder(port);
        }
    }
    int claimed = 0;
    do
        claimed = ioctl(device, PPCLAIM);
    while (claimed != 0 && errno == EINTR);
    if (claimed != 0) {
        attempt.error = errno;
        attempt.outcome = Driver::claim_refused;
        close(device);
        return -1;
    }
    // The claim has turned the port to output mode, where it drives the data
    // lines from its latch against whatever hardware drives them, and where a
    // reading gives back that latch. In input mode the port drives nothing and
    // a reading gives the lines' levels; the port is left so, and whoever
    // claims it next sets a mode of its own.
    int reverse = 1;
    if (ioctl(device, PPDATADIR, &reverse) != 0) {
        attempt.error = errno;
        attempt.outcome = Driver::input_mode_refused;
        close(device);
        return -1;
    }
    return device;
}

std::uint8_t read_port(int device, std::uint16_t port_address)
{
    unsigned char value = 0;
    while (ioctl(device, PPRDATA, &value) != 0)
        if (errno != EINTR)
            failure::fail("reading I/O port 0x%03X through the parallel-port driver failed: %s",
                          port_address, std::strerror(errno));
    return value;
}

}  // namespace parport_device
