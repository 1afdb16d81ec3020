// The Linux terminal's line buffer: a line goes out in one piece, a text
// too long for the buffer in full buffers ahead of it.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "line_buffer.hpp"

namespace {

std::vector<std::string> delivered;

void deliver(const char* text, std::size_t length)
{
    delivered.emplace_back(text, length);
}

class LineBuffer : public testing::Test {
protected:
    void SetUp() override { delivered.clear(); }

    ::LineBuffer line{deliver};
};

TEST_F(LineBuffer, ALineGoesOutWholeWithItsLineEnd)
{
    line.append("PORT #378:", 10);
    line.append("255", 3);
    EXPECT_EQ(delivered, std::vector<std::string>{}) << "nothing before the line end";
    line.end_line();
    line.end_line();
    EXPECT_EQ(delivered, (std::vector<std::string>{"PORT #378:255\r\n", "\r\n"}));
}

TEST_F(LineBuffer, HandOverGivesWhatIsHeldOnce)
{
    line.append("tail", 4);
    line.hand_over();
    line.hand_over();
    EXPECT_EQ(delivered, std::vector<std::string>{"tail"});
}

struct LongText {
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::size_t length;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::vector<std::size_t> pieces;  // the lengths handed over before the line, in order
};

void PrintTo(const LongText& text, std::ostream* out)
{
    *out << text.length << " characters";
}

// A case is named by its length and by how many full buffers go out ahead
// of the line.
std::string name_of(const testing::TestParamInfo<LongText>& parameter)
{
    const std::size_t ahead = parameter.param.pieces.size();
    return std::to_string(parameter.param.length) + "_characters_" + std::to_string(ahead) +
           (ahead == 1 ? "_buffer" : "_buffers") + "_ahead";
}

class Long : public LineBuffer, public testing::WithParamInterface<LongText> {};

// A full buffer goes out only when another character follows; the line end
// always stays with its line.
TEST_P(Long, GoesOutInFullBuffersBeforeTheLine)
{
    std::string text;
    for (std::size_t i = 0; i < GetParam().length; ++i)
        text += static_cast<char>('A' + i % 26);
    line.append(text.c_str(), text.size());
    line.append("-7", 2);
    line.end_line();

    ASSERT_EQ(delivered.size(), GetParam().pieces.size() + 1);
    std::string joined;
    for (std::size_t i = 0; i < GetParam().pieces.size(); ++i) {
        EXPECT_EQ(delivered[i].size(), GetParam().pieces[i]);
        joined += delivered[i];
    }
    EXPECT_TRUE(delivered.back().ends_with("\r\n"));
    joined += delivered.back();
    EXPECT_EQ(joined, text + "-7\r\n");
}

INSTANTIATE_TEST_SUITE_P(AroundTheBuffer, Long,
                         testing::Values(LongText{61, {}}, LongText{62, {}}, LongText{63, {64}},
                                         LongText{64, {64}}, LongText{126, {64}},
                                         LongText{200, {64, 64, 64}}),
                         name_of);

}  // namespace
