#include "runner_files.hpp"

#include <fstream>
#include <stdexcept>

#include "dos_cases/start_screen.hpp"

namespace runner_com {

namespace {

using dos_cases::Cell;
using dos_cases::DosCase;

constexpr std::size_t most_values = 16;
// One word of the case's room for them stays 0000h, which ends them.
constexpr std::size_t most_typed_after_break = 7;
constexpr std::size_t dump_header_size = 26;
constexpr std::size_t vector_table_size = 1024;
constexpr std::size_t bios_data_size = 256;
constexpr std::size_t video_size = 0x8000;
// Reads beyond those the case needs before the watchdog ends the program.
constexpr int spare_reads = 32;

void put_word(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The start screen as video memory, page after page.
std::vector<std::uint8_t> text_screen(const DosCase& c)
{
    const dos_cases::StartScreen start = dos_cases::start_screen(c);
    const auto size = static_cast<std::size_t>(dos_cases::page_size(c.video.columns, c.video.rows));
    std::vector<std::uint8_t> image;
    for (const Cell fill : start.page_fills)
        for (std::size_t offset = 0; offset < size; offset += 2) {
            image.push_back(static_cast<std::uint8_t>(fill.character));
            image.push_back(fill.attribute);
        }
    for (const dos_cases::PlacedCell& placed : start.on_active_page) {
        const std::size_t at =
            static_cast<std::size_t>(c.video.page) * size +
            static_cast<std::size_t>(placed.row * c.video.columns + placed.column) * 2;
        image[at] = static_cast<std::uint8_t>(placed.cell.character);
        image[at + 1] = placed.cell.attribute;
    }
    return image;
}

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

std::string case_stem(std::size_t index)
{
    const std::string number = std::to_string(index + 1);
    return (number.size() < 2 ? "C0" : "C") + number;
}

}  // namespace

void write_file(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string lay_out_drive(const std::filesystem::path& drive,
                          const std::vector<const RunnerCase*>& cases,
                          const GuestPrograms& programs)
{
    std::filesystem::remove_all(drive);
    std::filesystem::create_directories(drive);
    std::filesystem::copy_file(programs.lptwatch_com, drive / "LPTWATCH.COM");
    std::filesystem::copy_file(programs.runner_com, drive / "RUNNER.COM");
    std::string commands;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const std::vector<std::uint8_t> file = case_file(cases[index]->dos);
        write_file(case_file_name(drive, index, ".CAS"), std::string(file.begin(), file.end()));
        commands += "RUNNER " + case_stem(index);
        if (cases[index]->output_to_file)
            commands += " > " + case_stem(index) + ".OUT";
        commands += "\n";
    }
    return commands;
}

std::filesystem::path case_file_name(const std::filesystem::path& drive, std::size_t index,
                                     const char* extension)
{
    return drive / (case_stem(index) + extension);
}

std::vector<std::uint8_t> case_file(const DosCase& c)
{
    const behaviours::Case& b = c.behaviour;
    const bool text = dos_cases::is_text_mode(c.video.mode);
    // A graphics screen gets pixels and the cursor somewhere inside them.
    const std::vector<std::uint8_t> image =
        text ? text_screen(c) : std::vector<std::uint8_t>(0x2000, 0x4F);
    const int image_segment = !text ? 0xA000 : c.video.mode == 7 ? 0xB000 : 0xB800;

    std::vector<std::uint8_t> out;
    out.push_back(c.video.mode);
    out.push_back(c.video.rows > 25 ? 1 : 0);
    out.push_back(c.video.page);
    out.push_back(static_cast<std::uint8_t>(text ? b.start_row : 7));
    out.push_back(static_cast<std::uint8_t>(text ? b.start_column : 13));
    out.push_back(b.ending == behaviours::Ending::key_at_start ? 1 : 0);
    put_word(out, dos_cases::key_word(b.key));
    put_word(out, b.ending == behaviours::Ending::key ? b.lines : 0);
    const bool break_key = b.ending == behaviours::Ending::break_key;
    put_word(out, break_key && !c.break_at_key_poll ? b.lines : 0);
    put_word(out, break_key && c.break_at_key_poll ? b.lines : 0);
    put_word(out, b.lines + spare_reads);
    put_word(out, image_segment);
    put_word(out, static_cast<int>(image.size()));
    if (b.port_values.size() > most_values)
        throw std::runtime_error("more port values than RUNNER.COM takes");
    out.push_back(static_cast<std::uint8_t>(b.port_values.size()));
    for (std::size_t i = 0; i < most_values; ++i)
        out.push_back(i < b.port_values.size() ? b.port_values[i] : 0);
    if (c.typed_after_break.size() > most_typed_after_break)
        throw std::runtime_error("more keys typed after the break than RUNNER.COM takes");
    for (std::size_t i = 0; i <= most_typed_after_break; ++i)
        put_word(out,
                 i < c.typed_after_break.size() ? dos_cases::key_word(c.typed_after_break[i]) : 0);
    out.push_back(c.break_on ? 1 : 0);
    out.push_back(c.parent_call);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

std::optional<Dump> read_dump(const std::filesystem::path& file)
{
    if (!std::filesystem::exists(file))
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = dos_cases::load_image(file.string());
    const std::size_t whole =
        dump_header_size + 2 * vector_table_size + 3 * bios_data_size + video_size;
    if (bytes.size() != whole || bytes[0] != 'L' || bytes[1] != 'P' || bytes[2] != 'T' ||
        bytes[3] != 'D')
        return std::nullopt;
    const auto part = [&](std::size_t at, std::size_t size) {
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    };
    Dump dump{};
    dump.exit_code = bytes[4];
    dump.exit_kind = bytes[5];
    dump.watchdog_fired = bytes[6] != 0;
    dump.data_written = bytes[7];
    dump.data_after = bytes[8];
    dump.control_written = bytes[9];
    dump.control_after = bytes[10];
    dump.keys_typed_after_break = bytes[11];
    dump.instructions = word_at(bytes, 12) | static_cast<std::uint32_t>(word_at(bytes, 14)) << 16;
    dump.port_reads = word_at(bytes, 16);
    dump.other_port_reads = word_at(bytes, 18);
    dump.port_writes = word_at(bytes, 20);
    dump.key_polls = word_at(bytes, 22);
    dump.invalid_opcode = bytes[24] != 0;
    std::size_t at = dump_header_size;
    dump.vector_table_before = part(at, vector_table_size);
    dump.vector_table_after = part(at += vector_table_size, vector_table_size);
    dump.bios_data_at_start = part(at += vector_table_size, bios_data_size);
    dump.bios_data_at_end = part(at += bios_data_size, bios_data_size);
    dump.bios_data = part(at += bios_data_size, bios_data_size);
    dump.video = part(at + bios_data_size, video_size);
    return dump;
}

int Dump::video_mode() const
{
    return bios_data.at(0x49);
}

int Dump::columns() const
{
    return word_at(bios_data, 0x4A);
}

int Dump::rows() const
{
    return bios_data.at(0x84) + 1;
}

int Dump::active_page() const
{
    return bios_data.at(0x62);
}

int Dump::cursor_row() const
{
    return bios_data.at(0x51 + static_cast<std::size_t>(active_page()) * 2);
}

int Dump::cursor_column() const
{
    return bios_data.at(0x50 + static_cast<std::size_t>(active_page()) * 2);
}

std::vector<std::uint16_t> Dump::keyboard_buffer() const
{
    const std::uint16_t start = word_at(bios_data, 0x80);
    const std::uint16_t end = word_at(bios_data, 0x82);
    std::vector<std::uint16_t> keys;
    for (std::uint16_t at = word_at(bios_data, 0x1A); at != word_at(bios_data, 0x1C);) {
        if (at < start || at >= end || keys.size() > 16)
            return {0xFFFF};  // not a buffer the BIOS could keep
        keys.push_back(word_at(bios_data, at));
        at = static_cast<std::uint16_t>(at + 2 == end ? start : at + 2);
    }
    return keys;
}

Cell Dump::cell_of_page(int page, int row, int column) const
{
    const std::size_t at = static_cast<std::size_t>(page) *
                               static_cast<std::size_t>(dos_cases::page_size(columns(), rows())) +
                           static_cast<std::size_t>(row * columns() + column) * 2;
    return {static_cast<char>(video.at(at)), video.at(at + 1)};
}

Cell Dump::cell(int row, int column) const
{
    const std::size_t at =
        word_at(bios_data, 0x4E) + static_cast<std::size_t>((row * columns() + column) * 2);
    return {static_cast<char>(video.at(at)), video.at(at + 1)};
}

std::string Dump::row_text(int row) const
{
    std::string text;
    for (int column = 0; column < columns(); ++column)
        text += cell(row, column).character;
    return text;
}

}  // namespace runner_com
