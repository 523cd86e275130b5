// Cutting the argument text from the process command line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "launcher/argument_text.h"
#include "scripted_platform.h"

namespace {

struct CutCase {
    const char* name;
    std::string commandLine;
    unsigned long codePage;   // the ANSI code page: 1252, or 932 with its lead bytes
    std::string argumentText;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class ArgumentTextTest : public ::testing::TestWithParam<CutCase> {
protected:
    void SetUp() override { scripted::ResetWorld(); }
};

TEST_P(ArgumentTextTest, CutsTheProgramNameAndTheBlanksAfterIt) {
    const CutCase& c = GetParam();
    scripted::TheWorld().ansiCodePage = c.codePage;
    // The line lives in a buffer of exactly its size, so a read past the
    // terminator is caught by the address sanitizer.
    size_t size = c.commandLine.size() + 1;
    std::unique_ptr<char[]> line(new char[size]);
    std::memcpy(line.get(), c.commandLine.c_str(), size);

    const char* tail = ArgumentTextOf(line.get());

    ASSERT_NE(tail, nullptr);
    ASSERT_GE(tail, line.get());
    ASSERT_LE(tail, line.get() + c.commandLine.size());
    EXPECT_EQ(std::string(tail), c.argumentText);
    // The argument text is the line's own tail, not a copy.
    EXPECT_EQ(tail, line.get() + (c.commandLine.size() - c.argumentText.size()));
}

const unsigned long kNoLeadBytes = 1252;
const unsigned long kLead81 = 932;   // 0x81 leads a pair there

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentTextTest,
    ::testing::Values(
        CutCase{"Quoted", "\"C:\\Set\\setup.exe\"   /s", kNoLeadBytes, "/s"},
        CutCase{"QuotedWithBlanksInside", "\"C:\\My Set\\setup.exe\" /s a", kNoLeadBytes,
                "/s a"},
        CutCase{"QuotedWithArgumentRightBehind", "\"setup.exe\"/s", kNoLeadBytes, "/s"},
        CutCase{"QuotedThenControlBytes", "\"a\"\x01\x02\x1f x", kNoLeadBytes, "x"},
        CutCase{"QuotedNameOnly", "\"a\"", kNoLeadBytes, ""},
        CutCase{"Unquoted", "setup.exe /s TEMPLATE=x", kNoLeadBytes, "/s TEMPLATE=x"},
        CutCase{"UnquotedWithQuotesInsideTheName", "set\"up\".exe x", kNoLeadBytes, "x"},
        CutCase{"UnquotedHighBytesBelongToTheName", "se\xE9tup.exe x", kNoLeadBytes, "x"},
        CutCase{"UnquotedNoBreakSpaceBelongsToTheName", "a\xA0" "b x", kNoLeadBytes, "x"},
        CutCase{"UnclosedQuoteTakesTheWholeLine", "\"C:\\Set\\setup.exe /s", kNoLeadBytes,
                ""},
        CutCase{"OnlyAQuote", "\"", kNoLeadBytes, ""},
        CutCase{"BlanksAndControlBytesSkipped", "setup.exe \t\r\n\x01\x1f /a", kNoLeadBytes,
                "/a"},
        CutCase{"HighBytesAfterTheNameAreNotSkipped", "setup.exe \xE9t\xE9", kNoLeadBytes,
                "\xE9t\xE9"},
        CutCase{"ProgramNameOnly", "setup.exe", kNoLeadBytes, ""},
        CutCase{"TrailingBlanksOnly", "setup.exe   ", kNoLeadBytes, ""},
        CutCase{"ArgumentsUnchanged", "setup.exe  a  \"b c\"\t/MiXeD  ", kNoLeadBytes,
                "a  \"b c\"\t/MiXeD  "},
        CutCase{"EmptyLine", "", kNoLeadBytes, ""},
        CutCase{"LeadByteInQuotesTakesAQuoteAlong", "\"ab\x81\"cd\" /s", kLead81, "/s"},
        CutCase{"SameBytesWithoutLeadByte", "\"ab\x81\"cd\" /s", kNoLeadBytes, "cd\" /s"},
        CutCase{"LeadByteTakesALetterThenQuoteCloses", "\"a\x81" "b\" /s", kLead81, "/s"},
        CutCase{"LeadByteOutsideQuotesIsPlain", "ab\x81 x", kLead81, "x"},
        CutCase{"LeadByteLastInUnclosedQuote", "\"abc\x81", kLead81, ""},
        CutCase{"LeadByteRightAfterOpeningQuoteAtEnd", "\"\x81", kLead81, ""}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
