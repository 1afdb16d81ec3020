// The Linux console over a line buffer whose sink records each hand-over:
// the digits of every length of number, texts as they come, and the break
// key's answer at a line end and at the close, played in a child process
// that has a pseudo-terminal of its own as its controlling terminal.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console.hpp"
#include "line_buffer.hpp"
#include "process/descriptor.hpp"
#include "signals.hpp"
#include "terminal.hpp"

namespace {

std::vector<std::string> handed;

void record(const char* text, std::size_t length)
{
    handed.emplace_back(text, length);
}

class Console : public testing::Test {
protected:
    void SetUp() override { handed.clear(); }

    LineBuffer line{record};
};

struct Number {
    std::int32_t value;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    const char* decimal;
};

void PrintTo(const Number& number, std::ostream* out)
{
    *out << number.decimal;
}

// A case is named by the digits it must give, a minus sign spelt out.
std::string name_of(const testing::TestParamInfo<Number>& parameter)
{
    const std::string decimal = parameter.param.decimal;
    return decimal.starts_with('-') ? "minus_" + decimal.substr(1) : decimal;
}

class Decimal : public Console, public testing::WithParamInterface<Number> {};

TEST_P(Decimal, IsItsDigitsThenTheLineEnd)
{
    console::write_integer(line, GetParam().value);
    console::end_line(line);
    EXPECT_EQ(handed, std::vector<std::string>{std::string(GetParam().decimal) + "\r\n"});
}

INSTANTIATE_TEST_SUITE_P(EveryLength, Decimal,
                         testing::Values(Number{0, "0"}, Number{9, "9"}, Number{10, "10"},
                                         Number{99, "99"}, Number{100, "100"}, Number{255, "255"},
                                         Number{65535, "65535"}, Number{65536, "65536"},
                                         Number{INT32_MAX, "2147483647"}, Number{-1, "-1"},
                                         Number{INT32_MIN, "-2147483648"}),
                         name_of);

TEST_F(Console, TextsGoIntoTheLineAsTheyCome)
{
    const std::string long_text(200, 'L');
    console::write_text(line, "PORT #378:");
    console::write_text(line, "");
    console::write_text(line, long_text.c_str());
    console::write_integer(line, 255);
    console::end_line(line);
    std::string joined;
    for (const std::string& piece : handed)
        joined += piece;
    EXPECT_EQ(joined, "PORT #378:" + long_text + "255\r\n");
}

// A pseudo-terminal for a child process to take as its controlling terminal.
struct PseudoTerminal {
    process::Descriptor master;
    process::Descriptor slave;
};

PseudoTerminal open_pseudo_terminal()
{
    PseudoTerminal terminal;
    terminal.master.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal.master.is_open() || grantpt(terminal.master.get()) != 0 ||
        unlockpt(terminal.master.get()) != 0)
        return terminal;
    char name[64];
    if (ptsname_r(terminal.master.get(), name, sizeof name) == 0)
        terminal.slave.reset(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    return terminal;
}

int keys_waiting()
{
    int waiting = -1;
    (void)ioctl(terminal::descriptor(), FIONREAD, &waiting);
    return waiting;
}

// On standard error, where the death test reads it: each hand-over, its line
// end spelt out, after how many keys were waiting when it came.
void tell(const char* text, std::size_t length)
{
    std::string told(text, length);
    if (told.ends_with("\r\n"))
        told.replace(told.size() - 2, 2, "<line end>");
    (void)std::fprintf(stderr, "[%d waiting] %s", keys_waiting(), told.c_str());
}

enum class BreakKey { pressed, not_pressed };

// In the child: the pseudo-terminal as the controlling terminal, in monitor
// mode, one key waiting in its input; the signals noted, and the break key
// pressed or not.
void start_with_a_key_waiting(const PseudoTerminal& pseudo, BreakKey break_key)
{
    if (setsid() < 0 || ioctl(pseudo.slave.get(), TIOCSCTTY, 0) != 0)
        std::_Exit(90);
    terminal::open_controlling();
    terminal::enter_monitor_mode();
    if (write(pseudo.master.get(), "k", 1) != 1)
        std::_Exit(91);
    for (int look = 0; keys_waiting() != 1; ++look) {
        if (look == 1000)
            std::_Exit(92);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    signals::install();
    if (break_key == BreakKey::pressed)
        (void)std::raise(SIGINT);
}

class Break : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pseudo.slave.is_open()) << "no pseudo-terminal: " << std::strerror(errno);
    }

    PseudoTerminal pseudo = open_pseudo_terminal();
    LineBuffer line{tell};
};

TEST_F(Break, AfterALineThrowsTheKeysAwayEchoesAndEndsWith255)
{
    EXPECT_EXIT(
        {
            start_with_a_key_waiting(pseudo, BreakKey::pressed);
            console::write_integer(line, 3);
            console::end_line(line);
        },
        testing::ExitedWithCode(255),
        "^\\[1 waiting\\] 3<line end>\\[0 waiting\\] \\^C<line end>$");
}

TEST_F(Break, AtTheCloseAfterAnUnendedTextEchoesAndEndsWith255)
{
    EXPECT_EXIT(
        {
            start_with_a_key_waiting(pseudo, BreakKey::pressed);
            console::write_text(line, "tail");
            console::close(line, 0);
        },
        testing::ExitedWithCode(255), "^\\[0 waiting\\] tail\\^C<line end>$");
}

TEST_F(Break, NonePendingTheCloseHandsOverTheUnendedTextAndEndsWithItsStatus)
{
    EXPECT_EXIT(
        {
            start_with_a_key_waiting(pseudo, BreakKey::not_pressed);
            console::write_text(line, "tail");
            console::close(line, 0);
        },
        testing::ExitedWithCode(0), "^\\[1 waiting\\] tail$");
}

}  // namespace
