// The parallel port of the emulated PCs in machine/, as QEMU models it and
// as the kernel's driver claims it: what the VM and system tests read of
// its control register and of its data lines.
#pragma once

#include <cstdint>

namespace parallel_port {

// The control register's bits: the four control lines (strobe, autofeed,
// init and select-in), bit 4 that enables the port's interrupt and drives no
// line of the connector, and bit 5, the data lines' direction (set: input
// mode, the lines released).
constexpr int control_lines = 0x0F;
constexpr int interrupt_enable = 0x10;
constexpr int input_mode = 0x20;
// The printer's idle state of the control lines, which the driver's claim
// sets: init high, select-in on.
constexpr int printer_idle = 0x0C;

// What the data lines read as in input mode: QEMU models the direction bit,
// and gives released lines as pull-ups leave them.
constexpr std::uint8_t released_lines = 255;

}  // namespace parallel_port
