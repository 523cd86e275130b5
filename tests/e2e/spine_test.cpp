// The launcher's spine on a real system: the argument text handed to the
// installer, the profile and its language section, the recursion guard and
// a program that cannot be started, long and odd profile values.
//
// Every run here has a Novell Client 4.91 arranged (without one every run
// stops at the client check), unless the case is about the client warning.
#include <cstdlib>

#include "harness.h"

using e2e::Finished;
using e2e::LanguageSection;
using e2e::Record;
using e2e::SystemLanguage;

namespace {

const char kBuiltInTitle[] = "Corvalin Tessarin Backup Installation";
const char kVersionWarning[] =
    "Novell Client version 4.80 or higher is recommended to install this product.\n\n";

class SpineTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        if (!SetUpWithStandIns({"installer.exe"})) return;
        ArrangeClient(4, 91);
    }

    // A profile that starts installer.exe and titles its boxes.
    void WriteStandardProfile(const std::vector<std::string>& general = {},
                              const std::vector<std::string>& messages = {}) {
        std::vector<std::string> lines = {"[GENERAL]"};
        if (general.empty()) lines.push_back("PROGRAM_TO_LAUNCH=installer.exe");
        lines.insert(lines.end(), general.begin(), general.end());
        lines.push_back("[" + LanguageSection() + "]");
        lines.push_back("MESSAGE_TITLE=Spine Setup");
        lines.insert(lines.end(), messages.begin(), messages.end());
        WriteProfile(lines);
    }

    Record InstallerStart(const std::string& commandLine) const {
        return {"start", "installer", commandLine, SetDir()};
    }
};

// ----- the argument text reaches the installer byte for byte ----------------

struct ArgumentCase {
    const char* label;
    bool quotedLauncher;     // the launcher's own name in double quotes
    const char* separator;   // between the launcher's name and the argument text
    std::string argumentText;
    unsigned codePage = 0;   // the only ANSI code page its bytes are text in; 0: any
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.label; }

class ArgumentPassingTest : public SpineTest,
                            public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentPassingTest, InstallerGetsProgramBlankAndArgumentTextInLauncherDirectory) {
    const ArgumentCase& c = GetParam();
    // Bytes that are no text in this code page do not come through the wide
    // command line unchanged.
    if (c.codePage != 0 && GetACP() != c.codePage)
        GTEST_SKIP() << "its bytes are text in code page " << c.codePage << ", not " << GetACP();
    WriteStandardProfile();
    std::string launcher = c.quotedLauncher ? "\"" + LauncherPath() + "\"" : LauncherPath();

    WatchedRun run = LaunchLine(launcher + c.separator + c.argumentText);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(1u, run.exitCode) << "no status file: the run ends with 1";
    EXPECT_EQ(std::vector<Record>{InstallerStart("installer.exe " + c.argumentText)},
              StartsOf("installer"));
}

INSTANTIATE_TEST_SUITE_P(
    Spine, ArgumentPassingTest,
    ::testing::Values(
        ArgumentCase{"QuotedName", true, " ", "/s"},
        ArgumentCase{"QuotedNameThreeBlanks", true, "   ", "/s"},
        ArgumentCase{"QuotedNameNoBlank", true, "", "/s"},
        ArgumentCase{"UnquotedName", false, " ", "/s"},
        ArgumentCase{"TabAfterName", true, "\t", "/q"},
        ArgumentCase{"EmptyArgumentText", true, "", ""},
        ArgumentCase{"BlanksOnly", true, "    ", ""},
        ArgumentCase{"MixedCaseAndInnerBlanks", false, " ", "-Mixed CASE  two  blanks   three"},
        ArgumentCase{"QuotesAndTabsKept", true, " ", "\"quoted arg\" 'single'\tTAB \"\" end"},
        ArgumentCase{"TrailingBlanksKept", true, " ", "/s   "},
        ArgumentCase{"AnsiBytesKept", true, " ", "NAME=Gr\xFC\xDF" "e \xE4\xF6\xFC", 1252},
        // 表示 テスト: trail bytes 0x5C, 0x65 (e) and 0x58 (X)
        ArgumentCase{"ShiftJisBytesKept", true, " ",
                     "NAME=\x95\x5C\x8E\xA6 \x83\x65\x83\x58\x83\x67", 932},
        ArgumentCase{"TwoThousandCharacters", true, " ",
                     "/DATA=" + std::string(1994, 'a') + "Z"}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.label); });

TEST_F(SpineTest, TypicalStartFromAnotherDirectoryRunsInstallerInLauncherDirectory) {
    WriteStandardProfile();
    const std::string templatePath = Root() + "\\silent.ini";
    e2e::WriteBytes(templatePath, "[Silent]\r\n");
    InstallerRecordsStatus("installer", "1");

    WatchedRun run = Launch("TEMPLATE=" + templatePath);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ((std::vector<Record>{
                  InstallerStart("installer.exe TEMPLATE=" + templatePath),
                  {"end", "installer", "installer.exe TEMPLATE=" + templatePath, SetDir()}}),
              Records());
}

// A launcher at the root of a drive: installation media carry setup.exe there.
// Started from another folder of that drive, it must still read the profile
// at the root, not the caller's folder.
TEST_F(SpineTest, LauncherAtADrivesRootReadsTheProfileThere) {
    if (!e2e::UnderWine()) GTEST_SKIP() << "maps a drive letter with a link in the prefix";
    const std::string media = Root() + "\\media";
    e2e::MakeDirectories(media + "\\sub");
    ASSERT_TRUE(CopyFileA(LauncherPath().c_str(), (media + "\\setup.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(InSet("installer.exe").c_str(), (media + "\\installer.exe").c_str(), FALSE));
    e2e::WriteBytes(media + "\\nissetup.ini", "[GENERAL]\r\nPROGRAM_TO_LAUNCH=installer.exe\r\n");
    e2e::WriteBytes(media + "\\sub\\nissetup.ini", "[GENERAL]\r\nPROGRAM_TO_LAUNCH=elsewhere.exe\r\n");
    InstallerRecordsStatus("installer", "1");
    // E: is a link in the prefix's dosdevices folder, beside c:.
    const std::string drive = e2e::UnixNameOf("C:\\");
    ASSERT_FALSE(drive.empty());
    const std::string dosdevices = drive.substr(0, drive.rfind("/c:"));
    ASSERT_FALSE(e2e::Exists("E:\\")) << "drive E: is taken in this prefix";
    ASSERT_TRUE(e2e::RunUnixCommand("Z:\\bin\\ln -s " + e2e::UnixNameOf(media) + " " + dosdevices + "/e:",
                                    [] { return e2e::Exists("E:\\setup.exe"); }));

    WatchedRun run = RunWatched("E:\\setup.exe /s", "E:\\sub");

    EXPECT_TRUE(e2e::RunUnixCommand("Z:\\bin\\rm " + dosdevices + "/e:",
                                    [] { return !e2e::Exists("E:\\"); }));
    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ((std::vector<Record>{{"start", "installer", "installer.exe /s", "E:\\"}}),
              StartsOf("installer"));
}

// ----- no profile at all ------------------------------------------------------

struct NoProfileCase {
    const char* label;
    DWORD major, minor;
    std::vector<SeenBox> boxes;
};

void PrintTo(const NoProfileCase& c, std::ostream* out) { *out << c.label; }

class NoProfileTest : public SpineTest, public ::testing::WithParamInterface<NoProfileCase> {};

TEST_P(NoProfileTest, BuiltInTitleAndMessagesAndInstallCmdStarted) {
    const NoProfileCase& c = GetParam();
    ArrangeClient(c.major, c.minor);
    AddInstallCmd();

    WatchedRun run = Launch("/s  \"two words\"");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(c.boxes, run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    // install.cmd hands %* on to the stand-in.
    EXPECT_EQ(std::vector<Record>{InstallerStart("installer.exe /s  \"two words\"")},
              StartsOf("installer"));
}

INSTANTIATE_TEST_SUITE_P(
    Spine, NoProfileTest,
    ::testing::Values(NoProfileCase{"ClientCurrent", 4, 91, {}},
                      NoProfileCase{"ClientOld", 4, 79, {{kBuiltInTitle, kVersionWarning}}}),
    [](const ::testing::TestParamInfo<NoProfileCase>& info) { return std::string(info.param.label); });

// ----- the language section -----------------------------------------------------

// Sections 1033 and 1031 with titles and warnings of their own; the system
// language picks one, any other language gets the built-in texts.
SeenBox ExpectedWarningFor(unsigned language) {
    if (language == 1033) return {"Tessarin Setup", "Please update the Novell Client.\n\n"};
    if (language == 1031)
        return {"Tessarin-Einrichtung f\xFCr Sicherungen",
                "Bitte aktualisieren Sie den Novell Client.\n\n"};
    return {kBuiltInTitle, kVersionWarning};
}

TEST_F(SpineTest, LanguageSectionIsPickedBySystemLanguage) {
    if (const char* expected = std::getenv("LAUNCHER_E2E_LANGUAGE")) {
        ASSERT_EQ(std::strtoul(expected, nullptr, 10), SystemLanguage())
            << "the configuration's locale did not reach the system language";
    }
    ArrangeClient(4, 79);
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe",
                  "[1033]", "MESSAGE_TITLE=Tessarin Setup",
                  "NOVELL_VERSION_INVALID=Please update the Novell Client.",
                  "[1031]", "MESSAGE_TITLE=Tessarin-Einrichtung f\xFCr Sicherungen",
                  "NOVELL_VERSION_INVALID=Bitte aktualisieren Sie den Novell Client."});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{ExpectedWarningFor(SystemLanguage())}, run.boxes)
        << "system language " << SystemLanguage();
    EXPECT_EQ(1u, StartsOf("installer").size());
}

TEST_F(SpineTest, ProfileWithoutSectionOfSystemLanguageGivesBuiltInTexts) {
    ArrangeClient(4, 79);
    // Only a section for some other language, which must not serve as a fallback.
    const std::string other = SystemLanguage() == 1033 ? "1031" : "1033";
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe",
                  "[" + other + "]", "MESSAGE_TITLE=Other Language Title",
                  "NOVELL_VERSION_INVALID=Other language warning."});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{{kBuiltInTitle, kVersionWarning}}), run.boxes);
    // GENERAL is still read: the profile's installer ran.
    EXPECT_EQ(std::vector<Record>{InstallerStart("installer.exe /s")}, StartsOf("installer"));
}

TEST_F(SpineTest, MessageMissingFromLanguageSectionIsBuiltInEvenWhenAnotherSectionHasIt) {
    ArrangeClient(4, 79);
    const std::string other = SystemLanguage() == 1033 ? "1031" : "1033";
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe",
                  "[" + LanguageSection() + "]", "MESSAGE_TITLE=Own Section Title",
                  "[" + other + "]", "NOVELL_VERSION_INVALID=Other language warning."});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{{"Own Section Title", kVersionWarning}}), run.boxes);
}

// ----- the recursion guard --------------------------------------------------------

struct GuardCase {
    const char* label;
    std::vector<std::string> general;  // GENERAL lines; none: the default program
    std::string argumentText;
    std::vector<SeenBox> boxes;        // empty: the guard lets the installer start
    std::string installerLine;         // what the stand-in gets when it starts
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.label; }

class RecursionGuardTest : public SpineTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(RecursionGuardTest, ProgramTextOnOwnCommandLineStopsTheRun) {
    const GuardCase& c = GetParam();
    AddInstallCmd();
    std::vector<std::string> lines = {"[GENERAL]"};
    lines.insert(lines.end(), c.general.begin(), c.general.end());
    lines.push_back("[" + LanguageSection() + "]");
    lines.push_back("MESSAGE_TITLE=Guard Setup");
    WriteProfile(lines);

    WatchedRun run = Launch(c.argumentText);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(c.boxes, run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    if (c.boxes.empty()) {
        EXPECT_EQ(std::vector<Record>{InstallerStart(c.installerLine)}, StartsOf("installer"));
    } else {
        EXPECT_EQ(std::vector<Record>{}, Records()) << "nothing may be started";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spine, RecursionGuardTest,
    ::testing::Values(
        GuardCase{"DefaultProgramInArgumentText",
                  {},
                  "LOG=install.cmd.txt",
                  {{"Guard Setup",
                    "The launched program is the same as the running program.\n"
                    "Program name==>install.cmd"}},
                  ""},
        GuardCase{"ProgramIsTheLauncherItself",
                  {"PROGRAM_TO_LAUNCH=setup.exe"},
                  "/s",
                  {{"Guard Setup",
                    "The launched program is the same as the running program.\n"
                    "Program name==>setup.exe"}},
                  ""},
        GuardCase{"EmptyProgramOccursEverywhere",
                  {"PROGRAM_TO_LAUNCH="},
                  "/s",
                  {{"Guard Setup",
                    "The launched program is the same as the running program.\n"
                    "Program name==>"}},
                  ""},
        GuardCase{"LetterCaseCounts", {}, "INSTALL.CMD", {}, "installer.exe INSTALL.CMD"},
        GuardCase{"ProgramNotOnCommandLine", {}, "/s", {}, "installer.exe /s"}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.label); });

// ----- a program that cannot be started ---------------------------------------------

struct NotStartedCase {
    const char* label;
    const char* program;
};

void PrintTo(const NotStartedCase& c, std::ostream* out) { *out << c.label; }

class ProgramNotStartedTest : public SpineTest,
                              public ::testing::WithParamInterface<NotStartedCase> {};

TEST_P(ProgramNotStartedTest, BoxNamesTheProgramAndNoCommandRuns) {
    const NotStartedCase& c = GetParam();
    e2e::WriteBytes(InSet("readme.txt"), "Read me first.\r\n");
    e2e::MakeDirectories(InSet("tools"));
    AddStandIn("cmd1.exe");
    // Even a status file that records success must not start the chain.
    e2e::WriteBytes(StatusFile(), "[Tessarin]\r\nInstallStatus=1\r\n");
    std::vector<std::string> lines = {"[GENERAL]", std::string("PROGRAM_TO_LAUNCH=") + c.program,
                                      "[" + LanguageSection() + "]", "MESSAGE_TITLE=Spine Setup",
                                      "[PostInstall]", "Command1=cmd1.exe"};
    WriteProfile(lines);

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{
                  {"Spine Setup", std::string("Installation program does not exist.\n"
                                              "Program name==>") + c.program}}),
              run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(std::vector<Record>{}, Records());
}

INSTANTIATE_TEST_SUITE_P(
    Spine, ProgramNotStartedTest,
    ::testing::Values(NotStartedCase{"Missing", "missing.exe"},
                      NotStartedCase{"NotAProgram", "readme.txt"},
                      NotStartedCase{"AFolder", "tools"}),
    [](const ::testing::TestParamInfo<NotStartedCase>& info) {
        return std::string(info.param.label);
    });

// ----- long profile values ------------------------------------------------------------

// "<tag>0123456789012..." to the given length, so a cut shows where it fell.
std::string Counted(const std::string& tag, size_t length) {
    std::string text = tag;
    while (text.size() < length) text += static_cast<char>('0' + text.size() % 10);
    return text;
}

TEST_F(SpineTest, SixHundredCharacterTitleAndMessageArriveCutTo511) {
    ArrangeClient(4, 79);
    const std::string title = Counted("T", 600);
    const std::string warning = Counted("W", 600);
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe",
                  "[" + LanguageSection() + "]", "MESSAGE_TITLE=" + title,
                  "NOVELL_VERSION_INVALID=" + warning});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    // The warning's two line feeds find no room after 511 characters.
    EXPECT_EQ((std::vector<SeenBox>{{title.substr(0, 511), warning.substr(0, 511)}}), run.boxes);
    EXPECT_EQ(1u, StartsOf("installer").size());
}

TEST_F(SpineTest, BoxTextWithLongMessageIsCutAt511) {
    const std::string message = Counted("M", 500);
    WriteStandardProfile({"PROGRAM_TO_LAUNCH=missing.exe"}, {"PROGRAM_NOT_EXIST=" + message});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    const std::string whole = message + "\nProgram name==>missing.exe";
    EXPECT_EQ((std::vector<SeenBox>{{"Spine Setup", whole.substr(0, 511)}}), run.boxes);
    EXPECT_EQ(1u, run.exitCode);
}

struct LongProgramCase {
    const char* label;
    size_t programLength;  // the whole PROGRAM_TO_LAUNCH value
    bool starts;           // false: refused, the not-exist box instead
};

void PrintTo(const LongProgramCase& c, std::ostream* out) { *out << c.label; }

class LongProgramTest : public SpineTest, public ::testing::WithParamInterface<LongProgramCase> {};

TEST_P(LongProgramTest, ProgramTextIsPassedWholeUpToTheCommandLineLimit) {
    const LongProgramCase& c = GetParam();
    // installer.exe followed by arguments of its own in the profile value.
    const std::string program = Counted("installer.exe /P=", c.programLength);
    WriteStandardProfile({"PROGRAM_TO_LAUNCH=" + program});

    WatchedRun run = Launch("/s");  // the command line: program, blank, "/s"

    ASSERT_TRUE(Finished(run));
    if (c.starts) {
        EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
        EXPECT_EQ(std::vector<Record>{InstallerStart(program + " /s")}, StartsOf("installer"));
    } else {
        const std::string whole =
            "Installation program does not exist.\nProgram name==>" + program;
        EXPECT_EQ((std::vector<SeenBox>{{"Spine Setup", whole.substr(0, 511)}}), run.boxes);
        EXPECT_EQ(std::vector<Record>{}, Records());
    }
    EXPECT_EQ(1u, run.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Spine, LongProgramTest,
    ::testing::Values(LongProgramCase{"SixHundred", 600, true},
                      // 32,763 + blank + "/s" = 32,766: the longest line Win32 takes.
                      LongProgramCase{"LongestCommandLine", 32763, true},
                      LongProgramCase{"OneCharacterTooLong", 32764, false}),
    [](const ::testing::TestParamInfo<LongProgramCase>& info) {
        return std::string(info.param.label);
    });

// ----- a backslash and n in a profile value --------------------------------------------

TEST_F(SpineTest, BackslashNInProfileValueIsShownAsTwoCharacters) {
    ArrangeClient(4, 79);
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe",
                  "[" + LanguageSection() + "]", "MESSAGE_TITLE=Title\\nSecond",
                  "NOVELL_VERSION_INVALID=First line\\nsecond line"});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{{"Title\\nSecond", "First line\\nsecond line\n\n"}}),
              run.boxes);
}

}  // namespace
