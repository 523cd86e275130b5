// The launch sequence: own directory, profile path, language section, caption,
// recursion guard, installer start and the wait for it.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/process_wait.h"
#include "launcher/launcher.h"
#include "profile/message_report.h"
#include "launcher_fixture.h"
#include "profile/profile.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// --- own directory and profile path -----------------------------------------

struct DirectoryCase {
    const char* name;
    std::string modulePath;
    std::string startDir;
    std::map<std::string, std::string> directoryAfterSet;
    unsigned long codePage;
    Lines setDirs;
    std::string profilePath;
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class ProfilePathTest : public LauncherTest,
                        public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(ProfilePathTest, ProfileIsReadBesideTheLauncher) {
    const DirectoryCase& c = GetParam();
    world().modulePath = c.modulePath;
    world().currentDir = c.startDir;
    world().directoryAfterSet = c.directoryAfterSet;
    world().ansiCodePage = c.codePage;
    SetIniValue(c.profilePath, "GENERAL", "PROGRAM_TO_LAUNCH", "found.cmd");

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(world().setDirs, c.setDirs);
    ASSERT_FALSE(world().profileReads.empty());
    EXPECT_EQ(world().profileReads[0].file, c.profilePath);
    EXPECT_EQ(StartedCommandLines(), Lines{"found.cmd /s"});
    for (const ProfileRead& r : world().profileReads) {
        if (r.section != "Tessarin") {
            EXPECT_EQ(r.file, c.profilePath) << r.key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Directories, ProfilePathTest,
    ::testing::Values(
        DirectoryCase{"StartedFromElsewhere", "C:\\Set\\setup.exe", "C:\\Elsewhere", {}, 1252,
                      {"C:\\Set"}, "C:\\Set\\nissetup.ini"},
        // A launcher at a drive's root makes that root current, not the drive's
        // current directory wherever the caller stands; one backslash is still put in.
        DirectoryCase{"DriveRootIsMadeCurrent", "D:\\setup.exe", "C:\\Elsewhere", {}, 1252,
                      {"D:\\"}, "D:\\\\nissetup.ini"},
        DirectoryCase{"DriveRootStartedFromAFolderOfThatDrive", "D:\\setup.exe", "D:\\Work",
                      {{"D:", "D:\\Work"}}, 1252, {"D:\\"}, "D:\\\\nissetup.ini"},
        DirectoryCase{"NetworkShare", "\\\\server\\share\\set\\setup.exe", "C:\\Elsewhere",
                      {}, 1252, {"\\\\server\\share\\set"},
                      "\\\\server\\share\\set\\nissetup.ini"},
        DirectoryCase{"ShareRootIsMadeCurrent", "\\\\server\\share\\setup.exe", "C:\\Elsewhere",
                      {}, 1252, {"\\\\server\\share\\"}, "\\\\server\\share\\\\nissetup.ini"},
        // "\x83\x41\x95\x5C" is one katakana and one kanji of code page 932: its
        // 0x5C is a trail byte, not a backslash.
        DirectoryCase{"TrailByte5CIsNoBackslash", "C:\\Set\\\x83\x41\x95\\.exe", "C:\\Elsewhere",
                      {}, 932, {"C:\\Set"}, "C:\\Set\\nissetup.ini"}),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) {
        return std::string(info.param.name);
    });

// An ANSI name of the current directory that does not fit its buffer is
// none: the profile is named by the folder's short name, never read from the
// root of the current drive.
TEST_F(LauncherTest, CurrentDirectoryTooLongForItsBufferIsNamedByItsShortName) {
    world().modulePath = "C:\\Set\\setup.exe";
    world().directoryAfterSet = {{"C:\\Set", "C:\\" + std::string(600, 'd')}};
    EXPECT_EQ(Run(""), 0);
    ASSERT_FALSE(world().profileReads.empty());
    EXPECT_EQ(world().profileReads[0].file, "C:\\Set\\nissetup.ini");
}

// --- language section ----------------------------------------------------------

struct LanguageCase {
    unsigned short id;
    std::string section;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.id; }

class LanguageSectionTest : public LauncherTest,
                            public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageSectionTest, MessagesComeFromTheSectionOfTheSystemLanguage) {
    world().languageId = GetParam().id;
    EXPECT_EQ(Run(""), 0);
    ASSERT_GE(world().profileReads.size(), 2u);
    EXPECT_EQ(world().profileReads[0].section, GetParam().section);
    EXPECT_EQ(world().profileReads[0].key, "MESSAGE_TITLE");
    EXPECT_EQ(world().profileReads[1].section, GetParam().section);
    EXPECT_EQ(world().profileReads[1].key, "ABORT");
}

TEST_P(LanguageSectionTest, FormatLanguageSectionWritesTheIdInDecimal) {
    world().languageId = GetParam().id;
    std::strcpy(LanguageSection, "stale");
    FormatLanguageSection();
    EXPECT_STREQ(LanguageSection, GetParam().section.c_str());
}

INSTANTIATE_TEST_SUITE_P(Ids, LanguageSectionTest,
                         ::testing::Values(LanguageCase{1033, "1033"}, LanguageCase{1031, "1031"},
                                           LanguageCase{0, "0"}, LanguageCase{65535, "65535"},
                                           LanguageCase{2052, "2052"}));

// --- start-up reads, caption ---------------------------------------------------------

// --- the whole run in its order ---------------------------------------------------------

// The steps whose order the launcher's design fixes, each the first call of its
// kind: the profile beside the launcher, the markers before every check, the
// checks in their order, the guard before the start, the status file noted right
// before the installer and judged after it, Command1 read before the status.
TEST_F(LauncherTest, TypicalRunTakesEveryStepInItsOrder) {
    ZipEntries({"base.zip", "agent.x86.zip"});
    AddFile("C:\\silent.ini", 0x20);
    Profile("PostInstall", "Command1", "tool1.exe /s");

    EXPECT_EQ(Run("TEMPLATE=C:\\silent.ini"), 0);

    const std::string markers = "C:\\Program Files\\Common Files\\Novell\\ni\\";
    const std::string status = markers + "data\\TessarinStatus.ini";
    const std::string installer = "install.cmd TEMPLATE=C:\\silent.ini";
    struct Step {
        const char* what;
        int at;
    };
    const int noted = IndexOf(Call::FileStamp, status);
    const Step steps[] = {
        {"own directory made current", IndexOf(Call::SetCurrentDir, "C:\\Set")},
        {"caption read", IndexOf(Call::ReadProfile, "1033/MESSAGE_TITLE")},
        {"run guard taken", IndexOf(Call::CreateMutex)},
        {"first marker deleted", IndexOf(Call::DeleteFile, markers + "base.ver")},
        {"last marker deleted", IndexOf(Call::DeleteFile, markers + "agent.ver")},
        {"template opened", IndexOf(Call::OpenFile, "C:\\SILENT.INI")},
        {"display asked", IndexOf(Call::EnumDisplay)},
        {"client key opened", IndexOf(Call::RegOpen, "SOFTWARE\\Novell\\NetWareWorkstation")},
        {"installer read", IndexOf(Call::ReadProfile, "GENERAL/PROGRAM_TO_LAUNCH")},
        {"own command line looked at", IndexOf(Call::GetCommandLine, "")},
        {"status file noted", noted},
        {"installer started", IndexOf(Call::CreateProcess, installer)},
        {"installer waited for", IndexOf(Call::WaitProcess, installer)},
        {"Command1 read", IndexOf(Call::ReadProfile, "PostInstall/Command1")},
        {"status file looked at again", IndexOf(Call::FileStamp, status, noted + 1)},
        {"status read", IndexOf(Call::ReadProfile, "Tessarin/InstallStatus")},
        {"Command1 started", IndexOf(Call::CreateProcess, "tool1.exe /s")},
        {"Command1 waited for", IndexOf(Call::WaitProcess, "tool1.exe /s")},
        {"Command2 read", IndexOf(Call::ReadProfile, "PostInstall/Command2")},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        EXPECT_GE(steps[i].at, 0) << steps[i].what << ": never happened";
        if (i > 0) {
            EXPECT_LT(steps[i - 1].at, steps[i].at) << steps[i - 1].what << " after " << steps[i].what;
        }
    }
    EXPECT_EQ(noted + 1, IndexOf(Call::CreateProcess, installer))
        << "nothing between the status note and the installer's start";
    // Every read but the status file's is of the profile beside the launcher.
    for (const ProfileRead& r : world().profileReads)
        EXPECT_EQ(r.file, r.section == "Tessarin" ? kStatusFile : kProfileFile) << r.key;
}

TEST_F(LauncherTest, DefaultRunWithoutAnyProfileStartsTheDefaultInstaller) {
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd "});
    EXPECT_EQ(BoxTexts(), Lines{});
}

TEST_F(LauncherTest, OtherLanguageSectionIsNoFallback) {
    world().languageId = 1031;
    Profile("1033", "MESSAGE_TITLE", "Backup Setup");
    Profile("1033", "PROGRAM_NOT_EXIST", "Setup is missing.");
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", "setup2.cmd");
    world().failingStarts.insert("setup2.cmd ");
    EXPECT_EQ(Run(""), 1);
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].caption, "Corvalin Tessarin Backup Installation");
    EXPECT_EQ(world().boxes[0].text,
              "Installation program does not exist.\nProgram name==>setup2.cmd");
}

TEST_F(LauncherTest, GermanSectionServesAGermanSystem) {
    world().languageId = 1031;
    Profile("1031", "MESSAGE_TITLE", "Sicherung einrichten");
    Profile("1031", "PROGRAM_NOT_EXIST", "Das Installationsprogramm fehlt.");
    Profile("1033", "PROGRAM_NOT_EXIST", "Setup is missing.");
    world().failingStarts.insert("install.cmd ");
    EXPECT_EQ(Run(""), 1);
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].caption, "Sicherung einrichten");
    EXPECT_EQ(world().boxes[0].text,
              "Das Installationsprogramm fehlt.\nProgram name==>install.cmd");
}

TEST_F(LauncherTest, SectionAndKeyNamesMatchWithoutRegardToCase) {
    SetIniValue(kProfileFile, "general", "program_to_launch", "lower.cmd");
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(StartedCommandLines(), Lines{"lower.cmd "});
}

// --- recursion guard -----------------------------------------------------------------

struct GuardCase {
    const char* name;
    std::string commandLine;
    std::string args;
    bool programInProfile;
    std::string program;
    bool fires;
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class RecursionGuardTest : public LauncherTest,
                           public ::testing::WithParamInterface<GuardCase> {};

TEST_P(RecursionGuardTest, ProgramOnTheCommandLineIsNotStarted) {
    const GuardCase& c = GetParam();
    if (c.programInProfile) Profile("GENERAL", "PROGRAM_TO_LAUNCH", c.program);
    std::string program = c.programInProfile ? c.program : "install.cmd";

    int exitCode = RunWithCommandLine(c.commandLine, c.args);

    if (c.fires) {
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(BoxTexts(),
                  Lines{"The launched program is the same as the running program.\nProgram "
                        "name==>" +
                        program});
        EXPECT_EQ(StartedCommandLines(), Lines{});
        EXPECT_EQ(CountOf(Call::ReadProfile, "PostInstall/Command1"), 0);
        EXPECT_EQ(CountOf(Call::ReadProfile, "Tessarin/InstallStatus"), 0);
    } else {
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(BoxTexts(), Lines{});
        EXPECT_EQ(StartedCommandLines(), Lines{program + " " + c.args});
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, RecursionGuardTest,
    ::testing::Values(
        GuardCase{"InsideTheArgumentText", "\"C:\\Set\\setup.exe\" LOG=install.cmd.txt",
                  "LOG=install.cmd.txt", false, "", true},
        GuardCase{"AtTheEndOfTheLine", "\"C:\\Set\\setup.exe\" /s install.cmd",
                  "/s install.cmd", false, "", true},
        GuardCase{"InTheLaunchersOwnPath", "C:\\install.cmd.d\\setup.exe /s", "/s", false, "",
                  true},
        GuardCase{"OtherLetterCaseDoesNotFire", "\"C:\\Set\\setup.exe\" INSTALL.CMD",
                  "INSTALL.CMD", false, "", false},
        GuardCase{"PartOfTheNameDoesNotFire", "\"C:\\Set\\setup.exe\" install.cm", "install.cm",
                  false, "", false},
        GuardCase{"EmptyProgramTextFires", "\"C:\\Set\\setup.exe\" /s", "/s", true, "", true},
        GuardCase{"LaunchersFullNameFires", "\"C:\\Set\\setup.exe\" /s", "/s", true,
                  "C:\\Set\\setup.exe", true},
        GuardCase{"LaunchersBareNameFires", "\"C:\\Set\\setup.exe\" /s", "/s", true,
                  "setup.exe", true},
        GuardCase{"LaunchersNameInOtherCaseDoesNotFire", "\"C:\\Set\\setup.exe\" /s", "/s",
                  true, "C:\\SET\\SETUP.EXE", false}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, WarningBoxComesBeforeTheRecursionBox) {
    ClientVersion(4, 79);
    EXPECT_EQ(Run("LOG=install.cmd.txt"), 1);
    EXPECT_EQ(BoxTexts(),
              (Lines{"Novell Client version 4.80 or higher is recommended to install this "
                     "product.\n\n",
                     "The launched program is the same as the running program.\nProgram "
                     "name==>install.cmd"}));
    EXPECT_EQ(StartedCommandLines(), Lines{});
}

// --- installer start -------------------------------------------------------------------

struct StartCase {
    const char* name;
    std::string args;
    std::string commandLine;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class InstallerStartTest : public LauncherTest,
                           public ::testing::WithParamInterface<StartCase> {};

TEST_P(InstallerStartTest, InstallerGetsTheArgumentTextByteForByte) {
    EXPECT_EQ(Run(GetParam().args), 0);
    EXPECT_EQ(StartedCommandLines(), Lines{GetParam().commandLine});
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, InstallerStartTest,
    ::testing::Values(
        StartCase{"Empty", "", "install.cmd "},
        StartCase{"One", "/s", "install.cmd /s"},
        StartCase{"QuotesBlanksAndCase", "a  \"b c\"\t/MiXeD  ",
                  "install.cmd a  \"b c\"\t/MiXeD  "},
        StartCase{"HighBytes", "/n=\xE9t\xE9", "install.cmd /n=\xE9t\xE9"},
        StartCase{"PercentSigns", "%s %d %%", "install.cmd %s %d %%"},
        StartCase{"LongerThanATextBuffer", std::string(700, 'a'),
                  "install.cmd " + std::string(700, 'a')}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, InstallerStartsInTheLaunchersDirectory) {
    EXPECT_EQ(Run("/s"), 0);
    ExpectStartedInLauncherDirectory("install.cmd /s");
}

TEST_F(LauncherTest, InstallerFromTheProfileIsUsedUnchanged) {
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", "\"C:\\Tools\\My Setup.exe\" /quiet");
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(StartedCommandLines(), Lines{"\"C:\\Tools\\My Setup.exe\" /quiet /s"});
}

TEST_F(LauncherTest, InstallerThatCannotStartShowsProgramNotExist) {
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", "setup2.exe /quiet");
    world().failingStarts.insert("setup2.exe /quiet /s");
    EXPECT_EQ(Run("/s"), 1);
    EXPECT_EQ(StartedCommandLines(), Lines{"setup2.exe /quiet /s"});
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].caption, "Corvalin Tessarin Backup Installation");
    EXPECT_EQ(world().boxes[0].text,
              "Installation program does not exist.\nProgram name==>setup2.exe /quiet");
    EXPECT_EQ(CountOf(Call::WaitProcess, "setup2.exe /quiet /s"), 0);
    EXPECT_EQ(CountOf(Call::ReadProfile, "PostInstall/Command1"), 0);
    EXPECT_EQ(CountOf(Call::ReadProfile, "Tessarin/InstallStatus"), 0);
}

// --- long program texts and command lines ----------------------------------------------

TEST_F(LauncherTest, ProgramOf600CharactersIsPassedWhole) {
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", std::string(600, 'p'));
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(StartedCommandLines(), Lines{std::string(600, 'p') + " /s"});
}

TEST_F(LauncherTest, CommandLineOf32766CharactersIsStarted) {
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", std::string(32765, 'p'));
    EXPECT_EQ(Run(""), 0);
    ASSERT_EQ(StartedCommandLines().size(), 1u);
    EXPECT_EQ(StartedCommandLines()[0], std::string(32765, 'p') + " ");
}

TEST_F(LauncherTest, ArgumentsUpTo32766CharactersInAllAreStarted) {
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", "setup2.exe");
    std::string args(32755, 'a');
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(StartedCommandLines(), Lines{"setup2.exe " + args});
}

struct RefusedCase {
    const char* name;
    std::string program;
    std::string args;
    std::string programShown;   // what the box names, cut with the box text
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedStartTest : public LauncherTest,
                         public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStartTest, OverlongCommandLineIsRefusedWithoutATry) {
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", GetParam().program);
    EXPECT_EQ(Run(GetParam().args), 1);
    EXPECT_EQ(StartedCommandLines(), Lines{});
    ASSERT_EQ(world().boxes.size(), 1u);
    std::string expected =
        "Installation program does not exist.\nProgram name==>" + GetParam().programShown;
    EXPECT_EQ(world().boxes[0].text, expected);
    EXPECT_EQ(world().boxes[0].text.size(), GetParam().programShown.size() + 52);
    EXPECT_EQ(CountOf(Call::ReadProfile, "PostInstall/Command1"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, RefusedStartTest,
    ::testing::Values(
        RefusedCase{"Program40000", std::string(40000, 'p'), "/s", std::string(459, 'p')},
        RefusedCase{"ProgramThatFillsItsBuffer", std::string(32767, 'p'), "",
                    std::string(459, 'p')},
        RefusedCase{"LineOf32767", std::string(32766, 'p'), "", std::string(459, 'p')},
        RefusedCase{"ArgumentsMakeItTooLong", "setup2.exe", std::string(32756, 'a'),
                    "setup2.exe"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(LauncherTest, LongMessageAndLongProgramMakeExactly511Characters) {
    Profile("1033", "PROGRAM_NOT_EXIST", std::string(400, 'm'));
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", std::string(300, 'p'));
    world().failingStarts.insert(std::string(300, 'p') + " ");
    EXPECT_EQ(Run(""), 1);
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].text,
              std::string(400, 'm') + "\nProgram name==>" + std::string(95, 'p'));
}

// --- StartProcess on its own ------------------------------------------------------------

TEST_F(LauncherTest, StartProcessPassesTheLineAndDirectory) {
    StartedProcess started = {};
    EXPECT_EQ(StartProcess("tool.exe /x", "C:\\Work", &started), 0ul);
    ASSERT_EQ(world().processes.size(), 1u);
    const ProcessStart& start = world().processes[0];
    EXPECT_EQ(start.commandLine, "tool.exe /x");
    EXPECT_EQ(start.workingDirectory, "C:\\Work");
    EXPECT_EQ(start.creationFlags, 0x20ul) << "NORMAL_PRIORITY_CLASS";
    EXPECT_EQ(started.process, start.process);
    EXPECT_EQ(started.processId, 5000ul);
    EXPECT_EQ(started.job, OS_NO_HANDLE);
    // The thread handle is closed; the process handle is closed by the wait.
    EXPECT_EQ(OpenHandleLabels(), Lines{"process:tool.exe /x"});
    EndsWith("tool.exe /x", 7);
    const ProcessEnd end = WaitForProcessEnd("tool", &started);
    EXPECT_EQ(end.state, PROCESS_ENDED);
    EXPECT_EQ(end.exitCode, 7ul);
    EXPECT_EQ(OpenHandleLabels(), Lines{});
}

TEST_F(LauncherTest, StartProcessGivesTheStartsErrorWhenRefused) {
    world().failingStarts.insert("missing.exe");
    world().failingStarts.insert("denied.exe");
    world().startErrors["denied.exe"] = 5;
    world().failingStarts.insert("silent.exe");
    world().startErrors["silent.exe"] = 0;
    StartedProcess started = {};
    EXPECT_EQ(StartProcess("missing.exe", ".", &started), 2ul);
    EXPECT_EQ(started.process, OS_NO_HANDLE);
    EXPECT_EQ(started.processId, 0ul);
    EXPECT_EQ(StartProcess("denied.exe", ".", &started), 5ul);
    // A refusal without an error is still no start.
    EXPECT_EQ(StartProcess("silent.exe", ".", &started), 1603ul) << "ERROR_INSTALL_FAILURE";
    EXPECT_EQ(OpenHandleLabels(), Lines{});
}

TEST_F(LauncherTest, StartProcessRefusesALineLongerThanWin32Accepts) {
    std::string line(32767, 'x');
    StartedProcess started = {};
    EXPECT_EQ(StartProcess(line.c_str(), ".", &started), 206ul) << "ERROR_FILENAME_EXCED_RANGE";
    EXPECT_EQ(started.process, OS_NO_HANDLE);
    EXPECT_EQ(world().processes.size(), 0u);
}

}  // namespace
