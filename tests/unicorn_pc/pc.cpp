#include "pc.hpp"

#include "dos_cases/dos_breaks.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace unicorn_pc {

using dos_cases::page_size;

namespace {

constexpr std::uint32_t memory_size = 0x100000;
constexpr std::uint16_t program_segment = 0x1000;
constexpr std::uint16_t com_origin = 0x100;
constexpr std::uint16_t bios_segment = 0xF000;
// Where the parent's code runs once the program has ended.
constexpr std::uint16_t parent_segment = 0x0800;
// Where the BIOS's own INT 1Bh returns to inside the keyboard interrupt:
// POP DS, IRET, back to the interrupted program.
constexpr std::uint16_t after_break_call = 0x0100;
constexpr std::uint32_t bios_data = 0x400;
constexpr std::uint32_t flag_interrupt = 0x200;
constexpr std::uint32_t flag_trap = 0x100;

std::uint32_t linear(std::uint16_t segment, std::uint16_t offset)
{
    return static_cast<std::uint32_t>(segment) * 16 + offset;
}

void check(uc_err error, const char* what)
{
    if (error != UC_ERR_OK)
        throw std::runtime_error(std::string(what) + ": " + uc_strerror(error));
}

}  // namespace

Pc::Pc(const dos_cases::VideoSetup& video)
{
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &engine_), "opening the emulator");
    check(uc_mem_map(engine_, 0, memory_size, UC_PROT_ALL), "mapping the memory");

    // Every vector leads to an IRET of the BIOS, whose services the
    // harness performs when the program calls them.
    for (std::uint32_t number = 0; number < 256; ++number) {
        set_word(number * 4, static_cast<std::uint16_t>(number));
        set_word(number * 4 + 2, bios_segment);
        set_byte(linear(bios_segment, static_cast<std::uint16_t>(number)), 0xCF);
    }
    set_byte(linear(bios_segment, after_break_call), 0x1F);
    set_byte(linear(bios_segment, after_break_call + 1), 0xCF);

    set_byte(bios_data + 0x49, video.mode);
    set_word(bios_data + 0x4A, static_cast<std::uint16_t>(video.columns));
    set_word(bios_data + 0x4C, static_cast<std::uint16_t>(page_size(video.columns, video.rows)));
    set_word(bios_data + 0x4E,
             static_cast<std::uint16_t>(video.page * page_size(video.columns, video.rows)));
    set_byte(bios_data + 0x62, video.page);
    set_byte(bios_data + 0x84,
             video.bios_keeps_rows ? static_cast<std::uint8_t>(video.rows - 1) : 0);
    set_word(bios_data + 0x1A, 0x1E);
    set_word(bios_data + 0x1C, 0x1E);
    set_word(bios_data + 0x80, 0x1E);
    set_word(bios_data + 0x82, 0x3E);

    uc_hook hook;
    check(uc_hook_add(engine_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&Pc::on_block), this,
                      1, 0),
          "hooking the blocks");
    check(uc_hook_add(engine_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Pc::on_interrupt),
                      this, 1, 0),
          "hooking the interrupts");
    check(uc_hook_add(engine_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Pc::on_in), this, 1, 0,
                      UC_X86_INS_IN),
          "hooking IN");
    check(uc_hook_add(engine_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Pc::on_out), this, 1,
                      0, UC_X86_INS_OUT),
          "hooking OUT");
}

Pc::~Pc()
{
    uc_close(engine_);
}

void Pc::fill_page(std::uint8_t page, Cell cell)
{
    for (int row = 0; row < rows(); ++row)
        for (int column = 0; column < columns(); ++column) {
            const std::uint32_t at = cell_address(page, row, column);
            set_byte(at, static_cast<std::uint8_t>(cell.character));
            set_byte(at + 1, cell.attribute);
        }
}

void Pc::put_cell(int row, int column, Cell cell)
{
    const std::uint32_t at = cell_address(active_page(), row, column);
    set_byte(at, static_cast<std::uint8_t>(cell.character));
    set_byte(at + 1, cell.attribute);
}

void Pc::place_cursor(int row, int column)
{
    set_word(bios_data + 0x50 + 2U * active_page(), static_cast<std::uint16_t>(row << 8 | column));
}

void Pc::type_key(std::uint16_t key)
{
    const std::uint16_t tail = word(bios_data + 0x1C);
    const std::uint16_t next = tail + 2 == word(bios_data + 0x82)
                                   ? word(bios_data + 0x80)
                                   : static_cast<std::uint16_t>(tail + 2);
    if (next == word(bios_data + 0x1A)) {
        fault("the keyboard buffer is full");
        return;
    }
    set_word(bios_data + tail, key);
    set_word(bios_data + 0x1C, next);
}

void Pc::press_break()
{
    // As the BIOS does: the buffer is emptied, the break flag set and a
    // 0000h word stored, then INT 1Bh is issued from the keyboard interrupt.
    const std::uint32_t flag = bios_data + dos_cases::break_flag_offset;
    set_byte(flag, byte(flag) | dos_cases::break_flag_bit);
    set_word(bios_data + 0x1A, word(bios_data + 0x80));
    set_word(bios_data + 0x1C, word(bios_data + 0x80));
    type_key(0x0000);
    break_due_ = true;
}

void Pc::script_port(std::vector<std::uint8_t> values)
{
    port_values_ = std::move(values);
}

void Pc::run(const std::vector<std::uint8_t>& image, std::uint64_t instruction_limit,
             double seconds)
{
    instruction_limit_ = instruction_limit;
    check(uc_mem_write(engine_, linear(program_segment, com_origin), image.data(), image.size()),
          "loading");
    set_byte(linear(program_segment, 0),
             0xCD);  // INT 20h at the start of the PSP, as DOS leaves it
    set_byte(linear(program_segment, 1), 0x20);
    set_word(linear(program_segment, 0xFFFE), 0);
    for (const int segment : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
        set_reg(segment, program_segment);
    // DOS promises nothing about the upper halves of the registers.
    set_reg(UC_X86_REG_ESP, 0x5A5AFFFE);
    set_reg(UC_X86_REG_EBP, 0x5A5A091C);
    set_reg(UC_X86_REG_EFLAGS, flag_interrupt | 0x2);

    bios_data_at_start = bios_data_area();
    const auto deadline = static_cast<std::uint64_t>(seconds * 1e6);
    std::uint64_t begin = linear(program_segment, com_origin);
    for (;;) {
        const uc_err error = uc_emu_start(engine_, begin, 0, deadline, 0);
        if (error != UC_ERR_OK) {
            std::uint32_t eip = reg(UC_X86_REG_EIP);
            fault(std::string("the emulator stopped: ") + uc_strerror(error) + " at CS:IP " +
                  std::to_string(reg(UC_X86_REG_CS)) + ":" + std::to_string(eip));
            return;
        }
        if (!stop_for_break_)
            break;
        stop_for_break_ = false;
        enter_break_handler();
        begin = linear(static_cast<std::uint16_t>(reg(UC_X86_REG_CS)),
                       static_cast<std::uint16_t>(reg(UC_X86_REG_IP)));
    }
    if (exit_code < 0 && faults.empty())
        fault("the program did not end within the time allowed");
    if (exit_code >= 0 && faults.empty() && parent_call != 0)
        run_parent_call(deadline);
}

void Pc::run_parent_call(std::uint64_t microseconds)
{
    // MOV AH, parent_call; INT 21h; and the parent's run ends behind it.
    const std::uint8_t code[] = {0xB4, parent_call, 0xCD, 0x21};
    const std::uint32_t begin = linear(parent_segment, 0);
    check(uc_mem_write(engine_, begin, code, sizeof code), "loading the parent");
    for (const int segment : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
        set_reg(segment, parent_segment);
    set_reg(UC_X86_REG_ESP, 0x0400);
    parent_running_ = true;
    const uc_err error = uc_emu_start(engine_, begin, begin + sizeof code, microseconds, 0);
    if (error != UC_ERR_OK)
        fault(std::string("the emulator stopped in the parent: ") + uc_strerror(error));
}

bool Pc::leads_into_program(std::uint32_t vector) const
{
    return word(vector * 4 + 2) != bios_segment;
}

void Pc::enter_break_handler()
{
    const auto code_segment = static_cast<std::uint16_t>(reg(UC_X86_REG_CS));
    const std::uint32_t flags = reg(UC_X86_REG_EFLAGS);
    // The keyboard interrupt's entry into the BIOS...
    push(static_cast<std::uint16_t>(flags));
    push(code_segment);
    push(static_cast<std::uint16_t>(resume_at_ - linear(code_segment, 0)));
    const std::uint32_t inside_flags = flags & ~(flag_interrupt | flag_trap);
    set_reg(UC_X86_REG_EFLAGS, inside_flags);
    push(static_cast<std::uint16_t>(reg(UC_X86_REG_DS)));
    set_reg(UC_X86_REG_DS, 0x0040);
    at_break_ = registers();
    break_frame_open_ = true;
    // ...and the BIOS's INT 1Bh from there.
    push(static_cast<std::uint16_t>(inside_flags));
    push(bios_segment);
    push(after_break_call);
    set_reg(UC_X86_REG_CS, word(0x1B * 4 + 2));
    set_reg(UC_X86_REG_EIP, word(0x1B * 4));
}

void Pc::check_back_from_break_handler()
{
    break_frame_open_ = false;
    const Registers now = registers();
    if (!std::equal(std::begin(now.general), std::end(now.general),
                    std::begin(at_break_.general)) ||
        now.es != at_break_.es || now.ss != at_break_.ss || now.sp != at_break_.sp)
        fault("the Ctrl-Break handler did not keep the registers it found");
    if (reg(UC_X86_REG_DS) != 0x0040)
        fault("the Ctrl-Break handler did not keep DS");
}

Pc::Registers Pc::registers() const
{
    Registers now{};
    const int ids[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                       UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
    for (std::size_t i = 0; i < 7; ++i)
        now.general[i] = reg(ids[i]);
    now.es = static_cast<std::uint16_t>(reg(UC_X86_REG_ES));
    now.ss = static_cast<std::uint16_t>(reg(UC_X86_REG_SS));
    now.sp = static_cast<std::uint16_t>(reg(UC_X86_REG_SP));
    return now;
}

void Pc::fault(std::string what)
{
    faults.push_back(std::move(what));
    uc_emu_stop(engine_);
}

void Pc::on_block(uc_engine* engine, std::uint64_t address, std::uint32_t /*size*/, void* user)
{
    auto& pc = *static_cast<Pc*>(user);
    try {
        if (pc.break_due_) {
            // The interrupt is taken between two blocks: stop before this one
            // runs and resume here when the handler returns.
            pc.break_due_ = false;
            pc.stop_for_break_ = true;
            pc.resume_at_ = address;
            uc_emu_stop(engine);
            return;
        }
        if (pc.break_frame_open_ && address == linear(bios_segment, after_break_call))
            pc.check_back_from_break_handler();
        auto size = pc.block_sizes_.find(address);
        if (size == pc.block_sizes_.end()) {
            uc_tb block{};
            check(uc_ctl_request_cache(engine, address, &block), "reading the block cache");
            size = pc.block_sizes_.emplace(address, block.icount).first;
        }
        pc.instructions += size->second;
        if (pc.instructions > pc.instruction_limit_)
            pc.fault("the program ran past " + std::to_string(pc.instruction_limit_) +
                     " instructions");
    } catch (const std::exception& error) {
        pc.fault(error.what());
    }
}

void Pc::on_interrupt(uc_engine* /*engine*/, std::uint32_t number, void* user)
{
    auto& pc = *static_cast<Pc*>(user);
    try {
        if (pc.leads_into_program(number)) {
            char text[80];
            (void)std::snprintf(text, sizeof text,
                                "INT %02Xh was issued while its vector leads into the program",
                                number);
            pc.fault(text);
            return;
        }
        pc.serve(number);
    } catch (const std::exception& error) {
        pc.fault(error.what());
    }
}

std::uint32_t Pc::on_in(uc_engine* /*engine*/, std::uint32_t port, int /*size*/, void* user)
{
    auto& pc = *static_cast<Pc*>(user);
    try {
        if (port != 0x378) {
            pc.fault("read port " + std::to_string(port));
            return 0xFF;
        }
        pc.instructions_at_port_read.push_back(pc.instructions);
        pc.cursor_at_port_read.push_back({pc.cursor_row(), pc.cursor_column()});
        const auto index = static_cast<std::size_t>(pc.port_reads++);
        if (pc.on_port_read)
            pc.on_port_read(pc.port_reads);
        return pc.port_values_[std::min(index, pc.port_values_.size() - 1)];
    } catch (const std::exception& error) {
        pc.fault(error.what());
        return 0xFF;
    }
}

void Pc::on_out(uc_engine* /*engine*/, std::uint32_t port, int /*size*/, std::uint32_t value,
                void* user)
{
    auto& pc = *static_cast<Pc*>(user);
    ++pc.port_writes;
    pc.faults.push_back("wrote " + std::to_string(value) + " to port " + std::to_string(port));
}

Cell Pc::cell(int row, int column) const
{
    return cell_of_page(active_page(), row, column);
}

Cell Pc::cell_of_page(std::uint8_t page, int row, int column) const
{
    const std::uint32_t at = cell_address(page, row, column);
    return {static_cast<char>(byte(at)), byte(at + 1)};
}

std::string Pc::row_text(int row, RowText kind) const
{
    std::string text;
    for (int column = 0; column < columns(); ++column) {
        const Cell at = cell(row, column);
        text += at.character;
        if (kind == RowText::with_attributes)
            text += static_cast<char>(at.attribute);
    }
    return text;
}

int Pc::cursor_row() const
{
    return word(bios_data + 0x50 + 2U * active_page()) >> 8;
}

int Pc::cursor_column() const
{
    return word(bios_data + 0x50 + 2U * active_page()) & 0xFF;
}

std::uint8_t Pc::video_mode() const
{
    return byte(bios_data + 0x49);
}

int Pc::columns() const
{
    return word(bios_data + 0x4A);
}

int Pc::rows() const
{
    const std::uint8_t last_row = byte(bios_data + 0x84);
    return last_row != 0 ? last_row + 1 : 25;
}

std::uint8_t Pc::active_page() const
{
    return byte(bios_data + 0x62);
}

std::vector<std::uint16_t> Pc::keyboard_buffer() const
{
    std::vector<std::uint16_t> keys;
    for (std::uint16_t at = word(bios_data + 0x1A); at != word(bios_data + 0x1C);
         at = at + 2 == word(bios_data + 0x82) ? word(bios_data + 0x80)
                                               : static_cast<std::uint16_t>(at + 2))
        keys.push_back(word(bios_data + at));
    return keys;
}

std::vector<std::uint8_t> Pc::vector_table() const
{
    std::vector<std::uint8_t> table(0x400);
    check(uc_mem_read(engine_, 0, table.data(), table.size()), "reading the vector table");
    return table;
}

std::vector<std::uint8_t> Pc::bios_data_area() const
{
    std::vector<std::uint8_t> area(0x100);
    check(uc_mem_read(engine_, bios_data, area.data(), area.size()), "reading the BIOS data");
    return area;
}

Pc::Snapshot Pc::snapshot() const
{
    return {screen_cells(*this), {cursor_row(), cursor_column()}, keyboard_buffer()};
}

std::vector<std::string> screen_cells(const Pc& pc)
{
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(pc.rows()));
    for (int row = 0; row < pc.rows(); ++row)
        rows.push_back(pc.row_text(row, Pc::RowText::with_attributes));
    return rows;
}

std::uint32_t Pc::page_base(std::uint8_t page) const
{
    return video_base() + page * static_cast<std::uint32_t>(word(bios_data + 0x4C));
}

std::uint32_t Pc::cell_address(std::uint8_t page, int row, int column) const
{
    return page_base(page) + static_cast<std::uint32_t>((row * columns() + column) * 2);
}

std::uint32_t Pc::video_base() const
{
    return video_mode() == 7 ? 0xB0000 : 0xB8000;
}

std::uint8_t Pc::byte(std::uint32_t address) const
{
    std::uint8_t value = 0;
    check(uc_mem_read(engine_, address, &value, 1), "reading memory");
    return value;
}

std::uint16_t Pc::word(std::uint32_t address) const
{
    return static_cast<std::uint16_t>(byte(address) | byte(address + 1) << 8);
}

void Pc::set_byte(std::uint32_t address, std::uint8_t value)
{
    check(uc_mem_write(engine_, address, &value, 1), "writing memory");
}

void Pc::set_word(std::uint32_t address, std::uint16_t value)
{
    set_byte(address, static_cast<std::uint8_t>(value));
    set_byte(address + 1, static_cast<std::uint8_t>(value >> 8));
}

std::uint32_t Pc::reg(int id) const
{
    std::uint32_t value = 0;
    check(uc_reg_read(engine_, id, &value), "reading a register");
    return value;
}

void Pc::set_reg(int id, std::uint32_t value)
{
    check(uc_reg_write(engine_, id, &value), "writing a register");
}

void Pc::push(std::uint16_t value)
{
    const auto sp = static_cast<std::uint16_t>(reg(UC_X86_REG_SP) - 2);
    set_word(linear(static_cast<std::uint16_t>(reg(UC_X86_REG_SS)), sp), value);
    set_reg(UC_X86_REG_ESP, (reg(UC_X86_REG_ESP) & 0xFFFF0000U) | sp);
}

}  // namespace unicorn_pc
