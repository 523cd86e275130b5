// The installer's status file and the post-install command chain.
#include <cstring>
#include <string>
#include <vector>

#include "launcher_fixture.h"
#include "profile/profile.h"
#include "core/exit_codes.h"
#include "state/post_install.h"
#include "state/status_record.h"
#include "state/version_markers.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// --- the status gate -------------------------------------------------------------

struct StatusCase {
    const char* name;
    // How much of the status file exists. Every form but Value lacks a part of the way to the
    // InstallStatus key.
    enum { Value, NoFile, NoSection, NoKey } form;
    // Used by the Value form only.
    std::string value;
    bool success;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusTest : public LauncherTest, public ::testing::WithParamInterface<StatusCase> {};

// Command1 is set in each case, so a recorded success shows twice: in the exit code and in
// tool1.exe being started after the installer.
TEST_P(StatusTest, OnlyAFirstCharacterOneRecordsSuccess) {
    const StatusCase& c = GetParam();
    // Clears the status file first, so that NoFile has none and the next two forms hold just the
    // one entry they add.
    world().ini.erase(kStatusFile);
    switch (c.form) {
    case StatusCase::Value:
        Status(c.value);
        break;
    case StatusCase::NoFile:
        break;
    case StatusCase::NoSection:
        // The right key with a good value under the wrong section must not count.
        SetIniValue(kStatusFile, "Other", "InstallStatus", "1");
        break;
    case StatusCase::NoKey:
        // The right section with a good value under another key must not count either.
        SetIniValue(kStatusFile, "Tessarin", "OtherKey", "1");
        break;
    }
    Profile("PostInstall", "Command1", "tool1.exe /s");

    int exitCode = Run("/a");

    if (c.success) {
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd /a", "tool1.exe /s"}));
    } else {
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd /a"});
        // Command1 is left out of this check because it is read before the status, even when the
        // status then ends the run.
        EXPECT_EQ(CountOf(Call::ReadProfile, "PostInstall/Command2"), 0);
    }
    // A missing success is told by the exit code alone, with no box.
    EXPECT_EQ(BoxTexts(), Lines{});
}

// Only the first character is judged, with no trimming and no conversion to a number: "10" and "1
// done" pass, while " 1" fails because it begins with a blank.
INSTANTIATE_TEST_SUITE_P(
    Values, StatusTest,
    ::testing::Values(StatusCase{"One", StatusCase::Value, "1", true},
                      StatusCase{"Ten", StatusCase::Value, "10", true},
                      StatusCase{"OneAndText", StatusCase::Value, "1 done", true},
                      StatusCase{"Zero", StatusCase::Value, "0", false},
                      StatusCase{"Empty", StatusCase::Value, "", false},
                      StatusCase{"Two", StatusCase::Value, "2", false},
                      StatusCase{"BlankThenOne", StatusCase::Value, " 1", false},
                      StatusCase{"Word", StatusCase::Value, "yes", false},
                      StatusCase{"NoFile", StatusCase::NoFile, "", false},
                      StatusCase{"NoSection", StatusCase::NoSection, "", false},
                      StatusCase{"NoKey", StatusCase::NoKey, "", false}),
    [](const ::testing::TestParamInfo<StatusCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(LauncherTest, StatusFileIsReadOnceBeforeTheFirstOfSeveralCommands) {
    Profile("PostInstall", "Command1", "a.exe");
    Profile("PostInstall", "Command2", "b.exe");
    Profile("PostInstall", "Command3", "c.exe");
    EXPECT_EQ(Run(""), 0);
    // The pointers stay good because the run is over and the list of reads no longer grows.
    std::vector<const ProfileRead*> reads;
    for (const ProfileRead& r : world().profileReads) {
        if (r.file == kStatusFile) reads.push_back(&r);
    }
    ASSERT_EQ(reads.size(), 1u);
    // Spelled out in full so that a wrong kStatusFile constant is noticed too.
    EXPECT_EQ(reads[0]->file,
              "C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini");
    EXPECT_EQ(reads[0]->section, "Tessarin");
    EXPECT_EQ(reads[0]->key, "InstallStatus");
    // Counts by section and key whatever the file, so a second read of the key from another path
    // would show up here.
    EXPECT_EQ(CountOf(Call::ReadProfile, "Tessarin/InstallStatus"), 1);
    // Read before the first command starts.
    EXPECT_LT(IndexOf(Call::ReadProfile, "Tessarin/InstallStatus"),
              IndexOf(Call::CreateProcess, "a.exe"));
}

// Pins the order: the installer's end, then Command1, then the status. Command2 stays unread
// because the failed status stops the chain before it starts.
TEST_F(LauncherTest, CommandOneIsReadBeforeTheStatusEvenOnFailure) {
    Status("0");
    Profile("PostInstall", "Command1", "a.exe");
    Profile("PostInstall", "Command2", "b.exe");
    EXPECT_EQ(Run(""), 1);
    int command1 = IndexOf(Call::ReadProfile, "PostInstall/Command1");
    // Checked first, so that a read that never took place is reported as such and not as a wrong
    // order.
    ASSERT_GE(command1, 0);
    // The blank at the end belongs to the command line: with no arguments the installer's name is
    // still followed by its separator.
    EXPECT_GT(command1, IndexOf(Call::WaitProcess, "install.cmd "));
    EXPECT_LT(command1, IndexOf(Call::ReadProfile, "Tessarin/InstallStatus"));
    EXPECT_EQ(CountOf(Call::ReadProfile, "PostInstall/Command2"), 0);
}

// There is no status file when the run starts. It appears only as the installer ends, so a
// launcher that read the status earlier would find nothing and return 1.
TEST_F(LauncherTest, StatusWrittenByTheInstallerIsSeen) {
    world().ini.erase(kStatusFile);
    world().onProcessEnd["install.cmd "] = [](World&) {
        SetIniValue(kStatusFile, "Tessarin", "InstallStatus", "1");
    };
    Profile("PostInstall", "Command1", "tool.exe");
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd ", "tool.exe"}));
}

TEST_F(LauncherTest, StatusPathOf511CharactersIsRead) {
    // The drive part of 3 characters, 474 letters and the fixed tail of 34 make 511, the longest
    // path still accepted.
    std::string dir = "C:\\" + std::string(474, 'c');
    SetRegistryString(kWindowsKey, "CommonFilesDir", dir);
    std::string status = dir + "\\Novell\\ni\\data\\TessarinStatus.ini";
    ASSERT_EQ(status.size(), 511u);
    SetIniValue(status, "Tessarin", "InstallStatus", "1");
    Profile("PostInstall", "Command1", "tool.exe");
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd ", "tool.exe"}));
}

TEST_F(LauncherTest, StatusPathThatWouldNotFitRecordsNoSuccess) {
    // One letter more than in the test before: 3 + 475 + 34 = 512, which is too long.
    std::string dir = "C:\\" + std::string(475, 'c');
    SetRegistryString(kWindowsKey, "CommonFilesDir", dir);
    std::string status = dir + "\\Novell\\ni\\data\\TessarinStatus.ini";
    ASSERT_EQ(status.size(), 512u);
    // Success stands both at the whole path and at the path cut to 511.
    SetIniValue(status, "Tessarin", "InstallStatus", "1");
    // The cut path ends in "TessarinStatus.in". A launcher that shortened the path would find a
    // success there that belongs to another file.
    SetIniValue(status.substr(0, 511), "Tessarin", "InstallStatus", "1");
    Profile("PostInstall", "Command1", "tool.exe");
    EXPECT_EQ(Run(""), 1);
    // The installer still runs; only its success cannot be confirmed, so Command1 is not started.
    EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd "});
    EXPECT_EQ(ProfileReadsOf(status.substr(0, 511)), Lines{});
    EXPECT_EQ(BoxTexts(), Lines{});
}

// --- the chain -----------------------------------------------------------------------

TEST_F(LauncherTest, ChainRunsEachCommandToItsEndInTurn) {
    Profile("PostInstall", "Command1", "tool1.exe /s");
    Profile("PostInstall", "Command2", "cleanup.cmd");
    EXPECT_EQ(Run("/quiet /log=x"), 0);
    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd /quiet /log=x", "tool1.exe /s",
                                            "cleanup.cmd"}));
    // The next key is read only after the command before it has ended, since that command may
    // itself write the key.
    EXPECT_LT(IndexOf(Call::WaitProcess, "tool1.exe /s"),
              IndexOf(Call::ReadProfile, "PostInstall/Command2"));
    EXPECT_LT(IndexOf(Call::CloseHandle, "process:tool1.exe /s"),
              IndexOf(Call::CreateProcess, "cleanup.cmd"));
    // Command3 is read and found missing, and that ends the chain, so Command4 is never asked for.
    EXPECT_LT(IndexOf(Call::WaitProcess, "cleanup.cmd"),
              IndexOf(Call::ReadProfile, "PostInstall/Command3"));
    EXPECT_EQ(CountOf(Call::ReadProfile, "PostInstall/Command4"), 0);
}

// The run's own arguments go to the installer alone and are not added to a post-install command.
TEST_F(LauncherTest, CommandsGetTheirTextOnlyAndTheLaunchersDirectory) {
    Profile("PostInstall", "Command1", "tool1.exe /s");
    EXPECT_EQ(Run("/arg /v"), 0);
    ExpectStartedInLauncherDirectory("tool1.exe /s");
}

struct ChainCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> commands;   // key, value
    Lines started;      // after the installer
    // Only keys past the one that ends the chain belong here, as the ending key itself has to be
    // read to be found missing or empty.
    Lines neverRead;    // keys of PostInstall that must not be read
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ChainTest : public LauncherTest, public ::testing::WithParamInterface<ChainCase> {};

// The exit code stays 0 in each case: a chain that ends early, or never begins, is no failure.
TEST_P(ChainTest, ChainEndsAtTheFirstMissingOrEmptyKey) {
    for (const auto& command : GetParam().commands) {
        Profile("PostInstall", command.first, command.second);
    }
    EXPECT_EQ(Run(""), 0);
    // The installer comes first in the list of starts, so it is put before each case's own
    // commands.
    Lines expected{"install.cmd "};
    expected.insert(expected.end(), GetParam().started.begin(), GetParam().started.end());
    EXPECT_EQ(StartedCommandLines(), expected);
    for (const std::string& key : GetParam().neverRead) {
        EXPECT_EQ(CountOf(Call::ReadProfile, "PostInstall/" + key), 0) << key;
    }
    EXPECT_EQ(BoxTexts(), Lines{});
}

// An empty value ends the chain just as a missing key does, so commands behind a gap are not
// started. Numbers are written without leading zeros: after Command1 comes Command2, and Command02
// is never looked up. Twelve commands show that two-digit numbers work and that twelve is not a
// limit; Command13 is read and missing, so Command14 is the first key left unread. The last case
// keeps quotes, double blanks and percent signs, so the text must not be used as a format.
INSTANTIATE_TEST_SUITE_P(
    Chains, ChainTest,
    ::testing::Values(
        ChainCase{"NoCommandOne", {}, {}, {"Command2"}},
        ChainCase{"EmptyCommandOne", {{"Command1", ""}, {"Command2", "b.exe"}}, {},
                  {"Command2"}},
        ChainCase{"GapAtCommandTwo", {{"Command1", "a.exe"}, {"Command3", "c.exe"}}, {"a.exe"},
                  {"Command3"}},
        ChainCase{"EmptyCommandTwo",
                  {{"Command1", "a.exe"}, {"Command2", ""}, {"Command3", "c.exe"}}, {"a.exe"},
                  {"Command3"}},
        ChainCase{"GapAfterTwo",
                  {{"Command1", "a.exe"}, {"Command2", "b.exe"}, {"Command4", "d.exe"}},
                  {"a.exe", "b.exe"}, {"Command4"}},
        ChainCase{"LeadingZerosAreOtherKeys",
                  {{"Command1", "a.exe"}, {"Command02", "b.exe"}}, {"a.exe"}, {"Command02"}},
        ChainCase{"TwelveCommands",
                  {{"Command1", "c1"}, {"Command2", "c2"}, {"Command3", "c3"}, {"Command4", "c4"},
                   {"Command5", "c5"}, {"Command6", "c6"}, {"Command7", "c7"}, {"Command8", "c8"},
                   {"Command9", "c9"}, {"Command10", "c10"}, {"Command11", "c11"},
                   {"Command12", "c12"}},
                  {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12"},
                  {"Command14"}},
        ChainCase{"TextPassedAsItStands",
                  {{"Command1", "\"C:\\My Tools\\t.exe\" /x  %s %d"}},
                  {"\"C:\\My Tools\\t.exe\" /x  %s %d"}, {"Command3"}}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// A failed start neither ends the chain nor changes the exit code.
TEST_F(LauncherTest, CommandThatCannotStartIsPassedOver) {
    Profile("PostInstall", "Command1", "missing.exe");
    Profile("PostInstall", "Command2", "tool.exe");
    world().failingStarts.insert("missing.exe");
    EXPECT_EQ(Run(""), 0);
    // The list holds attempted starts, so missing.exe stands in it although it never ran.
    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd ", "missing.exe", "tool.exe"}));
    EXPECT_EQ(BoxTexts(), Lines{});
    EXPECT_EQ(CountOf(Call::WaitProcess, "install.cmd "), 1);
    // A start that failed gives no process to wait for.
    EXPECT_EQ(CountOf(Call::WaitProcess, "missing.exe"), 0);
    EXPECT_EQ(CountOf(Call::WaitProcess, "tool.exe"), 1);
}

TEST_F(LauncherTest, CommandAddedByTheOneBeforeIsSeen) {
    Profile("PostInstall", "Command1", "a.exe");
    // Command2 is written only as a.exe ends, so reading all the keys ahead of time would miss it.
    world().onProcessEnd["a.exe"] = [](World&) {
        SetIniValue(kProfileFile, "PostInstall", "Command2", "b.exe");
    };
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd ", "a.exe", "b.exe"}));
}

// 600 is well past the 511 characters allowed for the status path; commands must not share that
// limit.
TEST_F(LauncherTest, CommandOf600CharactersIsPassedWhole) {
    Profile("PostInstall", "Command1", std::string(600, 'c'));
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd ", std::string(600, 'c')}));
}

// The longest command still accepted. With its closing null it makes 32767 characters, the most
// Windows takes for a command line.
TEST_F(LauncherTest, CommandOf32766CharactersIsStarted) {
    Profile("PostInstall", "Command1", std::string(32766, 'c'));
    EXPECT_EQ(Run(""), 0);
    // Must stop the test on failure, since the next line takes the second element.
    ASSERT_EQ(StartedCommandLines().size(), 2u);
    EXPECT_EQ(StartedCommandLines()[1], std::string(32766, 'c'));
}

struct OverlongCase {
    const char* name;
    size_t length;
};

void PrintTo(const OverlongCase& c, std::ostream* os) { *os << c.name; }

class OverlongCommandTest : public LauncherTest,
                            public ::testing::WithParamInterface<OverlongCase> {};

// A command that is too long is skipped, not cut and started, because a shortened line could do
// something else. Unlike an empty value it does not end the chain, so Command2 still runs.
TEST_P(OverlongCommandTest, OverlongCommandIsPassedOver) {
    Profile("PostInstall", "Command1", std::string(GetParam().length, 'c'));
    Profile("PostInstall", "Command2", "tool.exe");
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd ", "tool.exe"}));
    EXPECT_EQ(BoxTexts(), Lines{});
}

// 32767 is one character more than the longest accepted command; 40000 is far beyond it.
INSTANTIATE_TEST_SUITE_P(Lengths, OverlongCommandTest,
                         ::testing::Values(OverlongCase{"FillsTheBuffer", 32767},
                                           OverlongCase{"Of40000", 40000}),
                         [](const ::testing::TestParamInfo<OverlongCase>& info) {
                             return std::string(info.param.name);
                         });

// --- the status record and the chain on their own ---------------------------------------

TEST_F(LauncherTest, StatusRecordIsJudgedFromTheDirectoryAndTheInstallersEndItIsHanded) {
    const char* const dir = "C:\\Program Files\\Common Files";
    const StatusFileState before = NoteStatusFileBeforeInstaller(dir);
    EXPECT_EQ(before.answered, 1);
    EXPECT_EQ(before.exists, 1);
    const ProcessEnd ended0 = {PROCESS_ENDED, 0};
    const ProcessEnd ended1603 = {PROCESS_ENDED, 1603};
    const ProcessEnd unread = {PROCESS_EXIT_CODE_UNKNOWN, 0};
    const ProcessEnd cut = {PROCESS_ENDED_BY_LIMIT, 1460};
    EXPECT_EQ(JudgeStatusRecord(dir, before, ended0).outcome, OUTCOME_SUCCESS);
    // Left as it was by an installer that failed: an earlier run's record.
    EXPECT_EQ(JudgeStatusRecord(dir, before, ended1603).outcome, OUTCOME_STALE_STATUS);
    // The exit code unread: the record counts.
    EXPECT_EQ(JudgeStatusRecord(dir, before, unread).outcome, OUTCOME_SUCCESS);
    // Ended by the limit and left as it was: the limit's cut, not a success.
    EXPECT_EQ(JudgeStatusRecord(dir, before, cut).outcome, OUTCOME_INSTALLER_CUT);
    EXPECT_EQ(JudgeStatusRecord("C:\\Elsewhere", before, ended0).outcome,
              OUTCOME_NO_STATUS_FILE);
    Status("0");
    EXPECT_EQ(JudgeStatusRecord(dir, before, ended0).outcome, OUTCOME_NO_SUCCESS_RECORDED);
    EXPECT_EQ(JudgeStatusRecord(dir, before, cut).outcome, OUTCOME_INSTALLER_CUT);
    EXPECT_EQ(world().processes.size(), 0u);
}

TEST_F(LauncherTest, RunPostInstallCommandsStartsFromTheFirstCommandItIsHanded) {
    std::strcpy(ProfilePath, "C:\\Set\\nissetup.ini");
    Profile("PostInstall", "Command1", "not-this.exe");
    Profile("PostInstall", "Command2", "b.exe");
    std::vector<char> commandText(32769, '\0');
    std::strcpy(commandText.data(), "a.exe");
    const RunLimit none = {OS_NO_HANDLE, 0};
    EndsWith("b.exe", 2);
    const ChainResult chain =
        RunPostInstallCommands(commandText.data(), (unsigned long)commandText.size(), none, 0);
    EXPECT_EQ(StartedCommandLines(), (Lines{"a.exe", "b.exe"}));
    EXPECT_EQ(chain.ran, 2ul);
    EXPECT_EQ(chain.endedNonZero, 1ul);
    EXPECT_EQ(chain.notStarted, 0ul);
    EXPECT_EQ(chain.cutAt, 0);
    EXPECT_EQ(OpenHandleLabels(), Lines{});
}

}  // namespace
