// The behaviours that the DOS program is played through, on whichever PC:
// the shared table on the screen its size suggests, and the cases only DOS
// has, each with the machine as the program finds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "behaviours/behaviours.hpp"

namespace dos_cases {

struct VideoSetup {
    std::uint8_t mode = 3;
    int columns = 80;
    int rows = 25;
    bool bios_keeps_rows = true;  // false: a BIOS older than the EGA, which leaves 0 in 0040:0084
    std::uint8_t page = 0;
};

struct Cell {
    char character;
    std::uint8_t attribute;
};

struct DosCase {
    behaviours::Case behaviour;           // the screen as the person sees it
    VideoSetup video;                     // the machine as the program finds it
    std::uint8_t start_attribute = 0x1E;  // of the cell under the cursor
    bool break_at_key_poll = false;       // Ctrl-Break as the poll after line `lines` is made
    std::vector<std::uint8_t> typed_after_break = {};  // keys typed before the break is answered
    bool break_on = false;  // DOS's BREAK setting: OFF, as DOS starts without a BREAK line
    // An INT 21h function (AH) that the parent calls once the program has
    // ended, as a batch file's next command would; 0: none.
    std::uint8_t parent_call = 0;
};

std::vector<DosCase> shared_cases();
const std::vector<DosCase>& dos_only_cases();

bool is_text_mode(std::uint8_t mode);

// The bytes of one text page as the BIOS lays the pages out: two a cell,
// rounded up to 2 KiB.
int page_size(int columns, int rows);

// How many text pages the video memory holds in the case's mode.
int page_count(const VideoSetup& video);

// The word a key stands for in the keyboard buffer.
std::uint16_t key_word(std::uint8_t key);

// The bytes of a file, such as the .COM program a case is played with.
std::vector<std::uint8_t> load_image(const std::string& path);

}  // namespace dos_cases
