// What a distribution engine learns of a run on a real system: the exit
// code in both modes, a status file that an earlier run left, unattended
// runs on a visible desktop, and the log's folders.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>

#include "harness.h"
#include "test_text.h"

using e2e::Finished;
using e2e::LanguageSection;
using e2e::Record;
using e2e::ServiceRun;

namespace {

// WriteRunProfile puts this title into the profile, and the unattended test expects it back as the
// caption of the passed-over box, so both sides must use the same constant.
const char kTitle[] = "Outcome Setup";

class OutcomeTest : public e2e::LauncherTest {
protected:
    // cmd1.exe is the post-install command whose start ChainRan looks for; installer.exe is the
    // program the profiles launch unless a case names another.
    void SetUp() override {
        if (!SetUpWithStandIns({"installer.exe", "cmd1.exe"})) return;
    }

    // When the earlier run wrote it, as the log gives local times.
    static std::string EarlierWriteInLocalTime() {
        // The fixed UTC stamp goes through the machine's time zone before it is formatted. On a
        // machine two hours ahead of UTC, 14:13:20 becomes "2025-08-18 16:13:20". Spelling the
        // text out in the test would tie it to one time zone.
        FILETIME local;
        SYSTEMTIME parts;
        FileTimeToLocalFileTime(&EarlierWrite(), &local);
        FileTimeToSystemTime(&local, &parts);
        // The formatted text takes 19 characters and its terminator, so 32 bytes leave room.
        char text[32];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", parts.wYear, parts.wMonth,
                      parts.wDay, parts.wHour, parts.wMinute, parts.wSecond);
        return text;
    }
    static const FILETIME& EarlierWrite() {
        static FILETIME stamp = [] {
            // The third field of SYSTEMTIME is the day of the week, not the day: this is Monday,
            // 18 August 2025, 14:13:20.000 UTC. SystemTimeToFileTime ignores the weekday.
            SYSTEMTIME earlier = {2025, 8, 1, 18, 14, 13, 20, 0};
            FILETIME made;
            SystemTimeToFileTime(&earlier, &made);
            return made;
        }();
        // The stamp is made once, on the first call, and lives until the program ends, so callers
        // may take its address for the Windows calls.
        return stamp;
    }
    // An earlier run's record of success, with that run's times.
    void EarlierRunRecordedSuccess() {
        // The contents must be written before the times are set, because writing would move the
        // last-write time to now and the record would no longer look older than the run.
        e2e::WriteBytes(StatusFile(), "[Tessarin]\r\nInstallStatus=1\r\n");
        // Setting file times needs just the right to write attributes. OPEN_EXISTING makes a
        // missing file fail here instead of creating an empty one.
        HANDLE file = CreateFileA(StatusFile().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        // Creation and last-write time are both set to the earlier stamp; the null pointer leaves
        // the last-access time alone.
        SetFileTime(file, &EarlierWrite(), nullptr, &EarlierWrite());
        CloseHandle(file);
    }
    bool ChainRan() const { return !StartsOf("cmd1").empty(); }
};

// ----- every way a run ends, with EXIT_CODES=DETAILED ---------------------------------

struct DetailedCase {
    // This also becomes the last part of the test's name, so it must be unique in the table and
    // hold only letters, digits and underscores, as googletest requires.
    const char* label;
    // A plain function pointer, so the table's lambdas cannot capture anything; what they need
    // comes in through the fixture, which the test passes for both parameters.
    void (*arrange)(OutcomeTest&, e2e::LauncherTest& base);
    std::string arguments;   // %R: the scratch root
    unsigned long exitCode;
    bool chainRan;
    // The test adds the prefix itself, so a row holds just the reason. The RestartRequired row,
    // for example, expects the whole line "exit code 3010: success, restart required".
    std::string reason;      // the log's last line, after "exit code N: "; %E1603: that error's text
};

// googletest finds this by argument type and prints the label for a failing parameter; otherwise
// it would dump the struct's bytes.
void PrintTo(const DetailedCase& c, std::ostream* out) { *out << c.label; }

// The arrange lambdas and EndsWith are not members of the fixture, so the helpers they call are
// made public here. That is also why the lambdas cast OutcomeTest back to this class; the cast
// holds because the one test that calls them passes a DetailedExitCodeTest.
class DetailedExitCodeTest : public OutcomeTest, public ::testing::WithParamInterface<DetailedCase> {
public:
    using OutcomeTest::ArrangeClient;
    using OutcomeTest::Behave;
    using OutcomeTest::InSet;
    using OutcomeTest::InstallerRecordsStatus;
    using OutcomeTest::Root;
    using OutcomeTest::WriteRunProfile;
};

using testtext::ReplaceAll;

TEST_P(DetailedExitCodeTest, EngineGetsAWindowsCodeForEachEnd) {
    const DetailedCase& c = GetParam();
    // Version 4.91 lies above the recommended 4.80, so no version warning mixes with the ending
    // under test.
    ArrangeClient(4, 91);
    WriteRunProfile({"EXIT_CODES=Detailed"}, kTitle);
    // The case's own arrangement comes last so that it can undo or replace the defaults above:
    // ClientMissing deletes the client's registry keys, and InstallerMissing writes the profile
    // again with another program.
    c.arrange(*this, *this);

    WatchedRun run = Launch(ReplaceAll(c.arguments, "%R", Root()));

    ASSERT_TRUE(Finished(run));
    // Cases that stop with an error may show their box, and successful ones need none, so the
    // check sets an upper limit rather than an exact count.
    EXPECT_LE(run.boxes.size(), 1u) << "one box at most, the stop's";
    EXPECT_EQ(c.exitCode, run.exitCode);
    EXPECT_EQ(c.chainRan, ChainRan());
    const std::vector<std::string> texts = RunLogTexts();
    ASSERT_FALSE(texts.empty());
    // The system's wording for error 1603 is fetched at run time, so the table does not depend on
    // how Windows or Wine phrases it. Rows without the placeholder are compared as they stand.
    const std::string reason = c.reason.find("%E1603") == std::string::npos
                                   ? c.reason
                                   : ReplaceAll(c.reason, "%E1603", e2e::WindowsErrorText(1603));
    EXPECT_EQ("exit code " + std::to_string(c.exitCode) + ": " + reason, texts.back());
}

void EndsWith(DetailedExitCodeTest& t, const char* code, const char* status) {
    t.Behave("installer", "ExitCode", code);
    if (status) t.InstallerRecordsStatus("installer", status);
}

// The rows fall into three groups. With a recorded success, the restart codes 3010 and 1641 pass
// through and the post-install command runs. With no success recorded, 1618 and 1603 pass through,
// while an installer's 0 is turned into 1603 so that the engine does not see a success. The rest
// end before an installer has run, and there the code names the cause, such as 2 for a missing
// template and 3 for a missing folder on its path.
INSTANTIATE_TEST_SUITE_P(
    Outcome, DetailedExitCodeTest,
    ::testing::Values(
        DetailedCase{"RestartRequired",
                     [](OutcomeTest& t, e2e::LauncherTest&) {
                         EndsWith(static_cast<DetailedExitCodeTest&>(t), "3010", "1");
                     },
                     "/s", 3010, true, "success, restart required"},
        DetailedCase{"RestartStarted",
                     [](OutcomeTest& t, e2e::LauncherTest&) {
                         EndsWith(static_cast<DetailedExitCodeTest&>(t), "1641", "1");
                     },
                     "/s", 1641, true, "success, restart already started by the installer"},
        DetailedCase{"AnotherInstallationRunning",
                     [](OutcomeTest& t, e2e::LauncherTest&) {
                         EndsWith(static_cast<DetailedExitCodeTest&>(t), "1618", nullptr);
                     },
                     "/s", 1618, false,
                     "installer recorded no success: its status file was not found; the "
                     "installer ended with 1618: another installation was in progress; the "
                     "engine may retry"},
        DetailedCase{"Failure",
                     [](OutcomeTest& t, e2e::LauncherTest&) {
                         EndsWith(static_cast<DetailedExitCodeTest&>(t), "1603", "0");
                     },
                     "/s", 1603, false,
                     "installer recorded no success; it is the installer's own exit code (%E1603)"},
        DetailedCase{"ZeroWithoutARecord",
                     [](OutcomeTest& t, e2e::LauncherTest&) {
                         // The installer claims success by its exit code but leaves no record. The
                         // record decides, so the run is a failure and the engine must not be
                         // given 0.
                         EndsWith(static_cast<DetailedExitCodeTest&>(t), "0", nullptr);
                     },
                     "/s", 1603, false,
                     "installer recorded no success: its status file was not found"},
        DetailedCase{"TemplateReadOnly",
                     [](OutcomeTest& t, e2e::LauncherTest&) {
                         auto& d = static_cast<DetailedExitCodeTest&>(t);
                         // The file has to be written before it is made read-only, as the
                         // attribute would make the write fail.
                         e2e::WriteBytes(d.Root() + "\\t.ini", "[Silent]\r\n");
                         SetFileAttributesA((d.Root() + "\\t.ini").c_str(), FILE_ATTRIBUTE_READONLY);
                     },
                     "TEMPLATE=%R\\t.ini", 6009, false, "template is read-only"},
        DetailedCase{"TemplateMissing", [](OutcomeTest&, e2e::LauncherTest&) {},
                     "TEMPLATE=%R\\none.ini", 2, false, "template cannot be opened"},
        DetailedCase{"TemplateFolderMissing", [](OutcomeTest&, e2e::LauncherTest&) {},
                     "TEMPLATE=%R\\none\\t.ini", 3, false, "template cannot be opened"},
        DetailedCase{"ClientMissing",
                     [](OutcomeTest&, e2e::LauncherTest&) {
                         // This runs after ArrangeClient, so the launcher finds no client at all,
                         // whatever version was arranged before.
                         e2e::DeleteRegTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Novell");
                     },
                     "/s", 15613, false, "network client not installed"},
        DetailedCase{"Recursion", [](OutcomeTest&, e2e::LauncherTest&) {}, "LOG=installer.exe.txt",
                     1610, false, "the recursion guard refused the installer"},
        DetailedCase{"InstallerMissing",
                     [](OutcomeTest& t, e2e::LauncherTest&) {
                         // The profile is written again with the third argument naming a program
                         // that does not exist. EXIT_CODES has to be repeated because this profile
                         // takes the place of the test's own.
                         static_cast<DetailedExitCodeTest&>(t).WriteRunProfile(
                             {"EXIT_CODES=DETAILED"}, kTitle, "missing.exe");
                     },
                     "/s", 2, false, "installer could not be started"},
        DetailedCase{"InstallerNotAProgram",
                     [](OutcomeTest& t, e2e::LauncherTest&) {
                         auto& d = static_cast<DetailedExitCodeTest&>(t);
                         // The file exists but has no executable format, so starting it fails with
                         // Windows error 193 rather than the 2 of a missing file.
                         e2e::WriteBytes(d.InSet("notaprogram.exe"), "this is text, not a program");
                         d.WriteRunProfile({"EXIT_CODES=DETAILED"}, kTitle, "notaprogram.exe");
                     },
                     "/s", 193, false, "installer could not be started"}),
    [](const ::testing::TestParamInfo<DetailedCase>& info) { return std::string(info.param.label); });

// The control for the detailed table: the same kinds of ending are reduced to 0 for success and 1
// for failure when the profile has no EXIT_CODES. The installer's 3010 becomes 0 and its 1618
// becomes 1.
TEST_F(OutcomeTest, WithoutTheKeyTheSameEndsAreZeroAndOne) {
    ArrangeClient(4, 91);
    WriteRunProfile({}, kTitle);
    Behave("installer", "ExitCode", "3010");
    InstallerRecordsStatus("installer", "1");

    WatchedRun success = Launch("/s");
    Behave("installer", "ExitCode", "1618");
    InstallerRecordsStatus("installer", "0");
    WatchedRun failure = Launch("/s");

    ASSERT_TRUE(Finished(success));
    ASSERT_TRUE(Finished(failure));
    EXPECT_EQ(0u, success.exitCode);
    EXPECT_EQ(1u, failure.exitCode);
}

// ----- a status file that an earlier run left ------------------------------------------------

TEST_F(OutcomeTest, FailingInstallerAndAnEarlierRunsRecordIsNoSuccess) {
    ArrangeClient(4, 91);
    WriteRunProfile({}, kTitle);
    // The client, the profile and the old record must all be in place before the launch; the old
    // record is the one thing here that could pass for a success.
    EarlierRunRecordedSuccess();
    Behave("installer", "ExitCode", "1603");   // and it writes nothing

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_FALSE(ChainRan()) << "no post-install command may run";
    const std::vector<std::string> texts = RunLogTexts();
    // This must be an assertion that ends the test: the comparison below steps four back from the
    // end, which would be out of range for a shorter log.
    ASSERT_GE(texts.size(), 4u);
    // The last four lines are compared as one list, so their order counts too: the installer's
    // end, the state of the status file, the conclusion drawn from it and the final exit code. The
    // run's length is expected as "<t>", since it differs from run to run.
    EXPECT_EQ((std::vector<std::string>{
                  "installer ended after <t> s with exit code 1603",
                  "status file " + StatusFile() +
                      ": InstallStatus=\"1\", last written " + EarlierWriteInLocalTime() +
                      ", before this run started",
                  "no success: the installer ended with exit code 1603 and did not write the status "
                  "file during this run, so its InstallStatus=\"1\" is an earlier run's",
                  "exit code 1: installer failed; the success in its status file is an earlier "
                  "run's"}),
              std::vector<std::string>(texts.end() - 4, texts.end()));
    // Comparing the exact bytes shows that the launcher neither deleted the old record nor wrote
    // to it, even though it refused to count it.
    EXPECT_EQ("[Tessarin]\r\nInstallStatus=1\r\n", e2e::ReadBytes(StatusFile()))
        << "the status file is never changed";
}

// The same arrangement as the test before, but started by a service instead of from the desktop.
// The exit code, the skipped post-install command and the last log line have to come out the same.
TEST_F(OutcomeTest, FailingInstallerAndAnEarlierRunsRecordStartedByAService) {
    ArrangeClient(4, 91);
    WriteRunProfile({}, kTitle);
    EarlierRunRecordedSuccess();
    Behave("installer", "ExitCode", "1603");

    ServiceRun run = LaunchAsService("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_FALSE(ChainRan());
    const std::vector<std::string> texts = RunLogTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ("exit code 1: installer failed; the success in its status file is an earlier run's",
              texts.back());
}

TEST_F(OutcomeTest, FreshRecordWithAFailingExitCodeIsSuccess) {
    ArrangeClient(4, 91);
    WriteRunProfile({}, kTitle);
    EarlierRunRecordedSuccess();
    Behave("installer", "ExitCode", "1603");
    // A record written during the run outweighs the installer's failing exit code 1603, so the
    // launcher returns 0 and goes on to the post-install command.
    InstallerRecordsStatus("installer", "10");   // a value of its own: the file is rewritten

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(ChainRan());
    const std::vector<std::string> texts = RunLogTexts();
    // The line is searched for anywhere in the log, because its distance from the end is not what
    // this test is about.
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "status file " + StatusFile() + ": InstallStatus=\"10\", written during this run"),
              texts.end());
}

// ----- UNATTENDED on a visible desktop -------------------------------------------------------

TEST_F(OutcomeTest, UnattendedOnAVisibleDesktopCreatesNoDialog) {
    ArrangeClient(4, 79);   // a warning that lets the run go on
    WriteRunProfile({"UNATTENDED=Yes"}, kTitle);
    InstallerRecordsStatus("installer", "1");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    // An empty list means that not even a box that closed at once was seen. The run still has to
    // reach the installer and the post-install command, so the warning was answered and not taken
    // as a stop.
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes) << "no dialog may be created";
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(ChainRan());
    const std::vector<std::string> texts = RunLogTexts();
    // The last line shows how the log writes a box's text: its line breaks appear as the two
    // characters \n, which is why the backslashes are doubled here, while the box itself holds
    // real line breaks.
    for (const std::string& line :
         {std::string("UNATTENDED=\"Yes\": on"),
          std::string("message boxes: passed over, UNATTENDED is set"),
          std::string("message box NOVELL_VERSION_INVALID passed over (UNATTENDED is set): caption \"") +
              kTitle + "\", text \"Novell Client version 4.80 or higher is recommended to install "
                       "this product.\\n\\n\""})
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
}

TEST_F(OutcomeTest, UnattendedStopShowsNoBoxAndEndsTheRun) {
    // With no client arranged, the launcher stops before the installer. The value 1 is accepted
    // like the Yes of the test above, and without EXIT_CODES the stop ends with 1 rather than the
    // 15613 of the detailed table.
    WriteRunProfile({"UNATTENDED=1"}, kTitle);   // and no client at all

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_TRUE(StartsOf("installer").empty());
}

// ----- the log's folders ---------------------------------------------------------------------

// The access list of a folder as SDDL, or "" when it cannot be read.
std::string AccessListOf(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // This points into the descriptor's memory, so the descriptor is what gets freed and the list
    // must not be freed on its own.
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return "";
    char* text = nullptr;
    std::string sddl;
    // A failed conversion leaves the result empty, just like a failed read. On success Windows
    // allocates the text, which is copied into the string and then released with LocalFree.
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                             DACL_SECURITY_INFORMATION, &text, nullptr)) {
        sddl = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}

TEST_F(OutcomeTest, MissingLogFoldersAreMadeForSystemAndAdministrators) {
    ArrangeClient(4, 91);
    // None of the three folders under the scratch root exists yet, so the launcher has to make
    // every level before it can open the log.
    const std::string log = Root() + "\\ProgramData\\Vendor\\Logs\\setup.log";
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe", "LOG_FILE=" + log});
    InstallerRecordsStatus("installer", "1");
    // This folder is the control: its access list shows what a folder gets when nobody restricts
    // it.
    e2e::MakeDirectories(Root() + "\\Plain");   // made as any program makes a folder

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    const std::vector<std::string> texts = e2e::Texts(e2e::ParseLog(e2e::ReadBytes(log)));
    ASSERT_GE(texts.size(), 2u) << "no log at " << log;
    // The message belongs on the second line and names the topmost folder that was made; the ones
    // below it are covered by "with the folders below it".
    EXPECT_EQ("log folder made: " + Root() + "\\ProgramData, with the folders below it, for SYSTEM, "
              "Administrators and its owner (the account that made it) only",
              texts[1]);
    // Wine keeps no access list of its own: it maps one onto the Unix mode
    // bits, which still shows whether everybody may read.
    const std::string plain = AccessListOf(Root() + "\\Plain");
    // Each level is checked by itself, since a restricted Logs folder under an open ProgramData
    // would still let others change the path above it.
    for (const char* folder : {"\\ProgramData", "\\ProgramData\\Vendor", "\\ProgramData\\Vendor\\Logs"}) {
        const std::string made = AccessListOf(Root() + folder);
        // In SDDL an entry ends with its account, as in "(A;;FA;;;SY)". SY is the system account,
        // WD is everyone and BA is the administrators group, so searching for the ending finds an
        // entry whatever its rights are.
        EXPECT_NE(std::string::npos, made.find(";;;SY)")) << folder << ": " << made;
        EXPECT_EQ(std::string::npos, made.find(";;;WD)")) << folder << ": " << made;
        if (!e2e::UnderWine()) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the text begins with "D:P". The P marks a protected list, one that takes no
            // entries from the parent folder.
            EXPECT_EQ(0u, made.rfind("D:P", 0)) << folder << ": not inherited, " << made;
            EXPECT_NE(std::string::npos, made.find(";;;BA)")) << folder << ": " << made;
        }
    }
    if (e2e::UnderWine()) {
        // Without an entry for everyone on the ordinary folder, its absence on the log's folders
        // would prove nothing under Wine.
        EXPECT_NE(std::string::npos, plain.find(";;;WD)")) << "the control: " << plain;
    }
}

TEST_F(OutcomeTest, NoLogThroughASymbolicLinkOnItsPath) {
    if (!e2e::UnderWine()) GTEST_SKIP() << "makes the link with the Unix ln";
    ArrangeClient(4, 91);
    e2e::MakeDirectories(Root() + "\\target");
    // Wine shows a Unix symbolic link to a folder as a reparse point.
    const std::string target = e2e::UnixNameOf(Root() + "\\target");
    const std::string link = e2e::UnixNameOf(Root()) + "/link";
    ASSERT_FALSE(target.empty());
    const std::string linkPath = Root() + "\\link";
    // The lambda tells when the command has taken effect: here once the link can be seen under its
    // Windows name. The removal at the end waits for the opposite.
    ASSERT_TRUE(e2e::RunUnixCommand("Z:\\bin\\ln -s " + target + " " + link,
                                    [&] { return e2e::Exists(linkPath); }));
    const DWORD attributes = GetFileAttributesA(linkPath.c_str());
    // This has to come before the bit test: the value for a failed call has all bits set, so it
    // would pass for a reparse point.
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    ASSERT_NE(0u, attributes & FILE_ATTRIBUTE_REPARSE_POINT) << "Wine shows the link as a reparse point";
    // The profile also names a post-install command, so the test can show that refusing the log
    // changes nothing else about the run.
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe",
                  "LOG_FILE=" + Root() + "\\link\\setup.log", "[PostInstall]", "Command1=cmd1.exe"});
    InstallerRecordsStatus("installer", "1");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode) << "the run is the same without its log";
    EXPECT_TRUE(ChainRan());
    EXPECT_FALSE(e2e::Exists(Root() + "\\target\\setup.log")) << "the log followed the link";
    // Under Wine, deleting a link deletes what it points at: the link goes by rm.
    EXPECT_TRUE(e2e::RunUnixCommand("Z:\\bin\\rm " + link, [&] { return !e2e::Exists(linkPath); }));
}

// A folder link as Wine shows one: a Unix symbolic link, made with the Unix ln.
bool MakeFolderLink(const std::string& root, const std::string& target, const std::string& linkPath) {
    // The link's path must begin with the root. What follows the root is added to the root's Unix
    // name and its backslashes are turned, so root\race\linked\logs ends in /race/linked/logs.
    const std::string link = e2e::UnixNameOf(root) + linkPath.substr(root.size());
    std::string unixLink = link;
    std::replace(unixLink.begin(), unixLink.end(), '\\', '/');
    return e2e::RunUnixCommand("Z:\\bin\\ln -s " + e2e::UnixNameOf(target) + " " + unixLink,
                               [&] { return e2e::Exists(linkPath); });
}

std::string WithSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

TEST_F(OutcomeTest, NoLogThroughALinkSpelledWithSlashesOrAsADevicePathAndPlainFoldersStillLog) {
    if (!e2e::UnderWine()) GTEST_SKIP() << "makes the link with the Unix ln";
    ArrangeClient(4, 91);
    e2e::MakeDirectories(Root() + "\\target");
    e2e::MakeDirectories(Root() + "\\plain");
    const std::string linkPath = Root() + "\\link";
    ASSERT_TRUE(MakeFolderLink(Root(), Root() + "\\target", linkPath));
    ASSERT_NE(0u, GetFileAttributesA(linkPath.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)
        << "Wine shows the link as a reparse point by path";
    InstallerRecordsStatus("installer", "1");
    const std::string inLink = Root() + "\\link\\setup.log";
    const std::string inPlain = Root() + "\\plain\\setup.log";
    // Each entry names the log differently. Six reach it through the link, with slashes, mixed
    // separators or a device prefix, and must leave no log. The last two name the plain folder:
    // with slashes it is logged as usual, with the device prefix it is not.
    struct Spelling {
        std::string logFile;
        bool written;   // in plain; never in target
    } spellings[] = {
        {WithSlashes(inLink), false},
        {Root() + "\\link/setup.log", false},
        {Root() + "/link\\setup.log", false},
        {"\\\\?\\" + inLink, false},
        {"\\\\.\\" + inLink, false},
        {WithSlashes("\\\\?\\" + inLink), false},
        {WithSlashes(inPlain), true},
        {"\\\\?\\" + inPlain, false},   // refused whatever it names
    };
    for (const Spelling& spelling : spellings) {
        // The log of the round before must go first. The slashed plain path writes this file, and
        // the device path after it expects none, so a leftover would be mistaken for its log.
        DeleteFileA(inPlain.c_str());
        WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe", "LOG_FILE=" + spelling.logFile,
                      "[PostInstall]", "Command1=cmd1.exe"});

        WatchedRun run = Launch("/s");

        ASSERT_TRUE(Finished(run)) << spelling.logFile;
        EXPECT_EQ(0u, run.exitCode) << spelling.logFile << ": the run is the same without its log";
        EXPECT_TRUE(ChainRan()) << spelling.logFile;
        EXPECT_FALSE(e2e::Exists(Root() + "\\target\\setup.log")) << spelling.logFile
                                                                   << ": the log followed the link";
        // This catches errors in both directions: a refused spelling that logs anyway, and a plain
        // path refused merely because it uses slashes.
        EXPECT_EQ(spelling.written, e2e::Exists(inPlain)) << spelling.logFile;
    }
    EXPECT_TRUE(e2e::RunUnixCommand("Z:\\bin\\rm " + WithSlashes(e2e::UnixNameOf(Root())) + "/link",
                                    [&] { return !e2e::Exists(linkPath); }));
}

// Swaps the folder on the log's way for one whose "logs" is a link, and
// back, as fast as a Wine process can, until told to stop. Wine's MoveFileW
// follows a Unix link it is asked to move (it would move the target), so the
// link stays where it is and two real folders trade places above it.
struct Swapper {
    // current is the folder on the log's path, plainAside is where the real folder waits during a
    // swap, and linked is the folder whose "logs" is the link.
    std::wstring current, plainAside, linked;
    volatile LONG stop = 0;
    volatile LONG swaps = 0;
    volatile LONG refused = 0;
    volatile LONG madeByARun = 0;
};

// Moves from to to, waiting while a run holds either, until told to stop. A
// run may find current missing for a moment and make it afresh (the log's
// walk makes missing folders): that folder is a real one, and it is moved
// aside so that the swapped one can come back.
void MoveBack(Swapper& s, const std::wstring& from, const std::wstring& to) {
    // The move is tried before stop is looked at, so even after the stop one attempt is made to
    // put the folder back. MoveFileW does not replace an existing folder, which is why a freshly
    // made one shows up as an error here.
    while (!MoveFileW(from.c_str(), to.c_str()) && !s.stop) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            // The raised counter gives each folder a name of its own, such as current.made1 and
            // then current.made2, so an earlier one cannot block the move.
            const std::wstring aside =
                to + L".made" + std::to_wstring(InterlockedIncrement(&s.madeByARun));
            MoveFileW(to.c_str(), aside.c_str());
        }
        Sleep(0);
    }
}

DWORD WINAPI SwapFolderForLink(void* context) {
    Swapper& s = *static_cast<Swapper*>(context);
    while (!s.stop) {
        // One round runs: current to plainAside, linked to current, a short wait with the link on
        // the log's path, current back to linked, plainAside back to current. If this first move
        // fails, nothing has changed yet and the round simply starts over.
        if (!MoveFileW(s.current.c_str(), s.plainAside.c_str())) {
            InterlockedIncrement(&s.refused);   // held by a run
            Sleep(0);
            continue;
        }
        // A run may have made current afresh in the gap, and then this move fails. The round is
        // not counted as a swap, and the real folder is put back below.
        if (MoveFileW(s.linked.c_str(), s.current.c_str())) {
            InterlockedIncrement(&s.swaps);
            // This leaves the link on the log's path for about a millisecond, the time in which a
            // run could fall into it.
            Sleep(1);
            MoveBack(s, s.current, s.linked);
        }
        MoveBack(s, s.plainAside, s.current);
    }
    return 0;
}

// Each character is widened by itself, which is right for plain ASCII paths only.
std::wstring WideOf(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST_F(OutcomeTest, FolderSwappedForALinkWhileRunsLogNeverPutsALogIntoTheLinksTarget) {
    if (!e2e::UnderWine()) GTEST_SKIP() << "makes the link with the Unix ln";
    ArrangeClient(4, 91);
    e2e::MakeDirectories(Root() + "\\target");
    // race\plain is deliberately not made: it is the destination of the swapper's first move,
    // which would fail if the folder existed.
    e2e::MakeDirectories(Root() + "\\race\\current\\logs");
    e2e::MakeDirectories(Root() + "\\race\\linked");
    ASSERT_TRUE(MakeFolderLink(Root(), Root() + "\\target", Root() + "\\race\\linked\\logs"));
    InstallerRecordsStatus("installer", "1");
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe",
                  "LOG_FILE=" + Root() + "\\race\\current\\logs\\setup.log"});
    Swapper swapper;
    swapper.current = WideOf(Root() + "\\race\\current");
    swapper.plainAside = WideOf(Root() + "\\race\\plain");
    swapper.linked = WideOf(Root() + "\\race\\linked");
    HANDLE thread = CreateThread(nullptr, 0, SwapFolderForLink, &swapper, 0, nullptr);
    ASSERT_NE(nullptr, thread);

    const int kRuns = 16;
    for (int i = 0; i < kRuns; ++i) {
        WatchedRun run = Launch("/s");
        // The checks in this loop are expectations, not assertions. An assertion would leave the
        // test while the thread still uses the swapper on its stack; the break below leads to the
        // orderly stop instead.
        EXPECT_TRUE(Finished(run));
        EXPECT_EQ(0u, run.exitCode) << "the run is the same with or without its log";
        EXPECT_FALSE(e2e::Exists(Root() + "\\target\\setup.log")) << "run " << i;
        if (HasFailure()) break;
    }
    InterlockedExchange(&swapper.stop, 1);
    // The files may be looked at only after the thread has ended, because until then current may
    // be missing or be the folder with the link.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000)) << "the swapper ends";
    CloseHandle(thread);
    const std::string real = e2e::ReadBytes(Root() + "\\race\\current\\logs\\setup.log");
    int logged = 0;
    // Each logged run adds one such line to the same file, so the matches count the runs that
    // logged here. Logs in folders that were set aside are not counted, and the number is printed
    // rather than checked, as it depends on timing.
    for (size_t at = real.find("] exit code 0: "); at != std::string::npos; at = real.find("] exit code 0: ", at + 1))
        ++logged;
    std::printf("race: %d of %d runs logged in the real folders, %ld swaps, %ld refused while "
                "held, %ld folders made afresh by a run\n",
                logged, kRuns, static_cast<long>(swapper.swaps), static_cast<long>(swapper.refused),
                static_cast<long>(swapper.madeByARun));
    // More than 16 swaps for 16 runs means over one per run on average. With fewer, the missing
    // log in the target would say little.
    EXPECT_GT(swapper.swaps, kRuns) << "the swapper hardly swapped: the race was not run";
    const DWORD linked = GetFileAttributesW((swapper.linked + L"\\logs").c_str());
    EXPECT_NE(0u, linked & FILE_ATTRIBUTE_REPARSE_POINT) << "the link is still where it was";
    EXPECT_TRUE(e2e::Exists(Root() + "\\target")) << "the link's target stayed where it was";
    EXPECT_FALSE(e2e::Exists(Root() + "\\target\\setup.log"));
    EXPECT_TRUE(e2e::RunUnixCommand(
        "Z:\\bin\\rm " + WithSlashes(e2e::UnixNameOf(Root())) + "/race/linked/logs",
        [&] { return !e2e::Exists(Root() + "\\race\\linked\\logs"); }));
}

// ----- 64-bit Windows: what a 32-bit program sees there ---------------------------------

using e2e::UnderWow64;

TEST_F(OutcomeTest, MarkersAndStatusFileLieInTheCommonFilesOfThisBitness) {
    // On 64-bit Windows a 32-bit program is given the x86 folder for its common files. Checking
    // this first keeps a wrong folder from showing up later as a puzzling marker or status
    // failure.
    const std::string common = UnderWow64() ? "C:\\Program Files (x86)\\Common Files"
                                            : "C:\\Program Files\\Common Files";
    ASSERT_EQ(common, CommonFilesDir()) << "as a 32-bit program reads it";
    ArrangeClient(4, 91);
    WriteRunProfile({}, kTitle);
    AddZip("base.zip");
    // The marker has the same base name as the zip, and the run is expected to delete it and to
    // log that with the full path.
    AddMarker("base.ver", "stale");
    InstallerRecordsStatus("installer", "1");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_FALSE(e2e::Exists(common + "\\Novell\\ni\\base.ver"));
    const std::vector<std::string> texts = RunLogTexts();
    for (const std::string& line :
         {"common files directory: " + common,
          "marker deleted: " + common + "\\Novell\\ni\\base.ver",
          "status file " + common + "\\Novell\\ni\\data\\TessarinStatus.ini: InstallStatus=\"1\", "
          "written during this run"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
}

// The client's keys as an installer of the other bitness leaves them: in the
// 64-bit view only, which a 32-bit program does not read.
class Only64BitViewTest : public OutcomeTest {
protected:
    // These keys are removed here, before the base class cleans up, so that a later test does not
    // find a client in the 64-bit view.
    void TearDown() override {
        HKEY software;
        // Without the 64-bit flag a 32-bit process would be led to its own view, and the keys
        // under test would stay behind.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                          &software) == ERROR_SUCCESS) {
            RegDeleteTreeA(software, "Novell");
            RegDeleteKeyExA(software, "Novell", KEY_WOW64_64KEY, 0);
            RegCloseKey(software);
        }
        OutcomeTest::TearDown();
    }
};

struct Only64Case {
    // A DWORD because its four bytes are written to the registry as they are.
    DWORD minor;
    unsigned long exitCode;
    std::vector<std::string> boxes;
    std::string versionLine;
};

TEST_F(Only64BitViewTest, ClientOnlyInThe64BitViewIsFoundThereAndALowVersionWarns) {
    if (!UnderWow64()) GTEST_SKIP() << "64-bit Windows only";
    const Only64Case cases[] = {
        {91, 0, {}, "network client: version 4.91 in the 64-bit registry view, 4.80 or later"},
        {79, 0, {"Novell Client version 4.80 or higher is recommended to install this product.\n\n"},
         "network client: version 4.79 in the 64-bit registry view, older than 4.80"},
    };
    for (const Only64Case& c : cases) {
        HKEY key;
        // The key stays between the two rounds, so the second one opens it again and replaces the
        // minor version 91 with 79.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                                 "SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion", 0,
                                                 nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                                                 &key, nullptr));
        const DWORD major = 4;
        RegSetValueExA(key, "MajorVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&major), 4);
        RegSetValueExA(key, "MinorVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.minor), 4);
        RegCloseKey(key);
        // Both rounds expect the same first three log lines, so the earlier log has to go, or its
        // lines could satisfy the second search.
        DeleteFileA(RunLog().c_str());
        WriteRunProfile({}, kTitle);
        InstallerRecordsStatus("installer", "1");

        WatchedRun run = Launch("/s");

        ASSERT_TRUE(Finished(run));
        EXPECT_EQ(c.exitCode, run.exitCode) << c.minor;
        std::vector<std::string> boxes;
        for (const SeenBox& box : run.boxes) boxes.push_back(box.text);
        // Comparing whole lists checks the number of boxes as well as their text: none for 4.91
        // and exactly the one warning for 4.79.
        EXPECT_EQ(c.boxes, boxes);
        EXPECT_FALSE(StartsOf("installer").empty()) << "the run goes on to the installer";
        const std::vector<std::string> texts = RunLogTexts();
        // The lines follow the lookup: the 32-bit view is tried first and fails with error 2, then
        // the 64-bit view is read, and the version found there is judged.
        for (const std::string& line :
             {"network client: key HKLM\\SOFTWARE\\Novell not opened in the 32-bit registry view (" +
                  e2e::WindowsErrorText(2) + ")",
              std::string("network client: the record is missing from the 32-bit registry view; the "
                          "64-bit registry view is read"),
              std::string("network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion "
                          "opened in the 64-bit registry view"),
              c.versionLine})
            EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end())
                << line << "\n" << ::testing::PrintToString(texts);
    }
}

}  // namespace
