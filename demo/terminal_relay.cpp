#include "terminal_relay.hpp"

namespace demo {

namespace {

// A byte that breaks off a match may itself start a new one, but no later
// byte of the words can: the piece held back never has to be searched again.
constexpr bool starts_once(std::string_view words)
{
    return words.find(words.front(), 1) == std::string_view::npos;
}
static_assert(starts_once(switch_off_words));

}  // namespace

std::string TerminalRelay::pass(std::string_view bytes)
{
    std::string shown;
    for (const char byte : bytes) {
        if (switched_off_)
            break;
        if (switch_off_words[held_.size()] != byte) {
            show(shown, held_);
            held_.clear();
        }
        if (switch_off_words[held_.size()] != byte) {
            show(shown, std::string_view(&byte, 1));
            continue;
        }
        held_.push_back(byte);
        if (held_.size() == switch_off_words.size()) {
            end_row(shown);
            show(shown, held_);
            held_.clear();
            switched_off_ = true;
        }
    }
    return shown;
}

std::string TerminalRelay::release()
{
    std::string shown;
    show(shown, held_);
    held_.clear();
    return shown;
}

std::string TerminalRelay::end()
{
    std::string shown = release();
    end_row(shown);
    return shown;
}

void TerminalRelay::show(std::string& shown, std::string_view bytes)
{
    shown.append(bytes);
    // A carriage return leaves an empty row empty, and a row with anything
    // on it as it is; the terminal's cursor stands at its start either way.
    for (const char byte : bytes)
        if (byte == '\n')
            row_empty_ = true;
        else if (byte != '\r')
            row_empty_ = false;
}

void TerminalRelay::end_row(std::string& shown)
{
    if (!row_empty_)
        show(shown, "\r\n");
}

}  // namespace demo
