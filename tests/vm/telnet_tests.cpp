// The framing of the test machine's terminal line: if it went wrong, keys
// and the break would reach the guest mangled and the screen would show
// negotiation bytes.
#include <gtest/gtest.h>

#include "qemu/telnet.hpp"

using namespace std::string_literals;

TEST(TelnetFraming, DoublesTheCommandByteInData)
{
    EXPECT_EQ(telnet::escape("a\xff"
                             "b\xff\xff"s),
              "a\xff\xff"
              "b\xff\xff\xff\xff"s);
    EXPECT_EQ(telnet::escape("\x03plain"s), "\x03plain"s);
}

TEST(TelnetFraming, DropsNegotiationAndCommandsKeepsData)
{
    telnet::Decoder decoder;
    // What QEMU sends on connecting: WILL ECHO, WILL SGA, WILL BINARY, DO BINARY.
    EXPECT_EQ(decoder.decode("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00PORT #378:10\r\n"s),
              "PORT #378:10\r\n");
    EXPECT_EQ(decoder.decode("a\xff\xff"
                             "b\xff\xf3"
                             "c"s),
              "a\xff"
              "bc"s);
}

TEST(TelnetFraming, KeepsItsPlaceAcrossPieces)
{
    telnet::Decoder decoder;
    EXPECT_EQ(decoder.decode("x\xff"s), "x");
    EXPECT_EQ(decoder.decode("\xfd"s), "");
    EXPECT_EQ(decoder.decode("\x01y\xff"s), "y");
    EXPECT_EQ(decoder.decode("\xff"s), "\xff"s);
}
