#include "telnet.hpp"

namespace telnet {

namespace {

constexpr char interpret_as_command = '\xff';

// WILL, WONT, DO and DONT are followed by the option they are about.
bool takes_option(char command)
{
    const auto code = static_cast<unsigned char>(command);
    return code >= 0xfb && code <= 0xfe;
}

}  // namespace

std::string escape(std::string_view data)
{
    std::string escaped;
    for (const char byte : data) {
        escaped += byte;
        if (byte == interpret_as_command)
            escaped += byte;
    }
    return escaped;
}

std::string Decoder::decode(std::string_view received)
{
    std::string data;
    for (const char byte : received) {
        switch (state_) {
        case State::data:
            if (byte == interpret_as_command)
                state_ = State::command;
            else
                data += byte;
            break;
        case State::command:
            if (byte == interpret_as_command) {
                data += byte;
                state_ = State::data;
            } else {
                state_ = takes_option(byte) ? State::option : State::data;
            }
            break;
        case State::option: state_ = State::data; break;
        }
    }
    return data;
}

}  // namespace telnet
