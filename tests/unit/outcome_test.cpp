// What a run tells a distribution engine: the exit code in both modes, and
// whether the status file's record belongs to this run.
#include <functional>
#include <string>
#include <vector>

#include "launcher_fixture.h"
#include "test_text.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// What the launcher starts when no PROGRAM_TO_LAUNCH is set, followed by the /s given to Run.
const char kInstaller[] = "install.cmd /s";

// --- the exit code of every way a run ends, in both modes ---------------------------------

class ExitCodeTest;

struct ExitCase {
    const char* name;
    // Gets the test itself, so that a row can use the helpers the class makes public.
    std::function<void(ExitCodeTest&)> arrange;
    int plain;        // EXIT_CODES missing
    int detailed;     // EXIT_CODES=DETAILED
    bool chainRan;    // the post-install command ran
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

// The using lines make inherited members public, because the rows' lambdas stand outside the class
// and could not call them otherwise.
class ExitCodeTest : public LauncherTest,
                     public ::testing::WithParamInterface<std::tuple<ExitCase, bool>> {
public:
    using LauncherTest::ClientVersion;
    using LauncherTest::EndsWith;
    using LauncherTest::world;
    // Used by the rows: the installer ends with code and writes value first.
    void InstallerRecords(unsigned long code, const std::string& value) {
        EndsWith(kInstaller, code);
        // Writing the record counts as a change during this run even when the value equals the
        // earlier one, so a row using this helper tests a fresh record.
        InstallerWritesStatus(kInstaller, value);
    }
    // The start fails and leaves this error behind. With 0 it is a start that fails without saying
    // why.
    void InstallerFailsToStart(unsigned long error) {
        world().failingStarts.insert(kInstaller);
        world().startErrors[kInstaller] = error;
    }
};

// The plain code tells success from failure and nothing more; the detailed one passes on the
// reason. The post-install command serves as a second witness: it may run only where the run
// counts as a success.
TEST_P(ExitCodeTest, EachEndHasItsCodeInBothModes) {
    const ExitCase& c = std::get<0>(GetParam());
    const bool detailed = std::get<1>(GetParam());
    if (detailed) Profile("GENERAL", "EXIT_CODES", "DETAILED");
    Profile("PostInstall", "Command1", "after.exe");
    // The status file holds an earlier run's success unless the row says otherwise.
    c.arrange(*this);

    EXPECT_EQ(Run("/s"), detailed ? c.detailed : c.plain);

    EXPECT_EQ(StartOf("after.exe") != nullptr, c.chainRan);
}

// 24 ends in two modes make 48 tests. In the plain column success is 0 and the rest is 1. In
// InstallerLineTooLong the 32764 letters and " /s" make 32767 characters, which leaves no room for
// the closing zero within the 32767 that CreateProcess accepts, hence 206.
INSTANTIATE_TEST_SUITE_P(
    Ends, ExitCodeTest,
    ::testing::Combine(
        ::testing::Values(
            ExitCase{"Success", [](ExitCodeTest& t) {
                         t.InstallerRecords(0, "1");
                     }, 0, 0, true},
            ExitCase{"SuccessRestartRequired", [](ExitCodeTest& t) {
                         // A restart still needed is passed on in detailed mode, since the engine
                         // has to plan it; plain mode has no way to say so and gives 0.
                         t.InstallerRecords(3010, "1");
                     }, 0, 3010, true},
            ExitCase{"SuccessRestartStarted", [](ExitCodeTest& t) {
                         t.InstallerRecords(1641, "1");
                     }, 0, 1641, true},
            ExitCase{"Success1707", [](ExitCodeTest& t) {
                         // Also a success code of Windows Installer, but it tells the engine
                         // nothing more than 0 does, so it becomes 0 where 3010 and 1641 are kept.
                         t.InstallerRecords(1707, "1");
                     }, 0, 0, true},
            // A fresh record of success counts, whatever the installer's code.
            ExitCase{"FreshSuccessWithAFailingCode", [](ExitCodeTest& t) {
                         // The counterpart of Failure1603: the installer's code is the same, and
                         // the recorded 1 in place of 0 turns the result round.
                         t.InstallerRecords(1603, "1");
                     }, 0, 0, true},
            ExitCase{"Failure1603", [](ExitCodeTest& t) {
                         t.InstallerRecords(1603, "0");
                     }, 1, 1603, false},
            ExitCase{"AnotherInstallationRunning1618", [](ExitCodeTest& t) {
                         t.InstallerRecords(1618, "0");
                     }, 1, 1618, false},
            ExitCase{"UserCancelled1602", [](ExitCodeTest& t) {
                         t.InstallerRecords(1602, "0");
                     }, 1, 1602, false},
            // No success recorded: a code an engine would count as done becomes 1603.
            ExitCase{"NoSuccessAndCode0", [](ExitCodeTest& t) {
                         // Passing on the installer's 0 would report a success that nobody
                         // recorded.
                         t.InstallerRecords(0, "0");
                     }, 1, 1603, false},
            ExitCase{"NoSuccessAndCode1707", [](ExitCodeTest& t) {
                         t.InstallerRecords(1707, "0");
                     }, 1, 1603, false},
            ExitCase{"NoSuccessAndCode3010", [](ExitCodeTest& t) {
                         t.InstallerRecords(3010, "0");
                     }, 1, 1603, false},
            ExitCase{"NoSuccessAndCode1641", [](ExitCodeTest& t) {
                         t.InstallerRecords(1641, "0");
                     }, 1, 1603, false},
            ExitCase{"NoStatusFileAndCode0", [](ExitCodeTest& t) {
                         // With the file gone there is no value to read, which is judged like a
                         // value other than 1.
                         t.world().ini.erase(kStatusFile);
                     }, 1, 1603, false},
            // The earlier run's success and an installer that failed: no success.
            ExitCase{"StaleSuccessAndCode1603", [](ExitCodeTest& t) {
                         // Sets the exit code without touching the status file, so the 1 found
                         // there dates from before this run.
                         t.EndsWith(kInstaller, 1603);
                     }, 1, 1603, false},
            ExitCase{"InstallerMissing", [](ExitCodeTest& t) {
                         // The start error becomes the detailed exit code as it is, here 2 for a
                         // file not found.
                         t.InstallerFailsToStart(2);
                     }, 1, 2, false},
            ExitCase{"InstallerFolderMissing", [](ExitCodeTest& t) {
                         t.InstallerFailsToStart(3);
                     }, 1, 3, false},
            ExitCase{"InstallerNotAProgram", [](ExitCodeTest& t) {
                         t.InstallerFailsToStart(193);
                     }, 1, 193, false},
            ExitCase{"InstallerNeedsElevation", [](ExitCodeTest& t) {
                         t.InstallerFailsToStart(740);
                     }, 1, 740, false},
            ExitCase{"StartFailsWithoutAnError", [](ExitCodeTest& t) {
                         // An error of 0 cannot be passed on, because the engine would take it for
                         // success; 1603 replaces it.
                         t.InstallerFailsToStart(0);
                     }, 1, 1603, false},
            ExitCase{"InstallerLineTooLong", [](ExitCodeTest& t) {
                         (void)t;
                         // With " /s" the line is longer than Windows takes.
                         SetIniValue(kProfileFile, "GENERAL", "PROGRAM_TO_LAUNCH", std::string(32764, 'p'));
                     }, 1, 206, false},
            ExitCase{"Recursion", [](ExitCodeTest& t) {
                         // The program to launch is the launcher's own name, which would start
                         // itself without end. It is reported as a bad configuration, 1610.
                         SetIniValue(kProfileFile, "GENERAL", "PROGRAM_TO_LAUNCH", "setup.exe");
                         (void)t;
                     }, 1, 1610, false},
            ExitCase{"ClientMissing", [](ExitCodeTest&) { RemoveRegistryKey("SOFTWARE\\Novell"); },
                     1, 15613, false},
            ExitCase{"ClientTooOldOnlyWarns", [](ExitCodeTest& t) { t.ClientVersion(4, 79); }, 0, 0,
                     true},
            ExitCase{"TooFewColours", [](ExitCodeTest& t) { t.world().displayBits = 4ul; }, 1, 7025,
                     false}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<ExitCase, bool>>& info) {
        // Joins the row and the mode, as in Success_Detailed, which keeps both tests of a row
        // apart.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_Detailed" : "_Plain");
    });

// The template's stops carry the name on the command line, so they run apart.
struct TemplateCase {
    const char* name;
    unsigned long attributes;   // of C:\T.INI; 0 for no file
    // False makes a file that exists but refuses to be opened, which must give 5 and not the 2 of
    // a missing file.
    bool canOpen;
    const char* argument;
    int detailed;
};

void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }

class TemplateExitTest : public LauncherTest, public ::testing::WithParamInterface<TemplateCase> {};

// One row covers both modes, so it runs the launcher twice and needs the same files in place
// before each run.
TEST_P(TemplateExitTest, TemplateStopsSayWhy) {
    const TemplateCase& c = GetParam();
    if (c.attributes != 0) AddFile("C:\\T.INI", c.attributes, c.canOpen);
    // The Missing row needs this folder: with it the error is 2, file not found, and without it
    // the error would be 3, path not found, as in FolderMissing.
    AddFolder("C:\\Templates");

    EXPECT_EQ(Run(c.argument), 1) << "plain";
    // Gives the second run a fresh start, which is why the file and the folder have to be added
    // again after it.
    SetUp();
    if (c.attributes != 0) AddFile("C:\\T.INI", c.attributes, c.canOpen);
    AddFolder("C:\\Templates");
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    EXPECT_EQ(Run(c.argument), c.detailed) << "detailed";
    EXPECT_EQ(StartedCommandLines(), Lines{});
}

// The attributes 0x21 are the 0x20 of an ordinary file plus 0x01 for read-only, and 6009 is the
// Windows code for a read-only file.
INSTANTIATE_TEST_SUITE_P(
    Template, TemplateExitTest,
    ::testing::Values(TemplateCase{"ReadOnly", 0x21, true, "TEMPLATE=c:\\t.ini", 6009},
                      TemplateCase{"Missing", 0, true, "TEMPLATE=c:\\Templates\\t.ini", 2},
                      TemplateCase{"FolderMissing", 0, true, "TEMPLATE=c:\\none\\t.ini", 3},
                      TemplateCase{"NoAccess", 0x20, false, "TEMPLATE=c:\\t.ini", 5}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.name); });

// --- the value of EXIT_CODES ---------------------------------------------------------------

struct ModeCase {
    const char* name;
    const char* value;   // nullptr: no key
    int exitCode;        // for an installer that ends with 1618 and records nothing
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ExitCodesValueTest : public LauncherTest, public ::testing::WithParamInterface<ModeCase> {};

// The installer's 1618 comes back unchanged in detailed mode and as 1 in plain mode, so the exit
// code alone shows how the value was understood.
TEST_P(ExitCodesValueTest, OnlyDetailedInAnyLetterCaseAsksForWindowsCodes) {
    const ModeCase& c = GetParam();
    // A null pointer leaves the key out, while an empty string writes the key without a value; the
    // two are separate rows.
    if (c.value) Profile("GENERAL", "EXIT_CODES", c.value);
    EndsWith(kInstaller, 1618);
    InstallerWritesStatus(kInstaller, "0");

    EXPECT_EQ(Run("/s"), c.exitCode);
}

// DETAILEDX and DETAIL are there to catch a comparison that stops at the shorter text. A value
// that is not recognised falls back to plain mode without an error.
INSTANTIATE_TEST_SUITE_P(
    Values, ExitCodesValueTest,
    ::testing::Values(ModeCase{"Missing", nullptr, 1}, ModeCase{"Empty", "", 1},
                      ModeCase{"Detailed", "DETAILED", 1618}, ModeCase{"Lower", "detailed", 1618},
                      ModeCase{"Mixed", "DeTaiLed", 1618}, ModeCase{"Longer", "DETAILEDX", 1},
                      ModeCase{"Shorter", "DETAIL", 1}, ModeCase{"Yes", "yes", 1},
                      ModeCase{"One", "1", 1}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// --- whether the status file's record is this run's ---------------------------------------

enum class StatusState {
    Absent,            // no status file before or after
    Unchanged,         // an earlier run's InstallStatus=1, left as it was
    SizeChanged,       // InstallStatus=1, written with another size
    CreationChanged,   // made anew: another creation time
    WriteChanged,      // rewritten: another last-write time
};

struct StatusCase {
    const char* name;
    StatusState state;
    unsigned long installerCode;
    bool success;
    const char* decision;   // the log's line after the status file's
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

using testtext::Upper;

class StatusRecordTest : public LauncherTest, public ::testing::WithParamInterface<StatusCase> {};

const char kSucceeded[] = "success: InstallStatus begins with 1";
const char kSucceededUnwritten[] =
    "success: InstallStatus begins with 1, though the file was not written during this run";
// No success recorded: the status file's line has the value, the last line
// the outcome.
const char kNotOne[] = "exit code 1: installer recorded no success";
const char kNoFile[] = "exit code 1: installer recorded no success: its status file was not found";

// The exit code is part of the line, so it is built for each row: Stale(1603) gives "no success:
// the installer ended with exit code 1603 and did not write the status file" and so on.
std::string Stale(unsigned long code) {
    return "no success: the installer ended with exit code " + std::to_string(code) +
           " and did not write the status file during this run, so its InstallStatus=\"1\" is an "
           "earlier run's";
}

// Five states of the file with six exit codes make 30 tests. A record of 1 that changed during the
// run counts with each code. One left as it was counts with 0, 1707, 3010 and 1641 but not with
// 1603 or 1618, where it would hide a failure behind an earlier success.
TEST_P(StatusRecordTest, ARecordCountsUnlessAFailingInstallerLeftItAsItWas) {
    const StatusCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", "C:\\Set\\setup.log");
    world().writableFolders = {"C:\\SET"};
    Profile("PostInstall", "Command1", "after.exe");
    EndsWith(kInstaller, c.installerCode);
    if (c.state == StatusState::Absent) world().ini.erase(kStatusFile);
    // Runs when the installer ends, so the change falls between the launcher's two looks at the
    // file. The state is copied into the lambda.
    world().onProcessEnd[kInstaller] = [state = c.state](World& w) {
        OsFileStamp stamp = StampOf(kStatusFile);
        switch (state) {
        // Each case changes a single field and leaves the other two, which shows that any one of
        // size, creation time and last-write time is enough to make the record this run's.
        case StatusState::SizeChanged: stamp.size += 2; break;
        case StatusState::CreationChanged: stamp.creationTime += 1; break;
        case StatusState::WriteChanged: stamp.lastWriteTime += 1; break;
        // Absent and Unchanged leave the stamp alone, so the second look finds what the first one
        // found.
        default: return;
        }
        // The stamps are kept under the path in capitals; another spelling would add an entry the
        // launcher's look does not find.
        w.stamps[Upper(kStatusFile)] = stamp;
    };

    EXPECT_EQ(Run("/s"), c.success ? 0 : 1);

    EXPECT_EQ(StartOf("after.exe") != nullptr, c.success);
    const std::string log = FileBytesOf("C:\\Set\\setup.log");
    const std::string decision = c.decision[0] == '@' ? Stale(c.installerCode) : c.decision;
    // The "] " before and the line end after pin the search to a whole message. Without the line
    // end, kSucceeded would also match the longer line about a file that was not written.
    EXPECT_NE(log.find("] " + decision + "\r\n"), std::string::npos) << log;
}

// "@": the stale-record line for the installer's code.
INSTANTIATE_TEST_SUITE_P(
    Records, StatusRecordTest,
    ::testing::Values(
        StatusCase{"Absent0", StatusState::Absent, 0, false, kNoFile},
        StatusCase{"Absent1707", StatusState::Absent, 1707, false, kNoFile},
        StatusCase{"Absent3010", StatusState::Absent, 3010, false, kNoFile},
        StatusCase{"Absent1641", StatusState::Absent, 1641, false, kNoFile},
        StatusCase{"Absent1603", StatusState::Absent, 1603, false, kNoFile},
        StatusCase{"Absent1618", StatusState::Absent, 1618, false, kNoFile},
        // An installer that had nothing to do may leave the record as it was.
        StatusCase{"Unchanged0", StatusState::Unchanged, 0, true, kSucceededUnwritten},
        StatusCase{"Unchanged1707", StatusState::Unchanged, 1707, true, kSucceededUnwritten},
        StatusCase{"Unchanged3010", StatusState::Unchanged, 3010, true, kSucceededUnwritten},
        StatusCase{"Unchanged1641", StatusState::Unchanged, 1641, true, kSucceededUnwritten},
        StatusCase{"Unchanged1603", StatusState::Unchanged, 1603, false, "@"},
        StatusCase{"Unchanged1618", StatusState::Unchanged, 1618, false, "@"},
        StatusCase{"Size0", StatusState::SizeChanged, 0, true, kSucceeded},
        StatusCase{"Size1707", StatusState::SizeChanged, 1707, true, kSucceeded},
        StatusCase{"Size3010", StatusState::SizeChanged, 3010, true, kSucceeded},
        StatusCase{"Size1641", StatusState::SizeChanged, 1641, true, kSucceeded},
        StatusCase{"Size1603", StatusState::SizeChanged, 1603, true, kSucceeded},
        StatusCase{"Size1618", StatusState::SizeChanged, 1618, true, kSucceeded},
        StatusCase{"Creation0", StatusState::CreationChanged, 0, true, kSucceeded},
        StatusCase{"Creation1707", StatusState::CreationChanged, 1707, true, kSucceeded},
        StatusCase{"Creation3010", StatusState::CreationChanged, 3010, true, kSucceeded},
        StatusCase{"Creation1641", StatusState::CreationChanged, 1641, true, kSucceeded},
        StatusCase{"Creation1603", StatusState::CreationChanged, 1603, true, kSucceeded},
        StatusCase{"Creation1618", StatusState::CreationChanged, 1618, true, kSucceeded},
        StatusCase{"Write0", StatusState::WriteChanged, 0, true, kSucceeded},
        StatusCase{"Write1707", StatusState::WriteChanged, 1707, true, kSucceeded},
        StatusCase{"Write3010", StatusState::WriteChanged, 3010, true, kSucceeded},
        StatusCase{"Write1641", StatusState::WriteChanged, 1641, true, kSucceeded},
        StatusCase{"Write1603", StatusState::WriteChanged, 1603, true, kSucceeded},
        StatusCase{"Write1618", StatusState::WriteChanged, 1618, true, kSucceeded}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// The comparison of the two looks is sound only if nothing else can write the file in between. The
// first has to come directly before the start, the second after the wait for the installer, and
// the value is read after both.
TEST_F(LauncherTest, StatusFileIsLookedAtRightBeforeTheInstallerAndRightAfterIt) {
    Run("/s");
    const int before = IndexOf(Call::FileStamp, kStatusFile);
    const int start = IndexOf(Call::CreateProcess, kInstaller);
    // Searching from the place after the first look finds the second one and not the first again.
    const int after = IndexOf(Call::FileStamp, kStatusFile, before + 1);
    const int read = IndexOf(Call::ReadProfile, "Tessarin/InstallStatus");
    EXPECT_GE(before, 0);
    EXPECT_EQ(before + 1, start) << "nothing between the look and the start";
    EXPECT_GT(after, IndexOf(Call::WaitProcess, kInstaller));
    EXPECT_LT(after, read);
    EXPECT_EQ(CountOf(Call::FileStamp), 2);
    EXPECT_EQ(world().deletes, Lines{}) << "the status file is never deleted";
}

TEST_F(LauncherTest, AfterARestartStartedByTheInstallerTheChainStillRunsAndTheLogSaysSo) {
    Profile("GENERAL", "LOG_FILE", "C:\\Set\\setup.log");
    Profile("GENERAL", "EXIT_CODES", "Detailed");
    world().writableFolders = {"C:\\SET"};
    Profile("PostInstall", "Command1", "after.exe");
    EndsWith(kInstaller, 1641);
    InstallerWritesStatus(kInstaller, "1");

    EXPECT_EQ(Run("/s"), 1641);

    // The order counts as well as the names: the installer comes first and the post-install
    // command after it, even though a restart is already on its way.
    EXPECT_EQ(StartedCommandLines(), (Lines{kInstaller, "after.exe"}));
    const std::string log = FileBytesOf("C:\\Set\\setup.log");
    EXPECT_NE(log.find("] the installer ended with exit code 1641: a restart is already under way; "
                       "the post-install commands run all the same\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] exit code 1641: success, restart already started by the installer\r\n"),
              std::string::npos)
        << log;
}

// The two ways a post-install command can go wrong, a failing exit code and a program that does
// not start, are both set up. The 1603 of the first must not displace the installer's 3010, or the
// engine would repeat an installation that succeeded.
TEST_F(LauncherTest, PostInstallCommandsNeverChangeTheExitCode) {
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    Profile("PostInstall", "Command1", "fails.exe");
    Profile("PostInstall", "Command2", "missing.exe");
    EndsWith("fails.exe", 1603);
    world().failingStarts.insert("missing.exe");
    InstallerWritesStatus(kInstaller, "1");
    EndsWith(kInstaller, 3010);

    EXPECT_EQ(Run("/s"), 3010);
}

}  // namespace
