#include "dos_cases.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dos_cases {

using behaviours::Ending;

namespace {

VideoSetup video_for(const behaviours::Case& c)
{
    return {c.columns == 40 ? std::uint8_t{1} : std::uint8_t{3}, c.columns, c.rows, true, 0};
}

DosCase on_its_screen(const behaviours::Case& c)
{
    return {c, video_for(c)};
}

}  // namespace

bool is_text_mode(std::uint8_t mode)
{
    return mode <= 3 || mode == 7;
}

int page_size(int columns, int rows)
{
    return (columns * rows * 2 + 0x7FF) / 0x800 * 0x800;
}

int page_count(const VideoSetup& video)
{
    if (video.mode == 7)
        return 1;
    return 0x8000 / page_size(video.columns, video.rows);
}

std::uint16_t key_word(std::uint8_t key)
{
    return static_cast<std::uint16_t>(0x2000 | key);
}

std::vector<std::uint8_t> load_image(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<DosCase> shared_cases()
{
    std::vector<DosCase> cases;
    cases.reserve(behaviours::cases().size());
    std::ranges::transform(behaviours::cases(), std::back_inserter(cases), on_its_screen);
    return cases;
}

const std::vector<DosCase>& dos_only_cases()
{
    static const std::vector<DosCase> table = [] {
        std::vector<DosCase> t;
        // The shared 40-column case never reaches the bottom row; this one scrolls.
        t.push_back(on_its_screen(
            {"a 40-column screen scrolls", {77}, 25, 40, 23, 0, Ending::key, 4, 'a', 0}));

        // The row pieces of a line that runs past the right edge, with the
        // scroll between them.
        t.push_back(on_its_screen(
            {"a line wraps on the bottom row", {255, 7}, 25, 80, 24, 70, Ending::key, 3, 'w', 0}));
        // Here the label itself is cut by the right edge, and the scroll
        // comes in the middle of it.
        t.push_back(on_its_screen({"the label wraps on the bottom row",
                                   {128, 64},
                                   25,
                                   80,
                                   24,
                                   75,
                                   Ending::key,
                                   3,
                                   'l',
                                   0}));
        // A wrapped line writes its value a digit at a time: one digit
        // without a leading zero.
        t.push_back(on_its_screen({"a wrapping first line with a one-digit value",
                                   {7, 3},
                                   25,
                                   80,
                                   5,
                                   75,
                                   Ending::key,
                                   2,
                                   'u',
                                   0}));

        DosCase mode_7 = on_its_screen(
            {"mode 7 writes to B000h", {5, 6}, 25, 80, 10, 0, Ending::key, 3, 'b', 0});
        mode_7.video.mode = 7;
        mode_7.start_attribute = 0x0F;
        t.push_back(mode_7);

        DosCase page =
            on_its_screen({"a non-zero active page", {1}, 25, 80, 2, 40, Ending::key, 2, 'c', 0});
        page.video.page = 2;
        t.push_back(page);

        // The bottom row must be the active page's after every scroll, not
        // only after the first.
        DosCase page_scrolls = on_its_screen(
            {"a non-zero active page scrolls", {11, 5}, 25, 80, 23, 0, Ending::key, 4, 'p', 0});
        page_scrolls.video.page = 3;
        t.push_back(page_scrolls);

        DosCase no_row_count = on_its_screen(
            {"a BIOS that keeps no row count", {2}, 25, 80, 22, 0, Ending::key, 5, 'd', 0});
        no_row_count.video.bios_keeps_rows = false;
        t.push_back(no_row_count);

        // Every graphics mode the BIOS numbers below the monochrome text
        // mode, and the 256-colour one above it.
        const struct {
            const char* name;
            std::uint8_t mode;
            int columns;
        } graphics_modes[] = {
            {"graphics mode 4 is switched to mode 3", 4, 40},
            {"graphics mode 5 is switched to mode 3", 5, 40},
            {"graphics mode 6 is switched to mode 3", 6, 80},
            {"graphics mode 13h is switched to mode 3", 0x13, 40},
        };
        for (const auto& graphics_mode : graphics_modes) {
            DosCase graphics =
                on_its_screen({graphics_mode.name, {13}, 25, 80, 0, 0, Ending::key, 2, 'e', 0});
            graphics.video = {graphics_mode.mode, graphics_mode.columns, 25, true, 0};
            t.push_back(graphics);
        }

        DosCase blink = on_its_screen(
            {"the start attribute loses its blink bit", {4}, 25, 80, 8, 0, Ending::key, 2, 'f', 0});
        blink.start_attribute = 0xF1;
        t.push_back(blink);

        DosCase blank_rows = on_its_screen({"scrolled-in rows take the start attribute",
                                            {8},
                                            25,
                                            80,
                                            23,
                                            10,
                                            Ending::key,
                                            5,
                                            'g',
                                            0});
        blank_rows.start_attribute = 0xCE;
        t.push_back(blank_rows);

        DosCase break_at_poll = on_its_screen({"the break key after the key poll ended the loop",
                                               {6},
                                               25,
                                               80,
                                               4,
                                               0,
                                               Ending::break_key,
                                               3,
                                               0,
                                               255});
        break_at_poll.break_at_key_poll = true;
        t.push_back(break_at_poll);

        DosCase break_first = on_its_screen(
            {"the break key on the first line", {250}, 25, 80, 0, 0, Ending::break_key, 1, 0, 255});
        t.push_back(break_first);

        // The BIOS empties the buffer at the break itself; what is typed
        // after it, before the line end answers it, must go as well.
        DosCase typed_after_break = on_its_screen({"keys typed after the break key are thrown away",
                                                   {21},
                                                   25,
                                                   80,
                                                   6,
                                                   0,
                                                   Ending::break_key,
                                                   2,
                                                   0,
                                                   255});
        typed_after_break.typed_after_break = {'y', 'e', 's'};
        t.push_back(typed_after_break);

        // With BREAK ON, DOS looks for a break at the exit call: the BIOS's
        // break flag must be gone by then.
        DosCase break_on = on_its_screen(
            {"the break key with BREAK ON", {17, 170}, 25, 80, 9, 0, Ending::break_key, 2, 0, 255});
        break_on.break_on = true;
        t.push_back(break_on);
        // With BREAK OFF the exit call does not look, but the parent's next
        // character call does, and nothing may come of it.
        DosCase parent_call = on_its_screen({"the break key with BREAK OFF, then the parent's "
                                             "character call",
                                             {99},
                                             25,
                                             80,
                                             14,
                                             0,
                                             Ending::break_key,
                                             1,
                                             0,
                                             255});
        parent_call.parent_call = 0x0B;  // the input status
        t.push_back(parent_call);
        return t;
    }();
    return table;
}

}  // namespace dos_cases
