// setup.exe's own memcpy, memmove, memset and memcmp. They are built here
// under other names, beside the C library's that the host build keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The macros rename the definitions in the included source, so both sets of functions can live in
// one program. The standard headers come before them and keep their own names, and the #undef
// lines give the tests below the C library's functions back.
#define memcpy OwnMemcpy
#define memmove OwnMemmove
#define memset OwnMemset
#define memcmp OwnMemcmp
#include "platform/memory_functions.cpp"
#undef memcpy
#undef memmove
#undef memset
#undef memcmp

namespace {

// Takes the count because the buffers compared have no terminator and may hold zeros.
std::string Bytes(const char* bytes, size_t count) { return std::string(bytes, count); }

TEST(MemoryFunctionsTest, CopyAndFillTouchCountBytesOnly) {
    char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(OwnMemcpy(buffer + 1, "abc", 3), buffer + 1);
    EXPECT_EQ(Bytes(buffer, 8), "#abc####");
    EXPECT_EQ(OwnMemcpy(buffer, "zzz", 0), buffer);
    EXPECT_EQ(Bytes(buffer, 8), "#abc####");

    // 0x100 + 'x' is 0x178, whose low byte 0x78 is 'x' again.
    EXPECT_EQ(OwnMemset(buffer + 2, 0x100 + 'x', 4), buffer + 2) << "the value is taken as a byte";
    EXPECT_EQ(Bytes(buffer, 8), "#axxxx##");
    EXPECT_EQ(OwnMemset(buffer, 0, 0), buffer);
    EXPECT_EQ(Bytes(buffer, 8), "#axxxx##");
    OwnMemset(buffer, 0, 8);
    EXPECT_EQ(Bytes(buffer, 8), std::string(8, '\0'));
}

struct MoveCase {
    const char* name;
    size_t to;
    size_t from;
    size_t count;
    const char* after;   // the buffer "0123456789" after the move
};

// The direction of copying matters when the ranges overlap. Moving "0123456789" up by one from the
// front would spread the first '0' over the whole buffer, so upward moves have to start at the end
// and downward moves at the front.
TEST(MemoryFunctionsTest, MoveKeepsOverlappingBytes) {
    const MoveCase cases[] = {
        {"up by one, overlapping", 1, 0, 9, "0012345678"},
        {"up by three, overlapping", 3, 0, 5, "0120123489"},
        {"down by one, overlapping", 0, 1, 9, "1234567899"},
        {"down by three, overlapping", 2, 5, 5, "0156789789"},
        {"apart", 6, 0, 3, "0123450129"},
        {"adjacent", 5, 0, 5, "0123401234"},
        {"onto itself", 2, 2, 5, "0123456789"},
        {"nothing", 4, 0, 0, "0123456789"},
    };
    for (const MoveCase& c : cases) {
        char buffer[] = "0123456789";
        EXPECT_EQ(OwnMemmove(buffer + c.to, buffer + c.from, c.count), buffer + c.to) << c.name;
        EXPECT_STREQ(buffer, c.after) << c.name;
    }
}

TEST(MemoryFunctionsTest, CompareOrdersByUnsignedBytesWithinCount) {
    EXPECT_EQ(OwnMemcmp("abc", "abc", 3), 0);
    EXPECT_EQ(OwnMemcmp("abc", "abd", 2), 0) << "the difference lies past the count";
    EXPECT_EQ(OwnMemcmp("abc", "xyz", 0), 0);
    EXPECT_LT(OwnMemcmp("abc", "abd", 3), 0);
    EXPECT_GT(OwnMemcmp("abd", "abc", 3), 0);
    // Read as a signed char, 0x81 would be -127 and sort below 'a', which is 97.
    EXPECT_GT(OwnMemcmp("\x81", "a", 1), 0) << "0x81 is above 'a'";
    EXPECT_LT(OwnMemcmp("a\0b", "a\0c", 3), 0) << "zeros are bytes like any other";
}

}  // namespace
