// The operations the monitor loop needs from the machine it runs on; the
// loop sees nothing else. LPTWATCH.COM has the same operations, in assembly,
// in platform/dos. On Linux, in platform/linux:
//
//   start_up                        start_up.cpp
//   read_port                       the program's port source, which also
//                                   opens the port for start_up
//                                   (port_access.hpp) and which its CMake
//                                   target names: port_access.cpp in
//                                   lptwatch, tests/support/scripted_port.cpp
//                                   in the tests' lptwatch_scripted
//   write_text, write_integer,      console.cpp
//   end_line, output_status,
//   terminate
//   key_waiting                     key_poll.cpp
#pragma once

#include <cstdint>

namespace platform {

// Run-time and console start-up: obtains the right to read the I/O port at
// `port_address` and binds the console. Where that is impossible the program
// ends here, with a message, before the console is touched.
void start_up(std::uint16_t port_address);

// One 8-bit read of the I/O port.
std::uint8_t read_port(std::uint16_t port_address);

// Console text output at the cursor. The characters of a line (up to 64 of
// them; a longer text goes ahead in pieces) wait in a buffer and reach the
// terminal together when the line is ended. A break key pressed since the
// last line end ends the program there, with "^C" and 255.
void write_text(const char* text);
void write_integer(std::int32_t value);
void end_line();

// Non-zero when the console output has failed: the status the program then
// ends with. Always 0 on Linux, where a terminal that can take no more output
// (hung up, its other end closed) ends the program in the write itself: with
// a line on standard error and status 1, or by the SIGHUP that a hang-up
// brings (terminal.hpp).
int output_status();

// True when a keystroke is waiting. Never waits, never takes the keystroke.
bool key_waiting();

// Closes the console (a pending break still ends the program with 255),
// restores what start-up changed, and ends the program with `exit_code`.
[[noreturn]] void terminate(int exit_code);

}  // namespace platform
