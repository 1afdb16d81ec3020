// A small IBM PC of the tests' own around a real-mode CPU emulator: memory,
// a vector table whose BIOS and DOS entries the harness serves, the BIOS
// data area, video memory, a keyboard buffer, a scripted port 0x378 and a
// record of everything the program does to the machine. Its DOS does with
// breaks what a DOS kernel does (dos_cases/dos_breaks.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

#include "dos_cases/dos_cases.hpp"

namespace unicorn_pc {

using dos_cases::Cell;

class Pc {
public:
    explicit Pc(const dos_cases::VideoSetup& video);
    ~Pc();
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    // The machine before the run.
    void fill_page(std::uint8_t page, Cell cell);
    void put_cell(int row, int column, Cell cell);  // on the active page
    void place_cursor(int row, int column);         // of the active page
    void type_key(std::uint16_t key);               // the keyboard interrupt's BIOS part
    void press_break();  // the keyboard interrupt for Ctrl-Break, delivered at the next block
    void script_port(std::vector<std::uint8_t> values);
    bool break_on = false;  // DOS's BREAK setting
    // An INT 21h function (AH) that the parent calls once the program has
    // ended; 0: none.
    std::uint8_t parent_call = 0;

    // Called with the number of the port read (1 for the first) before it
    // is answered, and with the number of the key poll before it is.
    std::function<void(int)> on_port_read;
    std::function<void(int)> on_key_poll;

    // Runs the .COM image until it ends through DOS, or at most
    // `instruction_limit` instructions or `seconds` of host time.
    void run(const std::vector<std::uint8_t>& image, std::uint64_t instruction_limit,
             double seconds);

    // What the run did.
    int exit_code = -1;                   // -1: it did not end through DOS
    int exit_type = -1;                   // as INT 21h AH=4Dh gives it in AH
    int dos_breaks = 0;                   // breaks DOS took, at the program's calls or the parent's
    std::vector<std::string> faults;      // everything a PC or DOS would not have liked
    std::vector<std::string> dos_output;  // text written through DOS
    std::vector<std::uint64_t> instructions_at_port_read;  // the instruction count at each read
    struct Position {
        int row;
        int column;
        bool operator==(const Position&) const = default;
    };
    std::vector<Position> cursor_at_port_read;  // the BIOS cursor of the active page at each read
    std::uint64_t instructions = 0;
    // The BIOS data area, 0040:0000 to 0040:00FF, as the program found it
    // and as its end left it.
    std::vector<std::uint8_t> bios_data_at_start;
    std::vector<std::uint8_t> bios_data_at_exit;
    struct Snapshot {
        std::vector<std::string> screen;  // as screen_cells has it
        Position cursor;
        std::vector<std::uint16_t> keys;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot at_exit_call;  // as the program's exit call came in, before DOS looked for a break
    int port_reads = 0;
    int port_writes = 0;
    int key_polls = 0;
    int scrolls = 0;

    // The machine after it.
    Cell cell(int row, int column) const;  // of the active page
    Cell cell_of_page(std::uint8_t page, int row, int column) const;
    // A row of the active page, every column: its characters, or each
    // character followed by its attribute.
    enum class RowText { characters, with_attributes };
    std::string row_text(int row, RowText kind = RowText::characters) const;
    int cursor_row() const;
    int cursor_column() const;
    std::uint8_t video_mode() const;
    int columns() const;
    int rows() const;
    std::uint8_t active_page() const;
    std::vector<std::uint16_t> keyboard_buffer() const;
    std::vector<std::uint8_t> vector_table() const;
    std::vector<std::uint8_t> bios_data_area() const;
    Snapshot snapshot() const;

private:
    uc_engine* engine_ = nullptr;
    std::vector<std::uint8_t> port_values_{0};
    bool break_due_ = false;
    bool stop_for_break_ = false;
    std::uint64_t resume_at_ = 0;
    std::uint64_t instruction_limit_ = 0;
    std::map<std::uint64_t, std::uint16_t> block_sizes_;
    struct Registers {
        std::uint32_t general[7];
        std::uint16_t es, ss, sp;
    };
    bool break_frame_open_ = false;
    Registers at_break_{};
    bool parent_running_ = false;

    std::uint8_t byte(std::uint32_t address) const;
    std::uint16_t word(std::uint32_t address) const;
    void set_byte(std::uint32_t address, std::uint8_t value);
    void set_word(std::uint32_t address, std::uint16_t value);
    std::uint32_t reg(int id) const;
    void set_reg(int id, std::uint32_t value);
    void push(std::uint16_t value);
    std::uint32_t page_base(std::uint8_t page) const;
    std::uint32_t cell_address(std::uint8_t page, int row, int column) const;
    std::uint32_t video_base() const;
    Registers registers() const;
    void enter_break_handler();
    void check_back_from_break_handler();
    void run_parent_call(std::uint64_t microseconds);
    bool leads_into_program(std::uint32_t vector) const;
    void fault(std::string what);

    // The hooks, which never let an exception out into the emulator.
    static void on_block(uc_engine* engine, std::uint64_t address, std::uint32_t size, void* user);
    static void on_interrupt(uc_engine* engine, std::uint32_t number, void* user);
    static std::uint32_t on_in(uc_engine* engine, std::uint32_t port, int size, void* user);
    static void on_out(uc_engine* engine, std::uint32_t port, int size, std::uint32_t value,
                       void* user);

    // The firmware and DOS services, in firmware.cpp.
    void serve(std::uint32_t number);
    void video_service();
    void keyboard_service();
    void dos_service();
    bool take_waiting_break();
    void end_program(int type, int code);
    void set_video_mode(std::uint8_t mode);
    void scroll_up(int lines, std::uint8_t attribute, int top, int left, int bottom, int right);
    void teletype(char character);
    void take_key();
    void set_zero_flag(bool set);
};

// The active page's rows, each character followed by its attribute.
std::vector<std::string> screen_cells(const Pc& pc);

}  // namespace unicorn_pc
