// The silent-installation template named by "TEMPLATE=".
#include <set>
#include <string>
#include <vector>

#include "checks/template_check.h"
#include "launcher_fixture.h"
#include "core/exit_codes.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// The first line of each box. The tests append "\nTemplate File=>" and the tested name to it.
const char* const kNotExist = "The template file for silent installation does not exist.";
const char* const kReadOnly =
    "The template file for silent installation is read only.\nPlease make the file writable";

// NoTemplate and Pass both end with exit code 0 and a started installer; what tells them apart is
// whether a file was opened. NotExist also covers a file that is there but cannot be opened.
enum class Outcome { NoTemplate, Pass, NotExist, ReadOnly };

// The members are handed to AddFile as they stand. With canOpen false the file exists in the world
// but opening it fails.
struct TemplateFile {
    std::string name;
    unsigned long attributes;
    bool canOpen;
};

// One row: the arguments, the files that exist before the run, and what the user should see. An
// empty testedName means no open at all under NoTemplate, but an open of the empty name under
// NotExist.
struct TemplateCase {
    const char* name;
    std::string args;
    std::vector<TemplateFile> files;
    Outcome outcome;
    std::string testedName;   // the name opened, in capitals
};

// GoogleTest finds this overload through the argument's type and shows the row's name in a failure
// instead of a dump of its bytes.
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }

class TemplateCheckTest : public LauncherTest,
                          public ::testing::WithParamInterface<TemplateCase> {};

// The files must be in the world before Run, because the launcher looks for the template during
// that call. Each outcome then checks the whole trail: exit code, opens, attribute queries, boxes
// and started programs, so a step that is left out or done twice fails the row as well.
TEST_P(TemplateCheckTest, OutcomeAsTheUserSeesIt) {
    const TemplateCase& c = GetParam();
    for (const TemplateFile& f : c.files) AddFile(f.name, f.attributes, f.canOpen);

    int exitCode = Run(c.args);

    switch (c.outcome) {
    case Outcome::NoTemplate:
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(world().fileOpens.size(), 0u);
        EXPECT_EQ(world().attributeQueries, Lines{});
        EXPECT_EQ(BoxTexts(), Lines{});
        // For empty arguments the expected line is "install.cmd " with its blank at the end.
        EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd " + c.args});
        break;
    case Outcome::Pass:
        EXPECT_EQ(exitCode, 0);
        ASSERT_EQ(world().fileOpens.size(), 1u);
        EXPECT_EQ(world().fileOpens[0].name, c.testedName);
        // Attributes are asked for once, under the same capitalised name that was opened.
        EXPECT_EQ(world().attributeQueries, Lines{c.testedName});
        EXPECT_EQ(BoxTexts(), Lines{});
        // The installer gets the arguments as typed, not the upper-cased copy.
        EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd " + c.args});
        break;
    case Outcome::NotExist:
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(world().fileOpens.size(), 1u);
        EXPECT_EQ(world().fileOpens[0].name, c.testedName);
        // The open alone decides that the file is missing, so its attributes must not be queried
        // after a failed open.
        EXPECT_EQ(world().attributeQueries, Lines{});
        EXPECT_EQ(BoxTexts(), Lines{std::string(kNotExist) + "\nTemplate File=>" + c.testedName});
        EXPECT_EQ(StartedCommandLines(), Lines{});
        // The stop comes before any display query and before the installer is started.
        EXPECT_EQ(world().displayQueries.size(), 0u);
        break;
    case Outcome::ReadOnly:
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(world().fileOpens.size(), 1u);
        EXPECT_EQ(world().fileOpens[0].name, c.testedName);
        // Here the open succeeded; the verdict comes from the attribute query that follows it.
        EXPECT_EQ(world().attributeQueries, Lines{c.testedName});
        EXPECT_EQ(BoxTexts(), Lines{std::string(kReadOnly) + "\nTemplate File=>" + c.testedName});
        EXPECT_EQ(StartedCommandLines(), Lines{});
        EXPECT_EQ(world().displayQueries.size(), 0u);
        break;
    }
}

const unsigned long kArchive = 0x20;

// The name is everything after the first "TEMPLATE=", wherever that stands: "/NOTEMPLATE=x.ini"
// tests X.INI, and "TEMPLATE=c:\t.ini /s" tests "C:\T.INI /S", which no file matches. Blanks, a
// closing quote and a second keyword all belong to it. Only the read-only bit 0x1 of the
// attributes counts: 0x2 | 0x4 | 0x20 passes, while 0xFFFFFFFF, the answer of a failed query, has
// that bit set and so ends as ReadOnly. The rows with 600 characters show that neither the search
// for the keyword nor the name stops at 511.
INSTANTIATE_TEST_SUITE_P(
    Arguments, TemplateCheckTest,
    ::testing::Values(
        TemplateCase{"NoKeyword", "/s", {}, Outcome::NoTemplate, ""},
        TemplateCase{"EmptyArguments", "", {}, Outcome::NoTemplate, ""},
        TemplateCase{"KeywordWithoutEquals", "TEMPLATE c:\\t.ini", {}, Outcome::NoTemplate, ""},
        TemplateCase{"UpperCaseKeyword", "TEMPLATE=C:\\silent.ini",
                     {{"C:\\silent.ini", kArchive, true}}, Outcome::Pass, "C:\\SILENT.INI"},
        TemplateCase{"LowerCaseKeyword", "template=c:\\silent.ini",
                     {{"C:\\silent.ini", kArchive, true}}, Outcome::Pass, "C:\\SILENT.INI"},
        TemplateCase{"LowerCaseKeywordMissingFile", "template=c:\\silent.ini", {},
                     Outcome::NotExist, "C:\\SILENT.INI"},
        TemplateCase{"AfterOtherArguments", "/s /v TEMPLATE=c:\\silent.ini",
                     {{"C:\\silent.ini", kArchive, true}}, Outcome::Pass, "C:\\SILENT.INI"},
        TemplateCase{"InsideALongerWord", "/NOTEMPLATE=x.ini", {{"x.ini", kArchive, true}},
                     Outcome::Pass, "X.INI"},
        TemplateCase{"InsideALongerWordMissing", "/NOTEMPLATE=x.ini", {}, Outcome::NotExist,
                     "X.INI"},
        TemplateCase{"TrailingArgumentsBelongToTheName", "TEMPLATE=c:\\t.ini /s",
                     {{"C:\\t.ini", kArchive, true}}, Outcome::NotExist, "C:\\T.INI /S"},
        TemplateCase{"QuotesBelongToTheName", "\"TEMPLATE=C:\\My Files\\t.ini\"",
                     {{"C:\\My Files\\t.ini", kArchive, true}}, Outcome::NotExist,
                     "C:\\MY FILES\\T.INI\""},
        TemplateCase{"EmptyName", "/s TEMPLATE=", {}, Outcome::NotExist, ""},
        TemplateCase{"SecondKeywordBelongsToTheName", "TEMPLATE=a TEMPLATE=b",
                     {{"a", kArchive, true}, {"b", kArchive, true}}, Outcome::NotExist,
                     "A TEMPLATE=B"},
        TemplateCase{"AccentedLettersKeepTheirCase", "TEMPLATE=c:\\\xe9t\xe9.ini",
                     {{"C:\\\xe9T\xe9.INI", kArchive, true}}, Outcome::Pass,
                     "C:\\\xe9T\xe9.INI"},
        TemplateCase{"ReadOnly", "TEMPLATE=C:\\silent.ini",
                     {{"C:\\silent.ini", kArchive | 0x1, true}}, Outcome::ReadOnly,
                     "C:\\SILENT.INI"},
        TemplateCase{"ReadOnlyAlone", "TEMPLATE=C:\\silent.ini", {{"C:\\silent.ini", 0x1, true}},
                     Outcome::ReadOnly, "C:\\SILENT.INI"},
        TemplateCase{"HiddenSystemArchiveDoNotMatter", "TEMPLATE=C:\\silent.ini",
                     {{"C:\\silent.ini", 0x2 | 0x4 | 0x20, true}}, Outcome::Pass,
                     "C:\\SILENT.INI"},
        TemplateCase{"AttributesUnreadable", "TEMPLATE=C:\\silent.ini",
                     {{"C:\\silent.ini", 0xFFFFFFFFul, true}}, Outcome::ReadOnly,
                     "C:\\SILENT.INI"},
        TemplateCase{"ExistsButCannotBeOpened", "TEMPLATE=C:\\silent.ini",
                     {{"C:\\silent.ini", kArchive, false}}, Outcome::NotExist,
                     "C:\\SILENT.INI"},
        TemplateCase{"PathOf140CharactersPasses",
                     "TEMPLATE=C:\\" + std::string(130, 'd') + "\\t.ini",
                     {{"C:\\" + std::string(130, 'd') + "\\t.ini", kArchive, true}},
                     Outcome::Pass, "C:\\" + std::string(130, 'D') + "\\T.INI"},
        TemplateCase{"KeywordBeyondCharacter511", "/X=" + std::string(600, 'a') +
                                                      " TEMPLATE=c:\\t.ini",
                     {{"C:\\t.ini", kArchive, true}}, Outcome::Pass, "C:\\T.INI"},
        TemplateCase{"NameRunsBeyondCharacter511", "TEMPLATE=c:\\" + std::string(600, 'n'),
                     {{"C:\\" + std::string(600, 'n'), kArchive, true}}, Outcome::Pass,
                     "C:\\" + std::string(600, 'N')}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) {
        // The row's name becomes part of the test's name, so it must be unique in the table and
        // hold only letters, digits and underscores.
        return std::string(info.param.name);
    });

// --- capitals on a double-byte system -------------------------------------------------

// Only the name's letters a to z become capitals; a lead byte of the ANSI code
// page and the byte after it stay as they are. No file exists, so the box shows
// the name as it was tested.
struct CapitalsCase {
    const char* name;
    unsigned long codePage;
    std::string args;
    bool opened;              // false: a cut name is not tested
    std::string shownName;    // as tested and as the box shows it
};

void PrintTo(const CapitalsCase& c, std::ostream* os) { *os << c.name; }

class TemplateCapitalsTest : public LauncherTest,
                             public ::testing::WithParamInterface<CapitalsCase> {};

TEST_P(TemplateCapitalsTest, DoubleByteCharactersStayWhole) {
    const CapitalsCase& c = GetParam();
    world().ansiCodePage = c.codePage;

    EXPECT_EQ(Run(c.args), 1);

    if (c.opened) {
        ASSERT_EQ(world().fileOpens.size(), 1u);
        EXPECT_EQ(world().fileOpens[0].name, c.shownName);
    } else {
        EXPECT_EQ(world().fileOpens.size(), 0u);
    }
    const std::string text = std::string(kNotExist) + "\nTemplate File=>" + c.shownName;
    EXPECT_EQ(BoxTexts(), Lines{text.substr(0, 511)});
}

// Code page 932 (Japanese), where 0x81, 0x83, 0x8E and 0x95 lead pairs, and 1252.
const unsigned long kLead83 = 932;
const unsigned long kLead81 = 932;
const unsigned long kJapaneseLeads = 932;
const unsigned long kSingleByte = 1252;

// "\x83\x65" is one character of code page 932 (katakana TE), "e" its trail byte.
// The work copy holds 32,767 bytes: in the last row its last byte is a lead byte.
const std::string kBeforeLastByte = "TEMPLATE=c:\\" + std::string(32766 - 12, 'n');

INSTANTIATE_TEST_SUITE_P(
    Capitals, TemplateCapitalsTest,
    ::testing::Values(
        CapitalsCase{"TrailByteInAToZKept", kLead83, "template=c:\\\x83" "e.ini", true,
                     "C:\\\x83" "e.INI"},
        CapitalsCase{"SameBytesOnASingleByteSystem", kSingleByte, "template=c:\\\x83" "e.ini", true,
                     "C:\\\x83" "E.INI"},
        // The second 0x83 is the first one's trail byte; the letter after it is a letter.
        CapitalsCase{"LeadByteValueAsTrailByte", kLead83, "TEMPLATE=\x83\x83" "a\x83" "a", true,
                     "\x83\x83" "A\x83" "a"},
        // 表示ソフト\テンプレート.ini: trail bytes 0x5C, t, e, v and g.
        CapitalsCase{"JapaneseFolderAndName", kJapaneseLeads,
                     "template=c:\\\x95\x5C\x8E\xA6\x83\x5C\x83\x74\x83\x67\\"
                     "\x83\x65\x83\x93\x83\x76\x83\x8C\x81\x5B\x83\x67.ini",
                     true,
                     "C:\\\x95\x5C\x8E\xA6\x83\x5C\x83\x74\x83\x67\\"
                     "\x83\x65\x83\x93\x83\x76\x83\x8C\x81\x5B\x83\x67.INI"},
        // Half a character names no file: some systems drop it and open another.
        CapitalsCase{"LeadByteLast", kLead81, "TEMPLATE=c:\\ab\x81", false, "C:\\AB\x81"},
        CapitalsCase{"LeadByteAlone", kLead81, "TEMPLATE=\x81", false, "\x81"},
        // The copy ends with the lead byte: nothing past its terminator is read
        // (under the sanitizers a read past the copy fails this row).
        CapitalsCase{"LeadByteLastOfTheCutCopy", kLead81, kBeforeLastByte + "\x81" "n\x81" "nnn",
                     false, "C:\\" + std::string(32766 - 12, 'N') + "\x81"}),
    [](const ::testing::TestParamInfo<CapitalsCase>& info) {
        return std::string(info.param.name);
    });

// "\x83T" is one character of code page 932: the T after its lead byte
// starts no keyword there, while on a single-byte system it does.
TEST_F(LauncherTest, TemplateKeywordNeverStartsInsideADoubleByteCharacter) {
    const std::string args = "/x=\x83TEMPLATE=c:\\t.ini";
    world().ansiCodePage = 932;
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(world().fileOpens.size(), 0u);
    EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd " + args});

    SetUp();
    EXPECT_EQ(Run(args), 1);
    ASSERT_EQ(world().fileOpens.size(), 1u);
    EXPECT_EQ(world().fileOpens[0].name, "C:\\T.INI");
}

// Checks how the file is opened and in which order the calls come, which the tables above do not
// look at.
TEST_F(LauncherTest, TemplateIsOpenedForReadingAndClosedBeforeItsAttributes) {
    AddFile("C:\\silent.ini", 0x20);
    EXPECT_EQ(Run("TEMPLATE=C:\\silent.ini"), 0);
    ASSERT_EQ(world().fileOpens.size(), 1u);
    const FileOpen& open = world().fileOpens[0];
    // GENERIC_READ, sharing for reading and writing, and OPEN_EXISTING: the check never creates a
    // missing template, and a program that has the file open for writing does not by itself make
    // the open fail.
    EXPECT_EQ(open.desiredAccess, 0x80000000ul);
    EXPECT_EQ(open.shareMode, 0x3ul);
    EXPECT_EQ(open.creationDisposition, 3ul);
    int closed = IndexOf(Call::CloseHandle, "file:C:\\SILENT.INI");
    // IndexOf gives -1 when there is no such event, and -1 would pass the last comparison below;
    // so the close has to be found first.
    ASSERT_GE(closed, 0);
    EXPECT_LT(IndexOf(Call::OpenFile), closed);
    EXPECT_LT(closed, IndexOf(Call::GetAttributes));
}

// Both messages are arranged, but only the one for the verdict reached may be read from the
// profile: the read-only text once, the other not at all. Section 1033 matches the world's default
// language id.
TEST_F(LauncherTest, TemplateMessagesComeFromTheLanguageSection) {
    Profile("1033", "TEMPLATE_READONLY", "Vorlage ist schreibgeschuetzt.");
    Profile("1033", "TEMPLATE_NOTEXIST", "Vorlage fehlt.");
    AddFile("C:\\silent.ini", 0x1);
    EXPECT_EQ(Run("TEMPLATE=C:\\silent.ini"), 1);
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].caption, "Corvalin Tessarin Backup Installation");
    EXPECT_EQ(world().boxes[0].text, "Vorlage ist schreibgeschuetzt.\nTemplate File=>C:\\SILENT.INI");
    EXPECT_EQ(CountOf(Call::ReadProfile, "1033/TEMPLATE_READONLY"), 1);
    EXPECT_EQ(CountOf(Call::ReadProfile, "1033/TEMPLATE_NOTEXIST"), 0);
}

TEST_F(LauncherTest, LongTemplateNameIsCutInTheBoxAt511) {
    // The fixed text with "C:\" takes 76 characters, so the box has room for 435 of the 700
    // letters.
    std::string args = "TEMPLATE=c:\\" + std::string(700, 'x');
    EXPECT_EQ(Run(args), 1);
    std::string shown = "The template file for silent installation does not exist.\n"
                        "Template File=>C:\\";
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].text, shown + std::string(511 - shown.size(), 'X'));
    // The file tested is the whole name.
    ASSERT_EQ(world().fileOpens.size(), 1u);
    EXPECT_EQ(world().fileOpens[0].name, "C:\\" + std::string(700, 'X'));
}

// --- CheckTemplateArgument on its own ------------------------------------------------

// The check shows nothing itself: its verdict carries what the stop's box needs.
TEST_F(LauncherTest, CheckTemplateArgumentVerdicts) {
    // The check is called directly, without Run, so the verdict's members can be compared before
    // anything turns them into a box or an exit code.
    AddFile("C:\\ok.ini", 0x20);
    AddFile("C:\\ro.ini", 0x21);
    // Arguments without the keyword, or none at all, count as success, just like a template that
    // passes.
    EXPECT_EQ(CheckTemplateArgument("/s").outcome, OUTCOME_SUCCESS);
    EXPECT_EQ(CheckTemplateArgument("").outcome, OUTCOME_SUCCESS);
    EXPECT_EQ(CheckTemplateArgument("template=c:\\ok.ini").outcome, OUTCOME_SUCCESS);

    const StepVerdict readOnly = CheckTemplateArgument("TEMPLATE=C:\\ro.ini");
    EXPECT_EQ(readOnly.outcome, OUTCOME_TEMPLATE_READ_ONLY);
    // No Windows call failed here: the file opened and its attributes were read, so there is no
    // error code to report.
    EXPECT_EQ(readOnly.windowsCode, 0ul);
    EXPECT_STREQ(readOnly.detail, "C:\\RO.INI");
    const StepVerdict missing = CheckTemplateArgument("TEMPLATE=C:\\no.ini");
    EXPECT_EQ(missing.outcome, OUTCOME_TEMPLATE_NOT_OPENED);
    // 2 is ERROR_FILE_NOT_FOUND, the error of the failed open.
    EXPECT_EQ(missing.windowsCode, 2ul);
    // The detail is the name as tested, in capitals, not as typed.
    EXPECT_STREQ(missing.detail, "C:\\NO.INI");
    EXPECT_EQ(BoxTexts(), Lines{});
    // ok.ini and ro.ini were both opened, so this also shows that the handle is closed when the
    // verdict is a stop.
    EXPECT_EQ(OpenHandleLabels(), Lines{});
}

}  // namespace
