// The telnet framing of the serial lines that QEMU serves to the host: it
// carries the break condition as a command, so data bytes equal to the
// command byte are doubled.
#pragma once

#include <string>
#include <string_view>

namespace telnet {

// The bytes that put a break condition on the line.
inline constexpr std::string_view break_command = "\xff\xf3";

// Data as it must be sent: every 0xff byte doubled.
std::string escape(std::string_view data);

// Takes the data out of what arrives, dropping the option negotiation and
// other commands; keeps its state between pieces of the stream.
class Decoder {
public:
    std::string decode(std::string_view received);

private:
    enum class State { data, command, option };
    State state_ = State::data;
};

}  // namespace telnet
