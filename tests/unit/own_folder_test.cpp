// Its own folder, however the code page spells it, or nothing; and arguments
// the code page cannot carry, handed to the installer whole.
#include <map>
#include <string>
#include <vector>

#include "launcher/argument_text.h"
#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// --- the folder's ANSI name ----------------------------------------------------

struct FolderCase {
    const char* name;
    std::u16string modulePath;
    unsigned long codePage;   // 932 spells U+00DC as "U" by best fit, 1252 as itself
    // Keyed by the long folder name, without the program's file name or a closing backslash.
    std::map<std::u16string, std::u16string> shortNames;
    // The long UTF-16 name in each case, even where the profile is then read by the short name.
    std::u16string madeCurrent;
    // Takes the form ".\\nissetup.ini" where no ANSI name fits. That works only because the folder
    // was made current first.
    std::string profilePath;   // where every profile read goes
    // False only where the code page spells the folder itself, so the short name is a second
    // choice and not the rule.
    bool shortNameAsked;
};

// Without this GoogleTest would print a failed case as raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class OwnFolderTest : public LauncherTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(OwnFolderTest, ProfileIsReadInItsOwnFolderByAnAnsiNameThatNamesIt) {
    const FolderCase& c = GetParam();
    world().wideModulePath = c.modulePath;
    world().ansiCodePage = c.codePage;
    world().shortNames = c.shortNames;
    world().currentDir = "C:\\Caller";
    SetIniValue(c.profilePath, "GENERAL", "PROGRAM_TO_LAUNCH", "own.cmd");
    // A decoy where the caller stands, and in the best-fit neighbour.
    SetIniValue("C:\\Caller\\nissetup.ini", "GENERAL", "PROGRAM_TO_LAUNCH", "decoy.cmd");
    SetIniValue("C:\\Ubung\\nissetup.ini", "GENERAL", "PROGRAM_TO_LAUNCH", "decoy.cmd");

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(world().wideSetDirs, std::vector<std::u16string>{c.madeCurrent});
    ASSERT_FALSE(world().profileReads.empty());
    for (const ProfileRead& r : world().profileReads) {
        if (r.section != "Tessarin") {
            EXPECT_EQ(r.file, c.profilePath) << r.key;
        }
    }
    EXPECT_EQ(StartedCommandLines(), Lines{"own.cmd /s"});
    EXPECT_EQ(CountOf(Call::GetShortPath) > 0, c.shortNameAsked);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, OwnFolderTest,
    ::testing::Values(
        // What the code page spells keeps its ANSI name, byte for byte.
        FolderCase{"SpelledFolder", u"C:\\Caf\u00e9\\setup.exe", 1252, {}, u"C:\\Caf\u00e9",
                   "C:\\Caf\xe9\\nissetup.ini", false},
        // Cyrillic on 1252: "?" for every letter; the short name spells it.
        FolderCase{"CyrillicByShortName", u"C:\\Установка\\setup.exe", 1252,
                   {{u"C:\\Установка", u"C:\\____~J0Q"}}, u"C:\\Установка",
                   "C:\\____~J0Q\\nissetup.ini", true},
        // A volume without short names gives the long name back.
        FolderCase{"CyrillicWithoutShortNames", u"C:\\Установка\\setup.exe", 1252, {},
                   u"C:\\Установка", ".\\nissetup.ini", true},
        // 932 spells U+00DC as "U" by best fit: C:\Ubung is another folder.
        FolderCase{"BestFitByShortName", u"C:\\\u00dcbung\\setup.exe", 932,
                   {{u"C:\\\u00dcbung", u"C:\\BUNG~1"}}, u"C:\\\u00dcbung",
                   "C:\\BUNG~1\\nissetup.ini", true},
        FolderCase{"ShortNameSpelledByBestFitOnly", u"C:\\\u00dcbung\\setup.exe",
                   932, {{u"C:\\\u00dcbung", u"C:\\\u00dcBUNG~1"}},
                   u"C:\\\u00dcbung", ".\\nissetup.ini", true}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, StartLineSaysHowTheFolderIsNamed) {
    world().wideModulePath = u"C:\\Установка\\setup.exe";
    world().shortNames = {{u"C:\\Установка", u"C:\\____~J0Q"}};
    world().writableFolders = {"C:\\____~J0Q"};
    SetIniValue("C:\\____~J0Q\\nissetup.ini", "GENERAL", "LOG_FILE", "setup.log");

    EXPECT_EQ(Run(""), 0);

    // The log's relative name is the folder's by its UTF-16 name; the start
    // line names it whole, in UTF-8, and then how the ANSI texts name it.
    const std::string log = FileBytesOf("C:\\Установка\\setup.log");
    EXPECT_NE(log.find(" started: C:\\Установка\\setup.exe; code page lacks folder C:\\?????????, "
                       "named C:\\____~J0Q\r\n"),
              std::string::npos)
        << log;
}

// --- a folder whose ANSI name leaves no room for the profile's ---------------

// The folder's ANSI name of folderBytes bytes on 932: "C:\", kanji of two
// bytes each ("表", 95 5C), and an "a" where the count is odd.
std::u16string FolderOfBytes(size_t folderBytes) {
    std::u16string folder = u"C:\\";
    for (size_t bytes = 3; bytes + 2 <= folderBytes; bytes += 2) folder += u'\u8868';
    if ((folderBytes - 3) % 2 != 0) folder += u'a';
    return folder;
}

std::string AnsiFolderOfBytes(size_t folderBytes) {
    std::string folder = "C:\\";
    for (size_t bytes = 3; bytes + 2 <= folderBytes; bytes += 2) folder += "\x95\x5C";
    if ((folderBytes - 3) % 2 != 0) folder += 'a';
    return folder;
}

struct LongFolderCase {
    size_t folderBytes;
    bool shortNames;           // the volume has them: C:\LONG~1
    std::string profilePath;   // "": the folder's own ANSI name and nissetup.ini
};

void PrintTo(const LongFolderCase& c, std::ostream* os) {
    *os << c.folderBytes << (c.shortNames ? " with short names" : " without");
}

class LongFolderTest : public LauncherTest, public ::testing::WithParamInterface<LongFolderCase> {};

TEST_P(LongFolderTest, ProfilePathAlwaysNamesTheProfile) {
    const LongFolderCase& c = GetParam();
    world().ansiCodePage = 932;
    const std::u16string folder = FolderOfBytes(c.folderBytes);
    ASSERT_EQ(ToAnsi(folder, false).size(), c.folderBytes);
    world().wideModulePath = folder + u"\\s.exe";
    if (c.shortNames) world().shortNames = {{folder, u"C:\\LONG~1"}};
    const std::string expected =
        c.profilePath.empty() ? AnsiFolderOfBytes(c.folderBytes) + "\\nissetup.ini" : c.profilePath;
    SetIniValue(expected, "GENERAL", "UNATTENDED", "1");
    RemoveRegistryKey("SOFTWARE\\Novell");

    EXPECT_EQ(Run(""), 1);

    ASSERT_FALSE(world().profileReads.empty());
    for (const ProfileRead& r : world().profileReads)
        if (r.section != "Tessarin") EXPECT_EQ(r.file, expected) << r.key;
    EXPECT_EQ(BoxTexts(), Lines{}) << "UNATTENDED=1 is read from the profile";
}

// 498 bytes and "\nissetup.ini" fill the 512 bytes of the ANSI path exactly.
INSTANTIATE_TEST_SUITE_P(
    Edge, LongFolderTest,
    ::testing::Values(LongFolderCase{498, true, ""}, LongFolderCase{498, false, ""},
                      LongFolderCase{499, true, "C:\\LONG~1\\nissetup.ini"},
                      LongFolderCase{499, false, ".\\nissetup.ini"},
                      LongFolderCase{500, true, "C:\\LONG~1\\nissetup.ini"},
                      LongFolderCase{505, false, ".\\nissetup.ini"},
                      LongFolderCase{511, true, "C:\\LONG~1\\nissetup.ini"},
                      LongFolderCase{511, false, ".\\nissetup.ini"},
                      LongFolderCase{512, true, "C:\\LONG~1\\nissetup.ini"},
                      LongFolderCase{512, false, ".\\nissetup.ini"}));

TEST_F(LauncherTest, StartLineSaysWhyALongFolderIsNamedOtherwise) {
    world().ansiCodePage = 932;
    const std::u16string folder = FolderOfBytes(501);
    world().wideModulePath = folder + u"\\s.exe";
    world().shortNames = {{folder, u"C:\\LONG~1"}};
    world().writableFolders = {"C:\\LONG~1"};
    SetIniValue("C:\\LONG~1\\nissetup.ini", "GENERAL", "LOG_FILE", "C:\\LONG~1\\setup.log");

    EXPECT_EQ(Run(""), 0);

    const std::string log = FileBytesOf("C:\\LONG~1\\setup.log");
    // In UTF-8 (表 is E8 A1 A8), the folder's own name and its ANSI spelling alike.
    EXPECT_NE(log.find(" started: " + Utf8(folder) + "\\s.exe; profile path too long in the code "
                       "page for folder " + Utf8(folder) + ", named C:\\LONG~1\r\n"),
              std::string::npos)
        << log;
}

// --- the stop ----------------------------------------------------------------

struct StopCase {
    const char* name;
    std::u16string modulePath;
    // Empty lets the change of directory succeed; a number makes it fail with that Windows error.
    std::optional<unsigned long> setError;
    // Together with the session this decides whether a box may be shown: a station that is not
    // visible, or session 0, means silence.
    Station station;
    unsigned long session;
    Lines boxes;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class OwnFolderStopTest : public LauncherTest, public ::testing::WithParamInterface<StopCase> {};

// Without its own folder the launcher cannot know which profile is its own, so it must end before
// it reads, starts or deletes anything.
TEST_P(OwnFolderStopTest, StopsBeforeAnyProfileIsReadWithExitCodeOne) {
    const StopCase& c = GetParam();
    world().wideModulePath = c.modulePath;
    world().setCurrentDirError = c.setError;
    world().station = c.station;
    world().sessionId = c.session;
    world().currentDir = "C:\\Set";
    // The caller's folder holds a profile that asks for Windows error codes.
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    ZipEntries({"client.zip"});

    // Stays 1 even where the scripted error is 5 or 3: detailed codes are asked for in a profile
    // that is never read.
    EXPECT_EQ(Run(""), 1);

    EXPECT_TRUE(world().profileReads.empty());
    EXPECT_TRUE(world().processes.empty());
    EXPECT_TRUE(world().deletes.empty());
    EXPECT_EQ(BoxTexts(), c.boxes);
    // The built-in caption, as a title set in the profile cannot be known yet. For the silent
    // cases the loop has nothing to check.
    for (const Box& box : world().boxes)
        EXPECT_EQ(box.caption, "Corvalin Tessarin Backup Installation");
}

// In PathCut the cause and its line break take 68 bytes and "C:\\" 3 more, so 440 of the 600
// letters fit into the 511 bytes and the closing "Nothing was done." is lost. NoFolder has a path
// with no backslash, so there is no folder to cut from it.
INSTANTIATE_TEST_SUITE_P(
    Causes, OwnFolderStopTest,
    ::testing::Values(
        StopCase{"PathCut", u"C:\\" + std::u16string(600, u'a') + u"\\setup.exe", {},
                 Station::Visible, 1,
                 // The box holds 511 bytes: the cause comes first.
                 {("setup.exe cannot use its own folder: its path cannot be read whole.\nC:\\" +
                   std::string(600, 'a')).substr(0, 511)}},
        StopCase{"NoFolder", u"setup.exe", {}, Station::Visible, 1,
                 {"setup.exe cannot use its own folder: its path names no folder.\nsetup.exe\n"
                  "Nothing was done."}},
        StopCase{"FolderCannotBeMadeCurrent", u"C:\\Установка\\setup.exe", 5ul,
                 Station::Visible, 1,
                 {"setup.exe cannot use its own folder: it cannot be made current (Windows "
                  "error 5).\nC:\\?????????\nNothing was done."}},
        // Nobody can answer a box there; UNATTENDED cannot be read without the profile.
        StopCase{"ServiceStation", u"C:\\Set\\setup.exe", 3ul, Station::NotVisible, 1, {}},
        StopCase{"SessionZero", u"C:\\Set\\setup.exe", 3ul, Station::Visible, 0, {}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// --- arguments the code page cannot carry -----------------------------------------

struct WideTailCase {
    std::u16string commandLine;
    std::u16string tail;
};

class WideArgumentTextTest : public ::testing::TestWithParam<WideTailCase> {};

// The result is wrapped in a string so that the text is compared and not the pointer.
TEST_P(WideArgumentTextTest, CutsLikeTheAnsiTail) {
    EXPECT_EQ(std::u16string(WideArgumentTextOf(GetParam().commandLine.c_str())), GetParam().tail);
}

// A quoted program name ends at its closing quote, so the blank inside it does not start the
// arguments. Blanks, tabs and the control character 1 before the first argument are dropped. After
// a closing quote no blank is needed: two quotes and x give x. A quote that is never closed, or a
// line with no arguments, gives an empty text and not a null pointer.
INSTANTIATE_TEST_SUITE_P(
    Lines, WideArgumentTextTest,
    ::testing::Values(WideTailCase{u"\"C:\\Уст ановка\\setup.exe\"   /s Ы", u"/s Ы"},
                      WideTailCase{u"C:\\Установка\\setup.exe\t\x01Ы", u"Ы"},
                      WideTailCase{u"\"C:\\Уст ановка\\setup.exe", u""},
                      WideTailCase{u"setup.exe", u""},
                      WideTailCase{u"\"\"x", u"x"}, WideTailCase{u"", u""}));

class WideArgumentsTest : public LauncherTest {
protected:
    // Started by a Unicode caller with wideArgs; the ANSI line holds their spelling.
    int RunWide(const std::u16string& wideArgs) {
        // The wide line must carry the same program name as the ANSI line below, so that both are
        // cut at the same place.
        world().wideCommandLine = u"\"C:\\Set\\setup.exe\" " + wideArgs;
        // A test that needs best fit sets it before calling RunWide, because the ANSI spelling is
        // made here.
        const std::string args = ToAnsi(wideArgs, true);
        return RunWithCommandLine("\"C:\\Set\\setup.exe\" " + args, args);
    }
};

TEST_F(WideArgumentsTest, ArgumentsTheCodePageLacksReachTheInstallerWhole) {
    EXPECT_EQ(RunWide(u"INSTALLDIR=C:\\Программы"), 0);
    ASSERT_EQ(world().processes.size(), 1u);
    EXPECT_TRUE(world().processes[0].wide);
    EXPECT_EQ(world().processes[0].wideCommandLine, u"install.cmd INSTALLDIR=C:\\Программы");
    // The record of the start also keeps an ANSI spelling, in which the nine Cyrillic letters show
    // as nine question marks.
    ExpectStartedInLauncherDirectory("install.cmd INSTALLDIR=C:\\?????????");
}

TEST_F(WideArgumentsTest, ArgumentsSpelledByBestFitReachTheInstallerWhole) {
    // 1252 spells U+0141 as "L" by best fit.
    EXPECT_EQ(RunWide(u"CITY=\u0141\u00f3d\u017a"), 0);
    ASSERT_EQ(world().processes.size(), 1u);
    EXPECT_TRUE(world().processes[0].wide);
    EXPECT_EQ(world().processes[0].wideCommandLine, u"install.cmd CITY=\u0141\u00f3d\u017a");
}

// U+00F6 is byte F6 in code page 1252, so nothing is lost and the narrow start is kept.
TEST_F(WideArgumentsTest, ArgumentsTheCodePageSpellsStayAnsi) {
    EXPECT_EQ(RunWide(u"/s CITY=K\u00f6ln"), 0);
    ASSERT_EQ(world().processes.size(), 1u);
    EXPECT_FALSE(world().processes[0].wide);
    EXPECT_EQ(world().processes[0].commandLine, "install.cmd /s CITY=K\xf6ln");
}

struct WideTemplateCase {
    const char* name;
    unsigned long attributes;   // 0: no such file
    int exitCode;
    Lines boxes;
};

void PrintTo(const WideTemplateCase& c, std::ostream* os) { *os << c.name; }

class WideTemplateTest : public WideArgumentsTest,
                         public ::testing::WithParamInterface<WideTemplateCase> {};

// Only a to z are raised: "шаблон.ini" is looked up as "шаблон.INI", its Cyrillic letters left
// small. The decoy's six question marks are the ANSI spelling of those six letters. It is
// writable, so testing it by mistake would give exit code 0 in the ReadOnly and Missing cases.
TEST_P(WideTemplateTest, TemplateIsTestedByItsUtf16NameInCapitalsAToZ) {
    const WideTemplateCase& c = GetParam();
    if (c.attributes != 0)
        world().wideFiles[u"C:\\шаблон.INI"] = FileEntry{c.attributes, true, "x"};
    // The ANSI spelling names a file too: it must not be the one tested.
    AddFile("C:\\??????.INI", 0x20ul);

    EXPECT_EQ(RunWide(u"Template=C:\\шаблон.ini"), c.exitCode);
    EXPECT_EQ(BoxTexts(), c.boxes);
}

// 0x21 is 0x20 with the lowest bit added, the read-only attribute on Windows. The boxes can show
// the name only with question marks, hence the "(Unicode name)" behind it.
INSTANTIATE_TEST_SUITE_P(
    Templates, WideTemplateTest,
    ::testing::Values(
        WideTemplateCase{"Writable", 0x20ul, 0, {}},
        WideTemplateCase{"ReadOnly", 0x21ul, 1,
                         {"The template file for silent installation is read only.\nPlease make "
                          "the file writable\nTemplate File=>C:\\??????.INI (Unicode name)"}},
        WideTemplateCase{"Missing", 0, 1,
                         {"The template file for silent installation does not exist.\nTemplate "
                          "File=>C:\\??????.INI (Unicode name)"}}),
    [](const ::testing::TestParamInfo<WideTemplateCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
