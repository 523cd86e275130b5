// Values cut at their buffer's end on a double-byte code page (Japanese, code
// page 932): the read stops one byte short where a character does not fit and
// leaves the next byte as it was. Nothing cut may run, name a log or show a
// byte that is not in the profile.
#include <string>
#include <vector>

#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// "テ" in code page 932: lead byte 0x83, trail byte 0x65.
const std::string kTe = "\x83\x65";

std::string Times(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

class DoubleByteTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        world().ansiCodePage = 932;
        world().writableFolders = {"C:\\SET", "C:\\LOGS"};
    }
    Lines WrittenFiles() const {
        Lines files;
        for (const auto& file : TheWorld().writtenFiles) files.push_back(file.first);
        return files;
    }
};

TEST_F(DoubleByteTest, LogNameThatExpandsPastItsBufferGivesNoLog) {
    // 262 characters in 515 bytes: the expansion's count (263) says it fits
    // 512 bytes, and the buffer is left full without a terminator.
    const std::string name = "C:\\" + Times(kTe, 84) + "\\" + Times(kTe, 84) + "\\" + Times(kTe, 85) + ".log";
    ASSERT_EQ(name.size(), 515u);
    world().environment["LONGNAME"] = name;
    Profile("GENERAL", "LOG_FILE", "%LONGNAME%");
    AddFolder("C:\\" + Times(kTe, 84));

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(WrittenFiles(), Lines{});
    EXPECT_EQ(world().madeFolders.size(), 0u);
}

struct CutCommandCase {
    const char* name;
    const char* key;        // the profile key that holds the line
    const char* section;
    std::string value;      // the line as the profile holds it
};

void PrintTo(const CutCommandCase& c, std::ostream* os) { *os << c.name; }

class CutCommandTest : public DoubleByteTest, public ::testing::WithParamInterface<CutCommandCase> {};

// 32,766 bytes would be the longest line Windows starts: the value holds more,
// and the read stops where "テ" does not fit.
TEST_P(CutCommandTest, CutCommandLineIsNeverRun) {
    const CutCommandCase& c = GetParam();
    Profile(c.section, c.key, c.value);
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");

    Run("");

    for (const std::string& line : StartedCommandLines())
        EXPECT_EQ(c.value.find(line.substr(0, 20)) == 0 && line.size() < c.value.size() + 1, false)
            << "a cut line was started: " << line.size() << " bytes";
    const std::string log = FileBytesOf("C:\\Logs\\setup.log");
    EXPECT_EQ(log.find("started, process id 5001"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CutCommandTest,
    ::testing::Values(
        CutCommandCase{"PostInstallCommand", "Command1", "PostInstall",
                       "cmd1.exe " + std::string(32766 - 9, 'a') + kTe + kTe},
        CutCommandCase{"PostInstallCommandOneByteLonger", "Command1", "PostInstall",
                       "cmd1.exe " + std::string(32767 - 9, 'a') + kTe + kTe},
        CutCommandCase{"Installer", "PROGRAM_TO_LAUNCH", "GENERAL",
                       "inst.exe " + std::string(32766 - 9, 'a') + kTe + kTe}),
    [](const ::testing::TestParamInfo<CutCommandCase>& info) { return std::string(info.param.name); });

TEST_F(DoubleByteTest, CommandOfTheLongestLengthStillRuns) {
    const std::string line = "cmd1.exe " + std::string(32766 - 9 - 2, 'a') + kTe;
    ASSERT_EQ(line.size(), 32766u);
    Profile("PostInstall", "Command1", line);

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd /s", line}));
}

TEST_F(DoubleByteTest, CutMessageShowsOnlyProfileBytesEndingOnAWholeCharacter) {
    Profile("1033", "PROGRAM_NOT_EXIST", std::string(510, 'a') + kTe + kTe + kTe);
    world().failingStarts.insert("install.cmd /s");

    EXPECT_EQ(Run("/s"), 1);

    // The message arrives as its 510 letters; the layout's line feed fills the box.
    EXPECT_EQ(BoxTexts(), Lines{std::string(510, 'a') + "\n"});
}

TEST_F(DoubleByteTest, CutAbortTextShowsOnlyProfileBytes) {
    Profile("1033", "NOVELL_NOT_EXIST", "N");
    Profile("1033", "ABORT", std::string(506, 'b') + Times(kTe, 4));
    RemoveRegistryKey("SOFTWARE\\Novell");

    EXPECT_EQ(Run("/s"), 1);

    // "N\n\n" then the abort text as far as whole characters fit 511 bytes.
    EXPECT_EQ(BoxTexts(), Lines{"N\n\n" + std::string(506, 'b') + kTe});
}

TEST_F(DoubleByteTest, BoxCutInsideACharacterEndsBeforeIt) {
    Profile("1033", "PROGRAM_NOT_EXIST", std::string(480, 'm'));
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", Times(kTe, 20));
    world().failingStarts.insert(Times(kTe, 20) + " /s");

    EXPECT_EQ(Run("/s"), 1);

    // 480 + 16 bytes of layout leave 15 for the name: 7 whole characters.
    EXPECT_EQ(BoxTexts(), Lines{std::string(480, 'm') + "\nProgram name==>" + Times(kTe, 7)});
}

TEST_F(DoubleByteTest, TemplateEndingInALoneLeadByteNamesNoFile) {
    AddFile("C:\\T.INI", 0x20);
    Profile("GENERAL", "EXIT_CODES", "DETAILED");

    EXPECT_EQ(Run("TEMPLATE=c:\\t.ini\x83"), 123) << "ERROR_INVALID_NAME";

    EXPECT_EQ(world().fileOpens.size(), 0u) << "some systems drop the byte and open T.INI";
    EXPECT_EQ(BoxTexts(), Lines{"The template file for silent installation does not exist.\n"
                                "Template File=>C:\\T.INI\x83"});
}

// --- the same cuts on a single-byte system -----------------------------------------------

TEST_F(LauncherTest, LogFileValueLongerThan511CharactersGivesNoLog) {
    world().writableFolders = {"C:\\SET", "C:\\LOGS"};
    world().environment["HX"] = "x";
    std::string value = "C:\\Logs\\";
    for (int i = 0; i < 130; ++i) value += "%HX%";
    value += ".log";
    Profile("GENERAL", "LOG_FILE", value);

    EXPECT_EQ(Run("/s"), 0);

    for (const auto& file : world().writtenFiles) ADD_FAILURE() << "a log at " << file.first;
}

TEST_F(LauncherTest, LogFileValueOf511CharactersStillNamesTheLog) {
    world().writableFolders = {"C:\\SET", "C:\\LOGS"};
    const std::string value = "C:\\Logs\\" + std::string(511 - 8 - 4, 'n') + ".log";
    ASSERT_EQ(value.size(), 511u);
    Profile("GENERAL", "LOG_FILE", value);

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_FALSE(FileBytesOf(value).empty());
}

TEST_F(LauncherTest, FolderNamedLikeTheProfileGivesTheBuiltInDefaults) {
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", "other.exe");
    AddFolder(kProfileFile);

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd /s"});
}

}  // namespace

namespace {

// The status value and the system's error texts fill buffers of 512 bytes too.
class DoubleByteBufferTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        world().ansiCodePage = 932;
        world().writableFolders = {"C:\\SET"};
        Profile("GENERAL", "LOG_FILE", "C:\\Set\\setup.log");
    }
};

TEST_F(DoubleByteBufferTest, StatusValueCutInsideACharacterIsLoggedWithTheProfilesBytesOnly) {
    const std::string te = "\x83\x65";
    world().onProcessEnd["install.cmd /s"] = [te](World&) {
        SetIniValue(kStatusFile, "Tessarin", "InstallStatus", "1" + std::string(509, 'a') + te + te);
        TouchFile(kStatusFile, 600);
    };

    EXPECT_EQ(Run("/s"), 0);

    const std::string log = FileBytesOf("C:\\Set\\setup.log");
    EXPECT_NE(log.find("InstallStatus=\"1" + std::string(509, 'a') + "\", written during this run\r\n"),
              std::string::npos)
        << "510 bytes of the value, and nothing after them";
}

TEST_F(DoubleByteBufferTest, ErrorTextOfTheWholeBufferIsLeftOutAndOneThatFitsIsKept) {
    const std::string te = "\x83\x65";
    world().usEnglishMessages.clear();
    std::string fits;
    for (int i = 0; i < 254; ++i) fits += te;   // 508 bytes and CR LF: 510 and its terminator
    world().defaultLanguageMessages = {{5, fits + "\r\n"}, {3, std::string(255 * 2, 'x') + te + "\r\n"}};
    world().failingStarts.insert("install.cmd /s");
    world().startErrors["install.cmd /s"] = 5;
    ZipEntries({"base.zip"});
    world().listings.erase(kZipPattern);   // no install\zip: the search fails with error 3

    EXPECT_EQ(Run("/s"), 1);

    const std::string log = FileBytesOf("C:\\Set\\setup.log");
    std::string fitsInUtf8;   // テ (83 65 on 932) is E3 83 86
    for (int i = 0; i < 254; ++i) fitsInUtf8 += "\xE3\x83\x86";
    EXPECT_NE(log.find("] installer not started (Windows error 5: " + fitsInUtf8 + ")\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("] packages: none found as .\\install\\zip\\*.zip (Windows error 3)\r\n"),
              std::string::npos)
        << "a text that does not fit the buffer is left out, not cut";
}

}  // namespace
