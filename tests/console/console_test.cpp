// The console output that every target shares, on a device that records
// each hand-over: digits, texts as they come, line ends, the break key.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.hpp"
#include "recording_device.hpp"

namespace {

constexpr const char* line_end = "<line end>";

// What the device was handed, a line end shown as `line_end`.
std::vector<std::string> handed()
{
    std::vector<std::string> log(recording_device::handed.size());
    std::ranges::transform(recording_device::handed, log.begin(),
                           [](const recording_device::Handed& h) {
                               return h.line_end ? std::string(line_end) : h.text;
                           });
    return log;
}

class Console : public testing::Test {
protected:
    void SetUp() override { recording_device::reset(); }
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

TEST_P(Decimal, IsOneTextThenTheLineEnd)
{
    platform::write_integer(GetParam().value);
    platform::end_line();
    EXPECT_EQ(handed(), (std::vector<std::string>{GetParam().decimal, line_end}));
}

INSTANTIATE_TEST_SUITE_P(EveryLength, Decimal,
                         testing::Values(Number{0, "0"}, Number{9, "9"}, Number{10, "10"},
                                         Number{99, "99"}, Number{100, "100"}, Number{255, "255"},
                                         Number{65535, "65535"}, Number{65536, "65536"},
                                         Number{INT32_MAX, "2147483647"}, Number{-1, "-1"},
                                         Number{INT32_MIN, "-2147483648"}),
                         name_of);

TEST_F(Console, TextsGoToTheDeviceAsTheyCome)
{
    const std::string long_text(200, 'L');
    platform::write_text("PORT #378:");
    platform::write_text("");
    platform::write_text(long_text.c_str());
    platform::write_integer(255);
    platform::end_line();
    EXPECT_EQ(handed(), (std::vector<std::string>{"PORT #378:", "", long_text, "255", line_end}));
}

TEST_F(Console, BreakAfterALineThrowsTheKeysAwayEchoesAndEndsWith255)
{
    recording_device::pending_breaks = 1;
    platform::write_integer(3);
    try {
        platform::end_line();
        FAIL() << "the break did not end the program";
    } catch (const recording_device::Finished& finished) {
        EXPECT_EQ(finished.exit_code, 255);
    }
    EXPECT_EQ(handed(), (std::vector<std::string>{"3", line_end, "^C", line_end}));
    EXPECT_EQ(recording_device::input_discards, 1);
    EXPECT_EQ(recording_device::handed_at_discard, 2U) << "the keys go before the echo";
}

TEST_F(Console, CloseAnswersTheBreakAfterAnUnendedText)
{
    for (const int breaks : {0, 1}) {
        recording_device::reset();
        recording_device::pending_breaks = breaks;
        platform::write_text("tail");
        try {
            platform::terminate(0);
            // cppcheck-suppress unreachableCode ; [[noreturn]] is a promise this checks
            FAIL() << "terminate returned";
        } catch (const recording_device::Finished& finished) {
            EXPECT_EQ(finished.exit_code, breaks == 0 ? 0 : 255);
        }
        if (breaks == 0) {
            EXPECT_EQ(handed(), std::vector<std::string>{"tail"});
        } else {
            EXPECT_EQ(handed(), (std::vector<std::string>{"tail", "^C", line_end}));
        }
        EXPECT_EQ(recording_device::input_discards, breaks);
    }
}

}  // namespace
