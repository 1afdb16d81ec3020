#include "recording_device.hpp"

#include "console_device.hpp"

namespace recording_device {

std::vector<Handed> handed;
int pending_breaks;
int input_discards;
std::size_t handed_at_discard;

void reset()
{
    handed.clear();
    pending_breaks = 0;
    input_discards = 0;
    handed_at_discard = 0;
}

}  // namespace recording_device

namespace console_device {

void put(const char* text, std::size_t length)
{
    recording_device::handed.push_back({{text, length}, false});
}

void end_line()
{
    recording_device::handed.push_back({{}, true});
}

bool take_break()
{
    if (recording_device::pending_breaks == 0)
        return false;
    --recording_device::pending_breaks;
    return true;
}

void discard_input()
{
    ++recording_device::input_discards;
    recording_device::handed_at_discard = recording_device::handed.size();
}

void finish(int exit_code)
{
    throw recording_device::Finished{exit_code};
}

}  // namespace console_device
