// What the demo's terminal shows of QEMU's output: every byte as QEMU wrote
// it, but for QEMU's words as Ctrl-A then x switches the PC off, which come
// on a row of their own, wherever in a line of the PC's they fell, and end
// what it shows: whatever the PC still sends after them is dropped, since
// it is off by then for the person at the keyboard.
#pragma once

#include <string>
#include <string_view>

namespace demo {

// QEMU writes them in one piece, as a single write of fewer bytes than a
// pipe takes at once: whoever reads its output through a pipe finds them
// whole, or reads their start with the rest already waiting.
inline constexpr std::string_view switch_off_words = "QEMU: Terminated\n\r";

class TerminalRelay {
public:
    // What to show for the next bytes of QEMU's output. A piece that may be
    // the start of QEMU's words is held back until the bytes after it tell.
    std::string pass(std::string_view bytes);
    // Whether a piece is held back.
    bool holding() const { return !held_.empty(); }
    // What to show of the piece held back, once no byte waits after it: it
    // was not the start of the words.
    std::string release();
    // What to show as QEMU's output ends: what is held back, and a line's
    // end where the row has anything on it, so that the next line starts a
    // row of its own.
    std::string end();
    // Whether QEMU's words have come: nothing more is shown.
    bool switched_off() const { return switched_off_; }

private:
    void show(std::string& shown, std::string_view bytes);
    void end_row(std::string& shown);

    std::string held_;
    bool row_empty_ = true;
    bool switched_off_ = false;
};

}  // namespace demo
