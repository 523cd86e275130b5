// The launcher's own string routines, at their edges: empty texts, matches at
// the first and the last byte, bytes above 0x7F, the terminator itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/byte_text.h"

namespace {

// Where a search landed, as an offset into the text searched; -1 for nothing.
long OffsetIn(const char* text, const char* found) {
    return found == nullptr ? -1 : static_cast<long>(found - text);
}

TEST(ByteTextTest, LengthCountsTheBytesBeforeTheFirstZero) {
    EXPECT_EQ(TextLength(""), 0ul);
    EXPECT_EQ(TextLength("a"), 1ul);
    EXPECT_EQ(TextLength("install.cmd /s"), 14ul);
    EXPECT_EQ(TextLength("\x95\x5C\x83\x65"), 4ul) << "bytes above 0x7F count as bytes";
    const char stopsEarly[] = "ab\0cd";
    EXPECT_EQ(TextLength(stopsEarly), 2ul);
    const std::string longest(32766, 'x');
    EXPECT_EQ(TextLength(longest.c_str()), 32766ul);
}

struct WithinCase {
    const char* name;
    std::string bytes;   // may hold zeros
    unsigned long count;
    char byte;
    long found;
};

TEST(ByteTextTest, FindByteWithinLooksAtCountBytesOnly) {
    const WithinCase cases[] = {
        {"first of two", std::string("a.b.c", 5), 5, '.', 1},
        {"at the first byte", std::string("\\x", 2), 2, '\\', 0},
        {"at the last byte counted", std::string("abc", 3), 3, 'c', 2},
        {"just past the count", std::string("abc", 3), 2, 'c', -1},
        {"no bytes", std::string("abc", 3), 0, 'a', -1},
        {"a zero inside", std::string("C:\\\0\0", 5), 5, '\0', 3},
        {"no zero in a full buffer", std::string("C:\\Program", 10), 10, '\0', -1},
        {"past a zero", std::string("a\0b", 3), 3, 'b', 2},
        {"a byte above 0x7F", std::string("\x81\x40\xFC", 3), 3, '\xFC', 2},
    };
    for (const WithinCase& c : cases)
        EXPECT_EQ(OffsetIn(c.bytes.data(), FindByteWithin(c.bytes.data(), c.count, c.byte)), c.found)
            << c.name;
}

struct InTextCase {
    const char* text;
    char byte;
    long found;
};

TEST(ByteTextTest, FindByteInTextStopsAtTheTerminator) {
    const InTextCase cases[] = {
        {"base.x86.zip", '.', 4},     // the first of several
        {".ver", '.', 0},
        {"readme", '.', -1},
        {"", '.', -1},
        {"abc", '\0', 3},             // the terminator is part of the text
        {"", '\0', 0},
        {"a\0.", '.', -1},            // nothing after the terminator counts
        {"\x83\x65\x81", '\x81', 2},
    };
    for (const InTextCase& c : cases)
        EXPECT_EQ(OffsetIn(c.text, FindByteInText(c.text, c.byte)), c.found)
            << '"' << c.text << "\" for " << static_cast<int>(c.byte);
    // The writable form points into the same buffer, so that the caller can write there.
    char name[] = "agent.x86.zip";
    char* dot = FindByteInText(name, '.');
    ASSERT_NE(dot, nullptr);
    std::strcpy(dot, ".ver");
    EXPECT_STREQ(name, "agent.ver");
}

struct FindCase {
    const char* text;
    const char* part;
    long found;
};

TEST(ByteTextTest, FindTextFindsTheFirstPlace) {
    const FindCase cases[] = {
        {"/S TEMPLATE=C:\\T.INI", "TEMPLATE=", 3},
        {"TEMPLATE=", "TEMPLATE=", 0},            // the whole text
        {"/S TEMPLATE", "TEMPLATE=", -1},         // runs out at the end of the text
        {"a TEMPLATE=x TEMPLATE=y", "TEMPLATE=", 2},
        {"aaab", "aab", 1},                        // a partial match, then the real one
        {"abab", "bab", 1},
        {"install.cmd", "install.cmd /s", -1},     // the part is longer
        {"install.cmd", "", 0},                    // an empty part stands at the start
        {"", "", 0},
        {"", "a", -1},
        {"x\x95\x5Cy", "\x5Cy", 2},               // bytes, not characters
        {"setup.exe INSTALL.CMD", "install.cmd", -1},   // case counts
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(OffsetIn(c.text, FindText(c.text, c.part)), c.found)
            << '"' << c.part << "\" in \"" << c.text << '"';
}

struct CompareCase {
    const char* left;
    const char* right;
    int sign;   // -1, 0 or 1
};

TEST(ByteTextTest, CompareTextOrdersByUnsignedBytes) {
    const CompareCase cases[] = {
        {"", "", 0},
        {"1", "1", 0},
        {"InstallStatus", "InstallStatus", 0},
        {"", "a", -1},
        {"a", "", 1},
        {"ab", "abc", -1},                 // a prefix comes first
        {"abc", "ab", 1},
        {"abd", "abc", 1},
        {"\x81", "a", 1},                  // 0x81 is above 'a', not below 0
        {"a", "\xFC", -1},
        {"abc", "ABC", 1},
    };
    for (const CompareCase& c : cases) {
        const int result = CompareText(c.left, c.right);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << '"' << c.left << "\" with \"" << c.right << '"';
    }
}

TEST(ByteTextTest, CopyTextIsWholeOrNothing) {
    char dest[8];
    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(CopyText(dest, 8, "1234567"), 1) << "seven bytes and the terminator fit in 8";
    EXPECT_STREQ(dest, "1234567");

    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(CopyText(dest, 8, "12345678"), 0);
    EXPECT_STREQ(dest, "") << "too long: empty, not cut";
    EXPECT_EQ(dest[1], '#') << "nothing written past the empty text";

    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(CopyText(dest, 8, ""), 1);
    EXPECT_STREQ(dest, "");

    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(CopyText(dest, 0, "a"), 0);
    EXPECT_EQ(dest[0], '#') << "no room: nothing written";

    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(CopyText(dest, 3, "\x95\x5C\x83\x65"), 0) << "never half a character";
    EXPECT_STREQ(dest, "");
}

}  // namespace
