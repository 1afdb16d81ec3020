// The console output that every target shares, on a device that records
// each hand-over: digits, long texts in pieces, line ends, the break key.
#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.hpp"
#include "recording_device.hpp"

namespace {

using recording_device::handed;

class Console : public testing::Test {
protected:
    void SetUp() override { recording_device::reset(); }
};

struct Number {
    std::int32_t value;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    const char* decimal;
};

class Decimal : public Console, public testing::WithParamInterface<Number> {};

TEST_P(Decimal, IsOneLineWithItsLineEnd)
{
    platform::write_integer(GetParam().value);
    platform::end_line();
    ASSERT_EQ(handed.size(), 1U);
    EXPECT_TRUE(handed[0].as_line);
    EXPECT_EQ(handed[0].text, std::string(GetParam().decimal) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(EveryLength, Decimal,
                         testing::Values(Number{0, "0"}, Number{9, "9"}, Number{10, "10"},
                                         Number{99, "99"}, Number{100, "100"}, Number{255, "255"},
                                         Number{65535, "65535"}, Number{65536, "65536"},
                                         Number{INT32_MAX, "2147483647"}, Number{-1, "-1"},
                                         Number{INT32_MIN, "-2147483648"}));

TEST_F(Console, LabelAndValueReachTheDeviceAsOneLine)
{
    platform::write_text("PORT #378:");
    platform::write_integer(255);
    platform::end_line();
    ASSERT_EQ(handed.size(), 1U);
    EXPECT_EQ(handed[0].text, "PORT #378:255\r\n");
}

struct LongText {
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::size_t length;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::vector<std::size_t> pieces;  // the lengths handed over through put, in order
};

class Long : public Console, public testing::WithParamInterface<LongText> {};

// A full buffer goes out only when another character follows; the line end
// always stays with its line.
TEST_P(Long, GoesOutInFullBuffersBeforeTheLine)
{
    std::string text;
    for (std::size_t i = 0; i < GetParam().length; ++i)
        text += static_cast<char>('A' + i % 26);
    platform::write_text(text.c_str());
    platform::write_integer(-7);
    platform::end_line();

    ASSERT_EQ(handed.size(), GetParam().pieces.size() + 1);
    std::string joined;
    for (std::size_t i = 0; i < GetParam().pieces.size(); ++i) {
        EXPECT_FALSE(handed[i].as_line);
        EXPECT_EQ(handed[i].text.size(), GetParam().pieces[i]);
        joined += handed[i].text;
    }
    EXPECT_TRUE(handed.back().as_line);
    joined += handed.back().text;
    EXPECT_EQ(joined, text + "-7\r\n");
}

INSTANTIATE_TEST_SUITE_P(AroundTheBuffer, Long,
                         testing::Values(LongText{61, {}}, LongText{62, {}}, LongText{63, {64}},
                                         LongText{64, {64}}, LongText{126, {64}},
                                         LongText{200, {64, 64, 64}}));

TEST_F(Console, BreakAfterALineEchoesAndEndsWith255)
{
    recording_device::pending_breaks = 1;
    platform::write_integer(3);
    try {
        platform::end_line();
        FAIL() << "the break did not end the program";
    } catch (const recording_device::Finished& finished) {
        EXPECT_EQ(finished.exit_code, 255);
    }
    ASSERT_EQ(handed.size(), 2U);
    EXPECT_EQ(handed[0].text, "3\r\n");
    EXPECT_EQ(handed[1].text, "^C\r\n");
    EXPECT_TRUE(handed[1].as_line);
    EXPECT_EQ(recording_device::input_discards, 1);
}

TEST_F(Console, CloseHandsOverAnUnendedTextThenAnswersTheBreak)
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
        ASSERT_EQ(handed.size(), breaks == 0 ? 1U : 2U);
        EXPECT_EQ(handed[0].text, "tail");
        EXPECT_FALSE(handed[0].as_line);
        if (breaks != 0) {
            EXPECT_EQ(handed[1].text, "^C\r\n");
        }
    }
}

}  // namespace
