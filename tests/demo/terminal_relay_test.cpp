// What the demo's relay shows of QEMU's output, read by read: the PC's
// bytes as they came, QEMU's switch-off words on a row of their own and
// nothing after them, and a row left ended when the output ends.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "terminal_relay.hpp"

namespace {

struct RelayCase {
    const char* name;
    std::vector<std::string_view> reads;
    // Whether nothing waited after each read, so that the relay let go of
    // what it held back, or the next read followed at once.
    bool released_after_each;
    std::vector<std::string_view> shown_for_each;
    std::string_view shown_at_end;
};

void PrintTo(const RelayCase& c, std::ostream* out)
{
    *out << c.name;
}

class Relay : public testing::TestWithParam<RelayCase> {};

TEST_P(Relay, ShowsWhatTheTerminalShouldShow)
{
    const RelayCase& c = GetParam();
    ASSERT_EQ(c.reads.size(), c.shown_for_each.size());
    demo::TerminalRelay relay;
    for (std::size_t at = 0; at < c.reads.size(); ++at) {
        std::string shown = relay.pass(c.reads[at]);
        if (c.released_after_each && relay.holding())
            shown += relay.release();
        EXPECT_EQ(shown, c.shown_for_each[at]) << "for read " << at;
    }
    EXPECT_EQ(relay.end(), c.shown_at_end);
}

constexpr std::string_view words = "QEMU: Terminated\n\r";

INSTANTIATE_TEST_SUITE_P(
    QemusOutput, Relay,
    testing::Values(
        RelayCase{"WordsCutALine",
                  {"PORT #378:3\r\r\nPORT #3", words, "78:3\r\r\n"},
                  true,
                  {"PORT #378:3\r\r\nPORT #3", "\r\nQEMU: Terminated\n\r", ""},
                  ""},
        RelayCase{"WordsAfterAWholeLine",
                  {"PORT #378:3\r\r\n", words},
                  true,
                  {"PORT #378:3\r\r\n", words},
                  ""},
        RelayCase{"WordsAfterACarriageReturnAlone",
                  {"PORT #378:3\r", words},
                  true,
                  {"PORT #378:3\r", "\r\nQEMU: Terminated\n\r"},
                  ""},
        RelayCase{"WordsSplitByTheReadTheRestWaiting",
                  {"PORT #3QEMU: Te", "rminated\n\rPORT #378:4\r\r\n"},
                  false,
                  {"PORT #3", "\r\nQEMU: Terminated\n\r"},
                  ""},
        RelayCase{"WordsWithinOneRead",
                  {"PORT #378:3\r\r\nPOQEMU: Terminated\n\rRT #378:3\r\r\nPORT"},
                  true,
                  {"PORT #378:3\r\r\nPO\r\nQEMU: Terminated\n\r"},
                  ""},
        RelayCase{"AMatchBrokenOffStartsAgain",
                  {"QQEMU: Term\r\nQEMU: Terminated\n\r"},
                  true,
                  {"QQEMU: Term\r\nQEMU: Terminated\n\r"},
                  ""},
        RelayCase{"TheirStartWithNothingWaitingShownAtOnce",
                  {"(qemu) Q", "EMU"},
                  true,
                  {"(qemu) Q", "EMU"},
                  "\r\n"},
        RelayCase{"TheirStartHeldWhileMoreWaits",
                  {"(qemu) Q", "EMU"},
                  false,
                  {"(qemu) ", ""},
                  "QEMU\r\n"},
        RelayCase{"EndedMidRowWithoutTheWords",
                  {"PORT #378:3\r\r\nPORT #37"},
                  true,
                  {"PORT #378:3\r\r\nPORT #37"},
                  "\r\n"},
        RelayCase{"EndedOnAnEndedRow", {"PORT #378:3\r\r\n"}, true, {"PORT #378:3\r\r\n"}, ""}),
    [](const testing::TestParamInfo<RelayCase>& parameter) {
        return std::string(parameter.param.name);
    });

}  // namespace
