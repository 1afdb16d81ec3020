#include "play.hpp"

#include <utility>

#include "dos_cases/start_screen.hpp"

namespace unicorn_pc {

using behaviours::Ending;
using dos_cases::DosCase;
using dos_cases::is_text_mode;
using dos_cases::key_word;
using dos_cases::PlacedCell;
using dos_cases::StartScreen;

namespace {

void lay_out_screen(Pc& pc, const DosCase& c)
{
    if (!is_text_mode(c.video.mode)) {
        // Pixels, as far as text goes; the cursor somewhere inside them.
        pc.fill_page(0, {'X', 0x4F});
        pc.place_cursor(7, 13);
        return;
    }
    const StartScreen start = start_screen(c);
    for (std::size_t page = 0; page < start.page_fills.size(); ++page)
        pc.fill_page(static_cast<std::uint8_t>(page), start.page_fills[page]);
    for (const PlacedCell& placed : start.on_active_page)
        pc.put_cell(placed.row, placed.column, placed.cell);
    pc.place_cursor(c.behaviour.start_row, c.behaviour.start_column);
}

void arrange_ending(Pc& pc, const DosCase& c)
{
    const behaviours::Case& b = c.behaviour;
    Pc* const machine = &pc;
    switch (b.ending) {
    case Ending::key_at_start: pc.type_key(key_word(b.key)); break;
    case Ending::key:
        pc.on_port_read = [machine, b](int read) {
            if (read == b.lines)
                machine->type_key(key_word(b.key));
        };
        break;
    case Ending::break_key: {
        const auto press_break_then_type = [machine, typed = c.typed_after_break] {
            machine->press_break();
            for (const std::uint8_t key : typed)
                machine->type_key(key_word(key));
        };
        if (c.break_at_key_poll) {
            pc.on_key_poll = [b, press_break_then_type](int poll) {
                if (poll == b.lines)
                    press_break_then_type();
            };
        } else {
            pc.on_port_read = [b, press_break_then_type](int read) {
                if (read == b.lines)
                    press_break_then_type();
            };
        }
        break;
    }
    }
}

}  // namespace

Played play(const DosCase& c, const std::vector<std::uint8_t>& image,
            std::uint64_t instruction_limit)
{
    auto pc_owned = std::make_unique<Pc>(c.video);
    Pc& pc = *pc_owned;
    lay_out_screen(pc, c);
    arrange_ending(pc, c);
    pc.script_port(c.behaviour.port_values);
    pc.break_on = c.break_on;
    pc.parent_call = c.parent_call;
    std::vector<std::uint8_t> vector_table_before = pc.vector_table();
    std::vector<std::string> screen_before = screen_cells(pc);
    pc.run(image, instruction_limit, 10.0);
    return {std::move(pc_owned), std::move(vector_table_before), std::move(screen_before)};
}

}  // namespace unicorn_pc
