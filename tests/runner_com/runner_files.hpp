// The files RUNNER.COM reads and writes on the drive of a DOSBox session,
// whichever DOSBox it is: a case file that sets a case up, and the dump of
// what the program left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos_cases/dos_cases.hpp"

namespace runner_com {

// A case as RUNNER.COM plays it.
struct RunnerCase {
    std::string name;  // unique among the cases of a test program
    dos_cases::DosCase dos;
    bool output_to_file = false;  // standard output redirected to a file, which must stay empty
};

struct GuestPrograms {
    std::filesystem::path lptwatch_com;
    std::filesystem::path runner_com;
};

void write_file(const std::filesystem::path& file, const std::string& text);

// Empties `drive` and puts LPTWATCH.COM, RUNNER.COM and a case file for each
// case on it; returns the DOS commands that play the cases in turn, one a
// line.
std::string lay_out_drive(const std::filesystem::path& drive,
                          const std::vector<const RunnerCase*>& cases,
                          const GuestPrograms& programs);

// The file of the case at `index` on the drive, with `extension`: ".CAS"
// the case, ".DMP" its dump, ".OUT" its redirected output.
std::filesystem::path case_file_name(const std::filesystem::path& drive, std::size_t index,
                                     const char* extension);

// The case file for RUNNER.COM: its header (the layout of `case` in
// runner.asm) and the video memory the case starts with.
std::vector<std::uint8_t> case_file(const dos_cases::DosCase& c);

// What RUNNER.COM wrote after the run.
struct Dump {
    int exit_code;  // as INT 21h AH=4Dh gives it
    int exit_kind;  // 0: ended normally
    bool watchdog_fired;
    std::uint8_t data_written;  // the port's latch as the runner last set it
    std::uint8_t data_after;
    std::uint8_t control_written;  // 37Ah as the runner set it before the run
    std::uint8_t control_after;
    int keys_typed_after_break;  // those the BIOS took into its buffer
    std::uint32_t instructions;
    int port_reads;  // of 378h
    int other_port_reads;
    int port_writes;
    int key_polls;
    bool invalid_opcode;  // the program ran an instruction the processor lacks
    std::vector<std::uint8_t> vector_table_before;
    std::vector<std::uint8_t> vector_table_after;
    // The BIOS data area, 0040:0000 to 0040:00FF: as the program found it, as
    // its end left it, and at the dump, after the parent's call.
    std::vector<std::uint8_t> bios_data_at_start;
    std::vector<std::uint8_t> bios_data_at_end;
    std::vector<std::uint8_t> bios_data;
    std::vector<std::uint8_t> video;  // from B000h in mode 7, from B800h otherwise

    int video_mode() const;
    int columns() const;
    int rows() const;
    int active_page() const;
    int cursor_row() const;
    int cursor_column() const;
    std::vector<std::uint16_t> keyboard_buffer() const;
    dos_cases::Cell cell_of_page(int page, int row, int column) const;  // as the case laid them out
    dos_cases::Cell cell(int row, int column) const;                    // of the active page
    std::string row_text(int row) const;  // of the active page, every column
};

// Empty when the file is missing or not a whole dump.
std::optional<Dump> read_dump(const std::filesystem::path& file);

}  // namespace runner_com
