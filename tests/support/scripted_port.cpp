// A port source for the test build of lptwatch, in place of the real port
// access: the tests decide what the port reads and when.
//
//   LPTWATCH_TEST_PORT_VALUES  comma-separated bytes, read in turn; the last
//                              one repeats (default: 0)
//   LPTWATCH_TEST_PORT_GATE    a connected socket; each read first sends one
//                              byte on it (the program has come to a port
//                              read) and then waits for one byte (go on),
//                              until the other end is closed
//   LPTWATCH_TEST_PORT_SOURCE  an open file; each read takes its first byte,
//                              so that a test changes the port at any moment
//                              by writing that byte, as hardware would
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

#include "failure.hpp"
#include "platform/platform.hpp"
#include "port_access.hpp"

namespace {

constexpr std::size_t max_values = 256;
std::uint8_t values[max_values];
std::size_t value_count = 1;
std::size_t next_value;
int gate = -1;
int source = -1;

void parse_values(const char* text)
{
    value_count = 0;
    while (*text != '\0' && value_count < max_values) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 0);
        if (end == text || value > 255)
            failure::fail("LPTWATCH_TEST_PORT_VALUES: not a list of bytes: %s", text);
        values[value_count++] = static_cast<std::uint8_t>(value);
        text = *end == ',' ? end + 1 : end;
    }
    if (value_count == 0)
        failure::fail("LPTWATCH_TEST_PORT_VALUES is empty");
}

// The descriptor that the variable `name`, set to `text`, hands the program.
int descriptor_named(const char* name, const char* text)
{
    char* end = nullptr;
    const long descriptor = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || descriptor < 0 || descriptor > INT_MAX)
        failure::fail("%s: not a descriptor: %s", name, text);
    return static_cast<int>(descriptor);
}

std::uint8_t read_source()
{
    std::uint8_t value = 0;
    if (pread(source, &value, 1, 0) != 1)
        failure::fail("LPTWATCH_TEST_PORT_SOURCE: %s", std::strerror(errno));
    return value;
}

void wait_at_gate()
{
    char token = '?';
    // No SIGPIPE when the test has gone: the gate just stays open.
    if (send(gate, &token, 1, MSG_NOSIGNAL) != 1) {
        gate = -1;
        return;
    }
    for (;;) {
        const ssize_t got = read(gate, &token, 1);
        if (got == 1)
            return;
        if (got == 0) {
            gate = -1;
            return;
        }
        if (errno != EINTR)
            failure::fail("LPTWATCH_TEST_PORT_GATE: %s", std::strerror(errno));
    }
}

}  // namespace

void port_access::open(std::uint16_t /*port_address*/)
{
    if (const char* text = std::getenv("LPTWATCH_TEST_PORT_VALUES"))
        parse_values(text);
    if (const char* text = std::getenv("LPTWATCH_TEST_PORT_GATE"))
        gate = descriptor_named("LPTWATCH_TEST_PORT_GATE", text);
    if (const char* text = std::getenv("LPTWATCH_TEST_PORT_SOURCE"))
        source = descriptor_named("LPTWATCH_TEST_PORT_SOURCE", text);
}

std::uint8_t platform::read_port(std::uint16_t /*port_address*/)
{
    if (gate >= 0)
        wait_at_gate();
    if (source >= 0)
        return read_source();
    const std::uint8_t value = values[next_value];
    if (next_value + 1 < value_count)
        ++next_value;
    return value;
}
