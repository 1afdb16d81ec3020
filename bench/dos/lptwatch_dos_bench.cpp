// Instructions per printed line of LPTWATCH.COM on the emulated PC, counted
// exactly, without and with scrolling, against a hand-written floor doing
// the same screen in the same run.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos_cases/dos_cases.hpp"
#include "unicorn_pc/play.hpp"

namespace {

using dos_cases::DosCase;

struct Run {
    const char* what;
    int rows;
    int start_row;
    int lines;
    int first_measured;  // the lines before it include the start-up
};

// Every length of number, in a mix that does not favour any.
std::vector<std::uint8_t> mixed_values()
{
    std::vector<std::uint8_t> values;
    values.reserve(256);
    for (int i = 0; i < 256; ++i)
        values.push_back(static_cast<std::uint8_t>(i * 37 % 256));
    return values;
}

DosCase case_for(const Run& run)
{
    const behaviours::Case c{run.what, mixed_values(),          run.rows,  80,  run.start_row,
                             0,        behaviours::Ending::key, run.lines, 'x', 0};
    return {c, {3, 80, run.rows, true, 0}};
}

struct Measured {
    double per_line;
    std::vector<std::string> screen;
};

Measured measure(const Run& run, const std::vector<std::uint8_t>& image, const char* name)
{
    const unicorn_pc::Played played = unicorn_pc::play(case_for(run), image);
    const unicorn_pc::Pc& pc = *played.pc;
    if (!pc.faults.empty() || pc.exit_code != 0 || pc.port_reads != run.lines)
        throw std::runtime_error(std::string(name) + " did not run through " + run.what +
                                 (pc.faults.empty() ? "" : ": " + pc.faults.front()));
    const auto& at = pc.instructions_at_port_read;
    const auto span =
        static_cast<double>(at.back() - at[static_cast<std::size_t>(run.first_measured - 1)]);
    return {span / (run.lines - run.first_measured), unicorn_pc::screen_cells(pc)};
}

}  // namespace

int main()
{
    try {
        const std::vector<std::uint8_t> program = dos_cases::load_image(LPTWATCH_COM);
        const std::vector<std::uint8_t> floor = dos_cases::load_image(FLOOR_COM);
        std::printf("LPTWATCH.COM: %zu bytes\n\n", program.size());
        std::printf("%-20s %14s %8s %7s\n", "instructions/line", "LPTWATCH.COM", "floor", "ratio");
        const Run runs[] = {
            {"without scrolling", 50, 0, 48, 8},
            {"with scrolling", 25, 24, 400, 20},
        };
        for (const Run& run : runs) {
            const Measured ours = measure(run, program, "LPTWATCH.COM");
            const Measured least = measure(run, floor, "the floor");
            if (ours.screen != least.screen)
                throw std::runtime_error(
                    std::string("the floor's screen differs from LPTWATCH.COM's ") + run.what);
            std::printf("%-20s %14.1f %8.1f %7.2f\n", run.what, ours.per_line, least.per_line,
                        ours.per_line / least.per_line);
        }
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "lptwatch_dos_bench: %s\n", error.what());
        return 1;
    }
}
