// Unattended runs: setup.exe started by a real Win32 service of the prefix,
// the way a software-distribution agent starts it. The service's window
// station is not visible, so no one can answer a box there: the launcher
// must show none, must pass over the colour check (the display query reports
// nothing there), and must end as an interactive run ends when each box is
// answered with OK at once.
//
// service_host.exe records every dialog the launcher's process tree creates
// on the service's desktop and closes it with IDOK, so a run that shows
// boxes fails here with the boxes listed instead of hanging.
#include "harness.h"
#include "test_text.h"

#include <tlhelp32.h>

using e2e::Finished;
using e2e::LanguageSection;
using e2e::OnInvisibleStation;
using e2e::Record;
using e2e::ServiceRun;

namespace {

// Where Wine puts its services, and its flags: WSF_VISIBLE clear.
const char kWineServiceStation[] = "__wineservice_winstation";

using testtext::ReplaceAll;

// Whether a process of this file name runs in the prefix.
bool ProcessRunning(const std::string& exeName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry))
        found = lstrcmpiA(entry.szExeFile, exeName.c_str()) == 0;
    CloseHandle(snapshot);
    return found;
}

class ServiceTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        if (!SetUpWithStandIns({"installer.exe", "cmd1.exe", "cmd2.exe"})) return;
    }

    Record Start(const std::string& name, const std::string& line,
                 const std::string& directory = "") const {
        return {"start", name, line, directory.empty() ? SetDir() : directory};
    }
    Record End(const std::string& name, const std::string& line,
               const std::string& directory = "") const {
        return {"end", name, line, directory.empty() ? SetDir() : directory};
    }

    std::vector<std::string> StartedNames() const {
        std::vector<std::string> names;
        for (const Record& r : Records())
            if (r.event == "start") names.push_back(r.name);
        return names;
    }
};

// ----- the harness itself, with no launcher involved -----------------------------

TEST_F(ServiceTest, ServiceStartsTheProgramWithRecordDirAndWorkingDirectory) {
    Behave("installer", "ExitCode", "7");
    const std::string line = "\"" + InSet("installer.exe") + "\" /from-service";

    ServiceRun run = LaunchLineAsService(line);

    ASSERT_TRUE(Finished(run));
    EXPECT_TRUE(OnInvisibleStation(run));
    if (e2e::UnderWine()) {
        EXPECT_EQ(kWineServiceStation, run.station);
        EXPECT_EQ(0u, run.stationFlags);
    }
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(7u, run.exitCode);
    // The record itself shows that the service passed LAUNCHER_E2E_RECORD_DIR on.
    EXPECT_EQ((std::vector<Record>{Start("installer", line, Elsewhere()),
                                   End("installer", line, Elsewhere())}),
              Records());
}

TEST_F(ServiceTest, BoxOnTheServiceStationIsRecordedAndClosedWithOk) {
    // service_host.exe --station-box shows one box that names the station
    // it runs on: a child of the service inherits the invisible station, and
    // a box there is found, read and answered though no one can see it.
    ServiceRun run = LaunchLineAsService("\"" + e2e::Built().serviceHostExe + "\" --station-box");

    ASSERT_TRUE(Finished(run));
    ASSERT_TRUE(OnInvisibleStation(run));
    const std::string station = e2e::UnderWine() ? kWineServiceStation : run.station;
    EXPECT_EQ((std::vector<SeenBox>{{"service_host station", "station=" + station + "\nflags=0"}}),
              run.boxes);
    EXPECT_EQ(static_cast<unsigned long>(IDOK), run.exitCode) << "MessageBoxA returns IDOK";
}

TEST_F(ServiceTest, TimeLimitEndsTheWholeProcessTree) {
    // cmd.exe starts the installer stand-in, which sleeps beyond the limit.
    Behave("installer", "SleepMs", "4000");
    const DWORD start = GetTickCount();

    ServiceRun run = LaunchLineAsService("cmd.exe /c ..\\set\\installer.exe /slow", 1500);

    EXPECT_EQ("", run.serviceError);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(0xDEADu, run.exitCode);
    // Past the time the stand-in would have ended, had it lived on.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed < 5000) Sleep(5000 - elapsed);
    EXPECT_EQ((std::vector<Record>{Start("installer", "..\\set\\installer.exe /slow", Elsewhere())}),
              Records())
        << "the grandchild must have been killed with cmd.exe";
}

TEST_F(ServiceTest, LeftoverServiceOfTheSameNameIsStoppedAndReplaced) {
    AddStandIn("leftover.exe");
    Behave("leftover", "SleepMs", "30000");
    StartServiceAndLeaveIt("\"" + InSet("leftover.exe") + "\"", 60000);
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 100 && StartedNames().empty(); ++i) Sleep(50);
    ASSERT_EQ(std::vector<std::string>{"leftover"}, StartedNames()) << "the leftover did not start";

    ServiceRun run = LaunchLineAsService("\"" + InSet("installer.exe") + "\" /next");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ((std::vector<std::string>{"leftover", "installer"}), StartedNames());
    EXPECT_FALSE(ProcessRunning("leftover.exe")) << "stopping the leftover service ends its tree";
}

// ----- setup.exe started by the service ---------------------------------------------

struct UnattendedCase {
    const char* label;
    int client;             // 0: no client keys, 1: 4.79, 2: 4.91
    std::string arguments;  // %R stands for the scratch root
    unsigned long exitCode;
    bool installerRuns;     // and records success, so the chain runs after it
    std::string program = "installer.exe";
    // Lines the run log must hold in this order (others may stand between),
    // times as "<t>"; %R: the scratch root in capitals, %E2: Windows error 2
    // with its text.
    std::vector<std::string> logged = {};
    std::string reason = "";   // the last line's, after "exit code N: "
};

void PrintTo(const UnattendedCase& c, std::ostream* out) { *out << c.label; }

class ServiceRunTest : public ServiceTest, public ::testing::WithParamInterface<UnattendedCase> {};

// No box at all: each one the launcher would show is passed over as if OK
// had been pressed at once, and the colour check is passed over.
TEST_P(ServiceRunTest, NoBoxAndTheRunEndsAsIfEachBoxWasAnswered) {
    const UnattendedCase& c = GetParam();
    const std::string log = Root() + "\\service.log";
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=" + c.program, "LOG_FILE=" + log,
                  "[" + LanguageSection() + "]", "MESSAGE_TITLE=Unattended Setup",
                  "[PostInstall]", "Command1=cmd1.exe /first \"arg two\"", "Command2=cmd2.exe"});
    if (c.client == 1) ArrangeClient(4, 79);
    if (c.client == 2) ArrangeClient(4, 91);
    e2e::WriteBytes(Root() + "\\silent.ini", "[Silent]\r\nMode=1\r\n");
    e2e::WriteBytes(Root() + "\\T.INI", "[Silent]\r\n");
    ASSERT_TRUE(SetFileAttributesA((Root() + "\\T.INI").c_str(), FILE_ATTRIBUTE_READONLY));
    if (c.installerRuns) {
        InstallerRecordsStatus("installer", "1");
    } else {
        // Success already recorded: a stop that lets the run go on would
        // start the chain.
        e2e::WriteBytes(StatusFile(), "[Tessarin]\r\nInstallStatus=1\r\n");
    }
    const std::string arguments = ReplaceAll(c.arguments, "%R", Root());

    ServiceRun run = LaunchAsService(arguments);

    ASSERT_TRUE(Finished(run));
    EXPECT_TRUE(OnInvisibleStation(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes) << "no dialog may be created on " << run.station;
    EXPECT_EQ(c.exitCode, run.exitCode);
    std::vector<Record> expected;
    if (c.installerRuns) {
        const std::string line = "installer.exe " + arguments;
        expected = {Start("installer", line), End("installer", line),
                    Start("cmd1", "cmd1.exe /first \"arg two\""),
                    End("cmd1", "cmd1.exe /first \"arg two\""),
                    Start("cmd2", "cmd2.exe"), End("cmd2", "cmd2.exe")};
    }
    EXPECT_EQ(expected, Records());

    // The log says what the boxes would have said, and that nobody saw them.
    const std::vector<std::string> texts =
        e2e::Timeless(e2e::Texts(e2e::ParseLog(e2e::ReadBytes(log))));
    ASSERT_GT(texts.size(), 5u) << "no run log at " << log;
    std::vector<std::string> wanted = {
        "message boxes: passed over, the window station is not visible"};
    for (const std::string& line : c.logged)
        wanted.push_back(ReplaceAll(ReplaceAll(line, "%R", e2e::Upper(Root())), "%E2",
                                    e2e::WindowsErrorText(2)));
    wanted.push_back("exit code " + std::to_string(c.exitCode) + ": " + c.reason);
    size_t next = 0;
    for (const std::string& text : texts) {
        EXPECT_EQ(std::string::npos, text.find("colour depth")) << "the display was asked: " << text;
        if (text.rfind("message box ", 0) == 0) {
            EXPECT_NE(std::string::npos, text.find(" passed over (nobody can answer it): ")) << text;
        }
        if (next < wanted.size() && text == wanted[next]) ++next;
    }
    EXPECT_EQ(wanted.size(), next) << "missing from the log, in this order: "
                                   << (next < wanted.size() ? wanted[next] : "");
    EXPECT_EQ(wanted.back(), texts.back());
}

INSTANTIATE_TEST_SUITE_P(
    Service, ServiceRunTest,
    ::testing::Values(
        // The client box would stop the run: exit 1 where OK would have left it.
        UnattendedCase{"ClientMissing", 0, "/s", 1, false, "installer.exe",
                       {"colour check passed over: nobody sees this window station",
                        "network client: key HKLM\\SOFTWARE\\Novell not opened in the 32-bit "
                        "registry view (%E2)",
                        "message box NOVELL_NOT_EXIST passed over (nobody can answer it): caption "
                        "\"Unattended Setup\", text \"Novell Client for Windows is not installed on "
                        "the computer.\\n\\nPlease install the Novell Client prior to installing "
                        "the Corvalin Tessarin Backup components.\\n\""},
                       "network client not installed"},
        // The warning would let the run go on.
        UnattendedCase{"OldClientGoesOn", 1, "/s", 0, true, "installer.exe",
                       {"network client: version 4.79 in the 32-bit registry view, older than 4.80",
                        "message box NOVELL_VERSION_INVALID passed over (nobody can answer it): "
                        "caption \"Unattended Setup\", text \"Novell Client version 4.80 or higher "
                        "is recommended to install this product.\\n\\n\"",
                        "installer: installer.exe /s", "installer started, process id <pid>",
                        "installer ended after <t> s with exit code 0",
                        "Command2 ended after <t> s with exit code 0"},
                       "success"},
        UnattendedCase{"TypicalRunWithChain", 2, "/quiet TEMPLATE=%R\\silent.ini", 0, true,
                       "installer.exe",
                       {"template \"%R\\SILENT.INI\" passed: it exists and is writable",
                        "colour check passed over: nobody sees this window station",
                        "network client: version 4.91 in the 32-bit registry view, 4.80 or later",
                        "post-install Command1: cmd1.exe /first \"arg two\"",
                        "post-install Command2: cmd2.exe",
                        "post-install chain done, Command3 is missing or empty: 2 ran, 0 of them "
                        "ended with a non-zero exit code, 0 could not be started"},
                       "success"},
        UnattendedCase{"TemplateMissing", 2, "/quiet TEMPLATE=%R\\missing.ini", 1, false,
                       "installer.exe",
                       {"template \"%R\\MISSING.INI\" cannot be opened (%E2)",
                        "message box TEMPLATE_NOTEXIST passed over (nobody can answer it): caption "
                        "\"Unattended Setup\", text \"The template file for silent installation "
                        "does not exist.\\nTemplate File=>%R\\MISSING.INI\""},
                       "template cannot be opened"},
        UnattendedCase{"TemplateReadOnly", 2, "/quiet TEMPLATE=%R\\T.INI", 1, false,
                       "installer.exe", {"template \"%R\\T.INI\" is read-only"},
                       "template is read-only"},
        // installer.exe stands in the argument text: the guard stops the run.
        UnattendedCase{"RecursionGuard", 2, "LOG=installer.exe.log", 1, false, "installer.exe",
                       {"installer \"installer.exe\" stands on setup.exe's own command line: not "
                        "started",
                        "message box PROGRAM_RECURSIVE passed over (nobody can answer it): caption "
                        "\"Unattended Setup\", text \"The launched program is the same as the "
                        "running program.\\nProgram name==>installer.exe\""},
                       "the recursion guard refused the installer"},
        UnattendedCase{"InstallerMissing", 2, "/s", 1, false, "missing.exe",
                       {"installer: missing.exe /s",
                        "installer not started (%E2)"},
                       "installer could not be started"}),
    [](const ::testing::TestParamInfo<UnattendedCase>& info) { return std::string(info.param.label); });

}  // namespace
