// The shipped lptwatch on the test machine's own text console, tty1, as a
// person at the PC runs it: the foreground job of a session there, keys
// pressed on the emulated keyboard, the screen read back from the console's
// memory. One boot serves every case, in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent_reports.hpp"
#include "behaviours/behaviours.hpp"
#include "console_screen.hpp"
#include "qemu/machine_suite.hpp"
#include "test_machine.hpp"
#include "vm_suite.hpp"

namespace {

using namespace std::chrono_literals;
using behaviours::line_for;

// The colour the console is in when lptwatch starts, ESC [ 33 ; 44 m, as
// the VGA console keeps it: background blue (1) in the high half, foreground
// brown (6, the VGA's yellow without bold) in the low one. The default is 0x07.
constexpr std::uint8_t yellow_on_blue = 0x16;

// In the order the cases load them: nothing here loads the kernel's back.
enum class Keymap {
    built_in,       // the kernel's own: Ctrl+Break is the Pause key, ESC [ P
    shipped,        // the kernel's, with the line lptwatch ships loaded on top
    console_setup,  // a whole keymap as Debian's console-setup makes it
};

// Where the guest has each keymap that is loaded with loadkeys.
const char* keymap_file(Keymap keymap)
{
    switch (keymap) {
    case Keymap::built_in: break;
    case Keymap::shipped: return "/usr/share/lptwatch/ctrl-break.map";
    case Keymap::console_setup: return "/etc/console-setup-us.kmap";
    }
    return "";
}

struct ConsoleCase {
    const char* name;
    Keymap keymap;
    const char* keys;    // pressed together, as QEMU's sendkey names them
    std::uint8_t value;  // on the latch
    int exit_status;
    const char* left_waiting;  // what the next reader gets, in hex
    bool breaks;               // "^C" on the row under the lines
};

const std::vector<ConsoleCase>& cases()
{
    static const std::vector<ConsoleCase> all = {
        {"a key ends it and stays waiting", Keymap::built_in, "x", 42, 0, "78", false},
        {"Ctrl+Break with the kernel's keymap is an ordinary key", Keymap::built_in, "ctrl-pause",
         60, 0, "1b5b50", false},
        {"Ctrl+Break with the shipped keymap is the break key", Keymap::shipped, "ctrl-pause", 165,
         255, "", true},
        {"Ctrl+Break with console-setup's keymap is the break key", Keymap::console_setup,
         "ctrl-pause", 99, 255, "", true},
    };
    return all;
}

void PrintTo(const ConsoleCase& c, std::ostream* out)
{
    *out << c.name;
}

// "keys LINE;LINE;": what `dumpkeys | grep -w 119` shows, line by line.
std::vector<std::string> keymap_lines(const std::string& report)
{
    std::vector<std::string> lines;
    std::stringstream all(report);
    for (std::string line; std::getline(all, line, ';');)
        lines.push_back(line);
    return lines;
}

class ConsoleCases : public MachineSuite<TestMachine, testing::TestWithParam<ConsoleCase>> {
public:
    static void SetUpTestSuite()
    {
        boot_with([] {
            auto booted = boot_test_machine();
            booted->ask("console keyboard");
            booted->report("keyboard", 30s);
            return booted;
        });
    }

protected:
    static void play(const ConsoleCase& c)
    {
        play_guarded([&] {
            use_keymap(c.keymap);
            if (!HasFatalFailure())
                play_on_machine(c);
        });
    }

    static void use_keymap(Keymap keymap);
    static void play_on_machine(const ConsoleCase& c);
    static ConsoleScreen screen() { return ConsoleScreen(ask_for("screen", 10s)); }

    static std::string ask_for(const std::string& what, std::chrono::milliseconds timeout)
    {
        machine->ask("console " + what);
        return machine->report(what, timeout);
    }

    static inline Keymap loaded_keymap = Keymap::built_in;
};

void ConsoleCases::use_keymap(Keymap keymap)
{
    ASSERT_GE(keymap, loaded_keymap) << "a case after one with a keymap loaded later";
    if (keymap > loaded_keymap) {
        // What the shipped line is said to leave alone.
        const std::string other_keys =
            keymap == Keymap::shipped ? ask_for("other-keys", 10s) : std::string();
        machine->ask(std::string("console load-keymap ") + keymap_file(keymap));
        ASSERT_EQ(machine->report("keymap", 10s), "loaded");
        loaded_keymap = keymap;
        if (keymap == Keymap::shipped) {
            EXPECT_EQ(ask_for("other-keys", 10s), other_keys)
                << "the shipped line changed more than keycode 119";
        }
    }
    // The check the manual gives: Break on the Control level of keycode 119.
    const std::vector<std::string> lines = keymap_lines(ask_for("keys", 10s));
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const auto breaks = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Break") != std::string::npos;
    });
    const std::string shown = "dumpkeys shows " + testing::PrintToString(lines);
    switch (keymap) {
    case Keymap::built_in:
        EXPECT_TRUE(has("keycode 119 = Pause")) << shown;
        EXPECT_EQ(breaks, 0) << shown;
        break;
    case Keymap::shipped:
        EXPECT_TRUE(has("control keycode 119 = Break")) << shown;
        EXPECT_EQ(breaks, 1) << "Break on more than Ctrl+Break: " << shown;
        break;
    case Keymap::console_setup: EXPECT_TRUE(has("control keycode 119 = Break")) << shown; break;
    }
}

void ConsoleCases::play_on_machine(const ConsoleCase& c)
{
    const std::string line = line_for(c.value);
    machine->set_port(c.value);
    machine->ask("console run");
    // Running, the terminal in its modes, once a whole line is up.
    const auto deadline = TestMachine::Clock::now() + 30s;
    for (;;) {
        const ConsoleScreen running = screen();
        if (running.cursor_row() > 0 && running.text(0) == line)
            break;
        if (TestMachine::Clock::now() >= deadline)
            FAIL() << "no line of " << line << " on the console";
    }
    machine->press(c.keys);
    const RunOutcome outcome = parse_outcome(machine->report("done", 30s));

    EXPECT_EQ(outcome.exit_status, c.exit_status);
    EXPECT_EQ(outcome.left_waiting, c.left_waiting) << "what the next reader got";
    EXPECT_TRUE(outcome.modes_unchanged) << "the terminal's modes differ after the run";
    EXPECT_TRUE(outcome.error_output.empty()) << outcome.error_output;

    // The screen was cleared before the start: every row above the cursor
    // is the program's, whole lines and, after the break, "^C" under them.
    const ConsoleScreen after = screen();
    EXPECT_EQ(after.cursor_column(), 0) << "the cursor is not at the start of a fresh row";
    const int lines_end = after.cursor_row() - (c.breaks ? 1 : 0);
    ASSERT_GE(lines_end, 1) << "no whole line above the cursor";
    std::vector<std::string> expected_rows(static_cast<std::size_t>(after.rows()));
    std::fill_n(expected_rows.begin(), lines_end, line);
    if (c.breaks)
        expected_rows[static_cast<std::size_t>(lines_end)] = "^C";
    std::vector<std::string> rows;
    std::vector<int> rows_in_other_colours;
    for (int row = 0; row < after.rows(); ++row) {
        rows.push_back(after.text(row));
        const std::vector<std::uint8_t> colours = after.attributes(row);
        if (std::count(colours.begin(), colours.end(), yellow_on_blue) !=
            static_cast<std::ptrdiff_t>(colours.size()))
            rows_in_other_colours.push_back(row);
    }
    EXPECT_EQ(rows, expected_rows);
    EXPECT_EQ(rows_in_other_colours, std::vector<int>{})
        << "rows not all in the colour the console had";
}

TEST_P(ConsoleCases, Plays)
{
    play(GetParam());
}

INSTANTIATE_TEST_SUITE_P(OnTheTestConsole, ConsoleCases, testing::ValuesIn(cases()), CaseName());

}  // namespace
