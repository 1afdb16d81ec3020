#include "dosbox_cases.hpp"

namespace dosbox_test {

using behaviours::Ending;
using dos_cases::DosCase;

const char* machine_setting(Machine machine)
{
    switch (machine) {
    case Machine::vga: return "svga_s3";
    case Machine::hercules: return "hercules";
    case Machine::ega: return "ega";
    }
    return "";
}

namespace {

bool is_80_by_25(const DosCase& c)
{
    return c.video.columns == 80 && c.video.rows == 25;
}

DosCase on_43_rows(const behaviours::Case& c)
{
    return {c, {3, 80, 43, true, 0}};
}

}  // namespace

const std::vector<DosboxCase>& cases()
{
    static const std::vector<DosboxCase> table = [] {
        std::vector<DosboxCase> t;
        for (const DosCase& c : dos_cases::shared_cases()) {
            t.push_back({{c.behaviour.name, c}, Machine::vga});
            if (is_80_by_25(c)) {
                DosCase mode_7 = c;
                mode_7.video.mode = 7;
                mode_7.start_attribute = 0x0F;
                t.push_back(
                    {{std::string(c.behaviour.name) + ", Hercules", mode_7}, Machine::hercules});
            }
            if (c.video.rows == 25)
                t.push_back({{std::string(c.behaviour.name) + ", EGA", c}, Machine::ega});
        }
        DosCase redirected = dos_cases::shared_cases().front();
        t.push_back({{"standard output redirected to a file", redirected, true}, Machine::vga});

        for (const DosCase& c : dos_cases::dos_only_cases()) {
            // DOSBox keeps the row count on every machine it emulates.
            if (!c.video.bios_keeps_rows)
                continue;
            t.push_back(
                {{c.behaviour.name, c}, c.video.mode == 7 ? Machine::hercules : Machine::vga});
        }

        t.push_back({{"a 43-row EGA screen scrolls",
                      on_43_rows({"", {21, 43}, 43, 80, 40, 0, Ending::key, 5, 'h', 0})},
                     Machine::ega});
        t.push_back({{"the break key on a 43-row EGA screen",
                      on_43_rows({"", {240}, 43, 80, 42, 0, Ending::break_key, 2, 0, 255})},
                     Machine::ega});
        return t;
    }();
    return table;
}

}  // namespace dosbox_test
