// Bounded composition of texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "text/text_format.h"

namespace {

// A destination followed by guard bytes that must stay untouched.
struct Destination {
    char bytes[64 + 16];
    Destination() { std::memset(bytes, '#', sizeof bytes); }
    bool GuardIntactFrom(size_t capacity) const {
        for (size_t i = capacity; i < sizeof bytes; ++i) {
            if (bytes[i] != '#') return false;
        }
        return true;
    }
};

TEST(FormatTextTest, JoinsTextsWithTheLayout) {
    Destination d;
    EXPECT_EQ(FormatText(d.bytes, 64, "%s\\%s", "C:\\Set", "nissetup.ini"), 1);
    EXPECT_STREQ(d.bytes, "C:\\Set\\nissetup.ini");
}

TEST(FormatTextTest, WritesDecimalNumbers) {
    Destination d;
    EXPECT_EQ(FormatText(d.bytes, 64, "Command%d", 12), 1);
    EXPECT_STREQ(d.bytes, "Command12");
    EXPECT_EQ(FormatText(d.bytes, 64, "%d|%d", -5, INT_MIN), 1);
    EXPECT_STREQ(d.bytes, "-5|-2147483648");
}

TEST(FormatTextTest, DoublePercentIsOnePercentSign) {
    Destination d;
    EXPECT_EQ(FormatText(d.bytes, 64, "100%% %s", "done"), 1);
    EXPECT_STREQ(d.bytes, "100% done");
}

TEST(FormatTextTest, InsertedTextIsNotInterpreted) {
    Destination d;
    EXPECT_EQ(FormatText(d.bytes, 64, "%s\n", "50%s %d\\n"), 1);
    EXPECT_STREQ(d.bytes, "50%s %d\\n\n");
}

TEST(FormatTextTest, TextThatFillsCapacityLessOneFits) {
    Destination d;
    EXPECT_EQ(FormatText(d.bytes, 8, "%s", "abcdefg"), 1);
    EXPECT_STREQ(d.bytes, "abcdefg");
    EXPECT_TRUE(d.GuardIntactFrom(8));
}

TEST(FormatTextTest, LongerTextIsCutAndTerminated) {
    Destination d;
    EXPECT_EQ(FormatText(d.bytes, 8, "%s-%s", "abcd", "efghij"), 0);
    EXPECT_STREQ(d.bytes, "abcd-ef");
    EXPECT_TRUE(d.GuardIntactFrom(8));
}

TEST(FormatTextTest, LiteralTextIsCutToo) {
    Destination d;
    EXPECT_EQ(FormatText(d.bytes, 5, "%s\nProgram name==>%s", "ab", "x"), 0);
    EXPECT_STREQ(d.bytes, "ab\nP");
    EXPECT_TRUE(d.GuardIntactFrom(5));
}

TEST(FormatTextTest, NumberIsCutToo) {
    Destination d;
    EXPECT_EQ(FormatText(d.bytes, 9, "Command%d", 123), 0);
    EXPECT_STREQ(d.bytes, "Command1");
    EXPECT_TRUE(d.GuardIntactFrom(9));
}

TEST(FormatTextTest, CapacityOneLeavesTheEmptyText) {
    Destination d;
    EXPECT_EQ(FormatText(d.bytes, 1, "%s", "x"), 0);
    EXPECT_STREQ(d.bytes, "");
    EXPECT_TRUE(d.GuardIntactFrom(1));
    EXPECT_EQ(FormatText(d.bytes, 1, "%s", ""), 1);
    EXPECT_STREQ(d.bytes, "");
}

}  // namespace
