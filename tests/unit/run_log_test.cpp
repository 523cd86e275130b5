// The run log: what a run leaves behind for an administrator, where it goes,
// and that a log that cannot be written changes nothing else.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher_fixture.h"
#include "test_text.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

const char kStamp[] = "2026-12-18 09:05:07.042 [4242] ";

using testtext::Upper;

class RunLogTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        world().writableFolders = {"C:\\SET", "C:\\LOGS"};
    }

    // The one line of lines that begins with start, found by its content; all
    // of them, one per line, when there is not exactly one.
    static std::string LineBeginning(const Lines& lines, const std::string& start) {
        Lines found;
        for (const std::string& line : lines)
            if (line.compare(0, start.size(), start) == 0) found.push_back(line);
        if (found.size() == 1) return found[0];
        std::string all = "<" + std::to_string(found.size()) + " lines begin with " + start + ">";
        for (const std::string& line : found) all += "\n" + line;
        return all;
    }

    Lines LogLines(const std::string& upperPath) { return LogLinesOf(upperPath); }
};

// The lines every log begins with on the scripted machine: what it is, who
// runs the launcher, and how it is configured.
Lines Opening(const std::string& arguments, const std::string& exitCodes = "",
              const std::string& unattended = "") {
    return {
        "setup.exe 1.0.0.0 started: C:\\Set\\setup.exe",
        "computer: PC042",
        "account: Me, SID S-1-5-21-1004336348-1177238915-682003330-1001",
        "session: 1",
        "elevated: yes",
        "Windows: version 10.0, build 19045, update revision 3803",
        "architecture: x64; setup.exe runs under WoW64 and reads the 32-bit registry view "
        "(SOFTWARE is WOW6432Node)",
        "languages: system 1033, user 1033; ANSI code page 1252",
        "local time: UTC+01:00",
        "restart pending: no",
        "arguments: " + arguments,
        "profile C:\\Set\\nissetup.ini: found",
        "language section: [1033]",
        "EXIT_CODES=\"" + exitCodes + "\": " + (exitCodes.empty() ? "0 and 1" : "Windows error codes"),
        "UNATTENDED=\"" + unattended + "\": " + (unattended.empty() ? "off" : "on"),
    };
}

Lines Joined(Lines first, const Lines& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

TEST_F(RunLogTest, TypicalRunTellsEveryStepInOrder) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    Profile("PostInstall", "Command1", "cmd1.exe /first");
    Profile("PostInstall", "Command2", "cmd2.exe");
    const std::string installer = "install.cmd TEMPLATE=C:\\silent.ini";
    EndsWith("cmd2.exe", 3);
    EndsWith(installer, 3010);
    InstallerWritesStatus(installer, "1");
    world().runTicks[installer] = 95249;
    world().runTicks["cmd1.exe /first"] = 1;
    ZipEntries({"base.zip", "agent.x86.zip", "readme"});
    AddFolder("C:\\Program Files\\Common Files\\Novell\\ni");
    AddFile("C:\\Program Files\\Common Files\\Novell\\ni\\base.ver", 0x20);
    AddFile("C:\\silent.ini", 0x20);

    EXPECT_EQ(Run("TEMPLATE=C:\\silent.ini"), 3010);

    EXPECT_EQ(LogLines("C:\\LOGS\\SETUP.LOG"),
              Joined(Opening("TEMPLATE=C:\\silent.ini", "DETAILED"), {
                  "message boxes: shown, the window station is visible",
                  "run guard Global\\Corvalin.Tessarin.Setup taken",
                  "TIME_LIMIT=\"\": no time limit",
                  "common files directory: C:\\Program Files\\Common Files",
                  "marker deleted: C:\\Program Files\\Common Files\\Novell\\ni\\base.ver",
                  "marker absent: C:\\Program Files\\Common Files\\Novell\\ni\\agent.ver",
                  "template \"C:\\SILENT.INI\" passed: it exists and is writable",
                  "colour depth: 32 bits per pixel",
                  "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion "
                  "opened in the 32-bit registry view",
                  "network client: value MajorVersion = 4 (type 4, 4 bytes) in the 32-bit registry view",
                  "network client: value MinorVersion = 91 (type 4, 4 bytes) in the 32-bit registry view",
                  "network client: version 4.91 in the 32-bit registry view, 4.80 or later",
                  "installer: install.cmd TEMPLATE=C:\\silent.ini",
                  "installer started, process id 5000",
                  "installer ended after 95.249 s with exit code 3010",
                  "status file C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini: "
                  "InstallStatus=\"1\", written during this run",
                  "success: InstallStatus begins with 1",
                  "post-install Command1: cmd1.exe /first",
                  "Command1 started, process id 5001",
                  "Command1 ended after 0.001 s with exit code 0",
                  "post-install Command2: cmd2.exe",
                  "Command2 started, process id 5002",
                  "Command2 ended after 0.000 s with exit code 3",
                  "post-install chain done, Command3 is missing or empty: 2 ran, 1 of them ended "
                  "with a non-zero exit code, 0 could not be started",
                  "exit code 3010: success, restart required",
              }));
}

// How long the installer ran, from Windows' 32-bit millisecond tick count,
// which wraps to 0 after 49.7 days of uptime: a run across the wrap is timed
// as any other.
struct ElapsedCase {
    const char* name;
    unsigned int startTick;   // the tick count when the installer starts
    unsigned int runTicks;    // how long it runs, in milliseconds
    const char* ended;        // the log's line
};

void PrintTo(const ElapsedCase& c, std::ostream* os) { *os << c.name; }

class ElapsedTimeTest : public RunLogTest, public ::testing::WithParamInterface<ElapsedCase> {};

TEST_P(ElapsedTimeTest, InstallerTimeIsTheTickCountsDifference) {
    const ElapsedCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    world().tickCount = c.startTick;
    world().runTicks["install.cmd /s"] = c.runTicks;

    EXPECT_EQ(Run("/s"), 0);

    const Lines lines = LogLines("C:\\LOGS\\SETUP.LOG");
    const auto ended = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("installer ended ", 0) == 0;
    });
    ASSERT_NE(ended, lines.end());
    EXPECT_EQ(*ended, c.ended);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, ElapsedTimeTest,
    ::testing::Values(
        ElapsedCase{"NoTimeAtAll", 1000000, 0, "installer ended after 0.000 s with exit code 0"},
        ElapsedCase{"OneMillisecond", 1000000, 1, "installer ended after 0.001 s with exit code 0"},
        ElapsedCase{"SecondsAndMilliseconds", 1000000, 95249,
                    "installer ended after 95.249 s with exit code 0"},
        ElapsedCase{"AcrossTheWrap", 4294966296u, 95249,
                    "installer ended after 95.249 s with exit code 0"},
        ElapsedCase{"EndsRightAtTheWrap", 4294967295u, 1,
                    "installer ended after 0.001 s with exit code 0"},
        ElapsedCase{"StartsRightAfterTheWrap", 0, 3600000,
                    "installer ended after 3600.000 s with exit code 0"},
        ElapsedCase{"LongestSpanTheCountHolds", 5, 4294967295u,
                    "installer ended after 4294967.295 s with exit code 0"}),
    [](const ::testing::TestParamInfo<ElapsedCase>& info) { return std::string(info.param.name); });

TEST_F(RunLogTest, StopWhereNobodyCanAnswerSaysWhatTheBoxWouldHaveSaid) {
    world().station = Station::NotVisible;
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    Profile("1033", "MESSAGE_TITLE", "Backup Setup");
    RemoveRegistryKey("SOFTWARE\\Novell\\NetWareWorkstation");
    RemoveRegistryValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir");

    EXPECT_EQ(Run("/s"), 1);

    EXPECT_EQ(BoxTexts(), Lines{});
    EXPECT_EQ(LogLines("C:\\LOGS\\SETUP.LOG"),
              Joined(Opening("/s"), {
                  "message boxes: passed over, the window station is not visible",
                  "run guard Global\\Corvalin.Tessarin.Setup taken",
                  "TIME_LIMIT=\"\": no time limit",
                  "common files directory unknown, no markers removed: value CommonFilesDir not "
                  "read (Windows error 2: The system cannot find the file specified.)",
                  "template: none named",
                  "colour check passed over: nobody sees this window station",
                  "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation not opened in the 32-bit registry view "
                  "(Windows error 2: The system cannot find the file specified.)",
                  "network client: the record is missing from the 32-bit registry view; the "
                  "64-bit registry view is read",
                  "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation not opened in "
                  "the 64-bit registry view (Windows error 2: The system cannot find the file "
                  "specified.)",
                  "message box NOVELL_NOT_EXIST passed over (nobody can answer it): caption "
                  "\"Backup Setup\", text \"Novell Client for Windows is not installed on the "
                  "computer.\\n\\nPlease install the Novell Client prior to installing the Corvalin "
                  "Tessarin Backup components.\\n\"",
                  "exit code 1: network client not installed",
              }));
}

TEST_F(RunLogTest, UnreadableVersionAndAFailedStartCarryTheWindowsErrorWithItsText) {
    world().station = Station::QueryFails;
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", "missing.exe");
    world().failingStarts.insert("missing.exe /s");
    world().startErrors["missing.exe /s"] = 193;
    // "4.80" as text does not fit the 4-byte number.
    SetRegistryValue("SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion", "MinorVersion",
                     kRegSz, {'4', '.', '8', '0', 0});

    EXPECT_EQ(Run("/s"), 1);

    EXPECT_EQ(LogLines("C:\\LOGS\\SETUP.LOG"),
              Joined(Opening("/s"), {
                  "message boxes: shown, the window station cannot be asked (Windows error 6: "
                  "The handle is invalid.)",
                  "run guard Global\\Corvalin.Tessarin.Setup taken",
                  "TIME_LIMIT=\"\": no time limit",
                  "common files directory: C:\\Program Files\\Common Files",
                  "packages: none found as .\\install\\zip\\*.zip (Windows error 3: The system "
                  "cannot find the path specified.)",
                  "template: none named",
                  "colour depth: 32 bits per pixel",
                  "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion "
                  "opened in the 32-bit registry view",
                  "network client: value MajorVersion = 4 (type 4, 4 bytes) in the 32-bit registry view",
                  "network client: value MinorVersion not read in the 32-bit registry view (Windows error 234: More data is "
                  "available.)",
                  "network client: version unreadable in the 32-bit registry view",
                  "message box NOVELL_VERSION_INVALID shown: caption \"Corvalin Tessarin Backup "
                  "Installation\", text \"Novell Client version 4.80 or higher is recommended to "
                  "install this product.\\n\\n\"",
                  "installer: missing.exe /s",
                  // Inserts stay as the system wrote them.
                  "installer not started (Windows error 193: %1 is not a valid Win32 "
                  "application.)",
                  "message box PROGRAM_NOT_EXIST shown: caption \"Corvalin Tessarin Backup "
                  "Installation\", text \"Installation program does not exist.\\nProgram "
                  "name==>missing.exe\"",
                  "exit code 1: installer could not be started",
              }));
}

// The last lines of runs that stop: what stopped them, the box, the exit code.
struct TailCase {
    const char* name;
    std::string args;
    void (*arrange)();
    Lines tail;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class RunLogTailTest : public RunLogTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(RunLogTailTest, StoppedRunEndsWithItsReasonAndExitCode) {
    const TailCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    c.arrange();

    EXPECT_EQ(Run(c.args), 1);

    const Lines lines = LogLines("C:\\LOGS\\SETUP.LOG");
    ASSERT_GE(lines.size(), c.tail.size());
    EXPECT_EQ(Lines(lines.end() - static_cast<long>(c.tail.size()), lines.end()), c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, RunLogTailTest,
    ::testing::Values(
        TailCase{"TemplateReadOnly", "TEMPLATE=c:\\t.ini",
                 [] { AddFile("C:\\T.INI", 0x21); },
                 {"template \"C:\\T.INI\" is read-only",
                  "message box TEMPLATE_READONLY shown: caption \"Corvalin Tessarin Backup "
                  "Installation\", text \"The template file for silent installation is read "
                  "only.\\nPlease make the file writable\\nTemplate File=>C:\\T.INI\"",
                  "exit code 1: template is read-only"}},
        TailCase{"TemplateMissing", "TEMPLATE=c:\\none.ini", [] {},
                 {"template \"C:\\NONE.INI\" cannot be opened (Windows error 2: The system cannot "
                  "find the file specified.)",
                  "message box TEMPLATE_NOTEXIST shown: caption \"Corvalin Tessarin Backup "
                  "Installation\", text \"The template file for silent installation does not "
                  "exist.\\nTemplate File=>C:\\NONE.INI\"",
                  "exit code 1: template cannot be opened"}},
        TailCase{"DisplayQueryWritesNothing", "/s", [] { TheWorld().displayBits.reset(); },
                 {"colour depth: 4 bits per pixel",
                  "message box INSUFFICIENT_COLOR shown: caption \"Corvalin Tessarin Backup "
                  "Installation\", text \"The minimum color requirement is 8-bit (256) "
                  "colors.\\n\"",
                  "exit code 1: too few colours"}},
        TailCase{"Recursion", "/log=install.cmd.txt", [] {},
                 {"installer \"install.cmd\" stands on setup.exe's own command line: not started",
                  "message box PROGRAM_RECURSIVE shown: caption \"Corvalin Tessarin Backup "
                  "Installation\", text \"The launched program is the same as the running "
                  "program.\\nProgram name==>install.cmd\"",
                  "exit code 1: the recursion guard refused the installer"}},
        TailCase{"NoSuccessRecorded", "/s",
                 [] {
                     TheWorld().onProcessEnd["install.cmd /s"] = [](World&) {
                         SetIniValue(kStatusFile, "Tessarin", "InstallStatus", "0");
                         TouchFile(kStatusFile, 31);
                     };
                 },
                 {"installer ended after 0.000 s with exit code 0",
                  "status file C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini: "
                  "InstallStatus=\"0\", written during this run",
                  "exit code 1: installer recorded no success"}},
        TailCase{"NoStatusFile", "/s", [] { TheWorld().ini.erase(kStatusFile); },
                 {"installer ended after 0.000 s with exit code 0",
                  "status file C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini: "
                  "not found",
                  "exit code 1: installer recorded no success: its status file was not found"}},
        TailCase{"StatusWithoutTheValue", "/s",
                 [] {
                     TheWorld().ini.erase(kStatusFile);
                     SetIniValue(kStatusFile, "Tessarin", "Other", "1");
                 },
                 {"status file C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini: "
                  "found, no InstallStatus value, last written 2025-08-18 15:13:20, before this run "
                  "started",
                  "exit code 1: installer recorded no success"}},
        TailCase{"EarlierRunsSuccessAndAFailingInstaller", "/s",
                 [] { TheWorld().exitCodes["install.cmd /s"] = 1603; },
                 {"installer ended after 0.000 s with exit code 1603",
                  "status file C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini: "
                  "InstallStatus=\"1\", last written 2025-08-18 15:13:20, before this run started",
                  "no success: the installer ended with exit code 1603 and did not write the status "
                  "file during this run, so its InstallStatus=\"1\" is an earlier run's",
                  "exit code 1: installer failed; the success in its status file is an earlier "
                  "run's"}}),
    [](const ::testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

// --- where the log goes -----------------------------------------------------------------

struct PlaceCase {
    const char* name;
    std::string logFile;                              // the profile's LOG_FILE
    std::map<std::string, std::string> environment;   // names in upper case
    std::set<std::string> writableFolders;            // upper case
    std::string written;                              // the file that holds the log; "" for none
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class LogPlaceTest : public RunLogTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(LogPlaceTest, LogLandsWhereItsNameSaysOrNowhereAndTheRunIsTheSame) {
    const PlaceCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", c.logFile);
    Profile("PostInstall", "Command1", "after.exe");
    world().environment = c.environment;
    world().writableFolders = c.writableFolders;

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd /s", "after.exe"}));
    EXPECT_EQ(BoxTexts(), Lines{});
    Lines files;
    for (const auto& file : world().writtenFiles) files.push_back(file.first);
    if (c.written.empty()) {
        EXPECT_EQ(files, Lines{});
        return;
    }
    EXPECT_EQ(files, Lines{c.written});
    const Lines lines = LogLines(c.written);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "setup.exe 1.0.0.0 started: C:\\Set\\setup.exe");
    EXPECT_EQ(lines.back(), "exit code 0: success");
}

INSTANTIATE_TEST_SUITE_P(
    Places, LogPlaceTest,
    ::testing::Values(
        PlaceCase{"NoLogFileKey", "", {}, {"C:\\SET"}, ""},
        PlaceCase{"FullPath", "C:\\Logs\\setup.log", {}, {"C:\\LOGS"}, "C:\\LOGS\\SETUP.LOG"},
        PlaceCase{"RelativeNameBesideTheLauncher", "setup.log", {}, {"C:\\SET"},
                  "C:\\SET\\SETUP.LOG"},
        PlaceCase{"RelativeSubfolder", "logs\\setup.log", {}, {"C:\\SET\\LOGS"},
                  "C:\\SET\\LOGS\\SETUP.LOG"},
        PlaceCase{"SharedFolderPerComputer", "%LOGSHARE%\\%COMPUTERNAME%.log",
                  {{"LOGSHARE", "\\\\server\\logs"}, {"COMPUTERNAME", "PC042"}},
                  {"\\\\SERVER\\LOGS"}, "\\\\SERVER\\LOGS\\PC042.LOG"},
        PlaceCase{"TempFolder", "%TEMP%\\setup.log", {{"TEMP", "C:\\Temp"}}, {"C:\\TEMP"},
                  "C:\\TEMP\\SETUP.LOG"},
        // An unknown variable stays as it is written, as Windows leaves it.
        PlaceCase{"UnknownVariableStays", "%NOSUCH%.log", {}, {"C:\\SET"},
                  "C:\\SET\\%NOSUCH%.LOG"},
        PlaceCase{"MissingFoldersAreMade", "C:\\ProgramData\\Vendor\\Logs\\setup.log", {},
                  {"C:\\SET"}, "C:\\PROGRAMDATA\\VENDOR\\LOGS\\SETUP.LOG"},
        PlaceCase{"ExpandsBeyond511Characters", "%BIG%\\setup.log",
                  {{"BIG", "C:\\" + std::string(600, 'b')}}, {"C:\\SET"}, ""},
        PlaceCase{"RelativeNameTooLongBesideTheLauncher", std::string(505, 'r'), {}, {"C:\\SET"},
                  ""}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST_F(RunLogTest, EarlierRunsStayAndTheNewRunIsAppended) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    world().writtenFiles["C:\\LOGS\\SETUP.LOG"].bytes =
        "\xEF\xBB\xBF" "2026-12-17 08:00:00.000 [17] exit code 1\r\n";

    EXPECT_EQ(Run("/s"), 0);

    const std::string& bytes = world().writtenFiles["C:\\LOGS\\SETUP.LOG"].bytes;
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF" "2026-12-17 08:00:00.000 [17] exit code 1\r\n" +
                              std::string(kStamp) + "setup.exe 1.0.0.0 started",
                          0),
              0u)
        << "no second UTF-8 mark";
    ASSERT_EQ(world().fileOpens.size(), 1u);
    const FileOpen& open = world().fileOpens.front();
    EXPECT_EQ(open.desiredAccess, 0x5ul) << "append only, and its first bytes read";
    EXPECT_EQ(open.shareMode, 0x7ul) << "readers and other runs may have it open";
    EXPECT_EQ(open.creationDisposition, 4ul) << "created when missing";
    EXPECT_EQ(world().renamedFiles, Lines{});
}

TEST_F(RunLogTest, LogThatCannotBeWrittenChangesNothing) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    world().writtenFiles["C:\\LOGS\\SETUP.LOG"].writesFail = true;
    ClientVersion(4, 79);

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd /s"});
    EXPECT_EQ(BoxTexts(), Lines{"Novell Client version 4.80 or higher is recommended to install "
                                "this product.\n\n"});
    EXPECT_EQ(world().writtenFiles["C:\\LOGS\\SETUP.LOG"].bytes, "");
}

// The lines go to disk in batches: before the box, before each wait and at
// the end, so that a run ended while it waits leaves every line it logged.
TEST_F(RunLogTest, LinesAreWrittenBeforeEveryWaitAndAtTheEnd) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    Profile("PostInstall", "Command1", "tool.exe");
    world().writableFolders = {"C:\\LOGS"};
    ClientVersion(4, 79);
    InstallerWritesStatus("install.cmd /s", "1");
    Lines lastOnDisk;
    auto noteLastLine = [&lastOnDisk, this](World&) {
        const Lines lines = LogLines("C:\\LOGS\\SETUP.LOG");
        lastOnDisk.push_back(lines.empty() ? "<empty>" : lines.back());
    };
    world().onBox = noteLastLine;
    world().onAnyProcessEnd = noteLastLine;

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(lastOnDisk,
              (Lines{"message box NOVELL_VERSION_INVALID shown: caption \"Corvalin Tessarin Backup "
                     "Installation\", text \"Novell Client version 4.80 or higher is recommended "
                     "to install this product.\\n\\n\"",
                     "installer started, process id 5000", "Command1 started, process id 5001"}));
    const WrittenFile& log = world().writtenFiles["C:\\LOGS\\SETUP.LOG"];
    EXPECT_EQ(log.writeSizes.size(), 4u) << "the box, two waits and the end";
    for (unsigned long size : log.writeSizes) EXPECT_LE(size, 65536ul);
    EXPECT_EQ(LogLines("C:\\LOGS\\SETUP.LOG").back(), "exit code 0: success");
}

// Windows refuses to write a read-only file to an elevated administrator
// too; the run goes on without its log.
TEST_F(RunLogTest, ReadOnlyLogIsNotWrittenByAnElevatedRun) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    world().writableFolders = {"C:\\LOGS"};
    world().files["C:\\LOGS\\SETUP.LOG"] = FileEntry{0x21ul, true, "setup.log"};
    world().elevated = 1ul;

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd /s"});
    EXPECT_EQ(world().writtenFiles["C:\\LOGS\\SETUP.LOG"].bytes, "");
}

}  // namespace

namespace {

// --- the context lines ------------------------------------------------------------------

TEST_F(RunLogTest, ContextQueriesThatFailSayUnknown) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    World& w = world();
    w.computerName.reset();
    w.userName.reset();
    w.userSid.reset();
    w.elevated.reset();
    w.sessionId.reset();
    w.windowsVersion.reset();
    w.wow64Process2.reset();
    w.hasIsWow64Process = false;
    w.nativeArchitecture = 0xFFFF;   // PROCESSOR_ARCHITECTURE_UNKNOWN
    w.timeZoneId = 0xFFFFFFFF;       // TIME_ZONE_ID_INVALID

    EXPECT_EQ(Run("/s"), 0);

    const Lines lines = LogLines("C:\\LOGS\\SETUP.LOG");
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 9),
              (Lines{
                  "computer: unknown",
                  "account: unknown, SID unknown",
                  "session: unknown",
                  "elevated: unknown",
                  "Windows: unknown",
                  // A system without IsWow64Process has no WoW64.
                  "architecture: unknown; setup.exe runs natively and reads the system's registry "
                  "view",
                  "languages: system 1033, user 1033; ANSI code page 1252",
                  "local time: offset from UTC unknown",
              }));
}

struct MachineCase {
    const char* name;
    std::optional<std::pair<unsigned short, unsigned short>> wow64Process2;
    bool isWow64Process;
    unsigned short nativeArchitecture;
    std::string line;
};

void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }

class MachineLineTest : public RunLogTest, public ::testing::WithParamInterface<MachineCase> {};

TEST_P(MachineLineTest, ArchitectureAndRegistryViewAsTheSystemTellsThem) {
    const MachineCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    world().wow64Process2 = c.wow64Process2;
    world().isWow64Process = c.isWow64Process;
    world().nativeArchitecture = c.nativeArchitecture;

    Run("/s");

    EXPECT_EQ(LineBeginning(LogLines("C:\\LOGS\\SETUP.LOG"), "architecture: "), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, MachineLineTest,
    ::testing::Values(
        MachineCase{"Wow64OnX64", std::make_pair<unsigned short, unsigned short>(0x14C, 0x8664),
                    true, 9,
                    "architecture: x64; setup.exe runs under WoW64 and reads the 32-bit registry "
                    "view (SOFTWARE is WOW6432Node)"},
        // Only IsWow64Process2 tells ARM64; GetNativeSystemInfo says x86 there.
        MachineCase{"Wow64OnArm64", std::make_pair<unsigned short, unsigned short>(0x14C, 0xAA64),
                    true, 0,
                    "architecture: ARM64; setup.exe runs under WoW64 and reads the 32-bit registry "
                    "view (SOFTWARE is WOW6432Node)"},
        MachineCase{"Native32Bit", std::make_pair<unsigned short, unsigned short>(0, 0x14C), false,
                    0, "architecture: x86; setup.exe runs natively and reads the system's registry view"},
        MachineCase{"OlderWindowsUnderWow64", std::nullopt, true, 9,
                    "architecture: x64; setup.exe runs under WoW64 and reads the 32-bit registry "
                    "view (SOFTWARE is WOW6432Node)"},
        MachineCase{"OlderWindows32Bit", std::nullopt, false, 0,
                    "architecture: x86; setup.exe runs natively and reads the system's registry view"}),
    [](const ::testing::TestParamInfo<MachineCase>& info) { return std::string(info.param.name); });

struct OffsetCase {
    const char* name;
    unsigned long zone;
    long bias, standardBias, daylightBias;
    std::string line;
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

class UtcOffsetTest : public RunLogTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(UtcOffsetTest, LocalTimeOffsetCountsTheBiasOfTheSeason) {
    const OffsetCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    world().timeZoneId = c.zone;
    world().timeZoneBias = c.bias;
    world().standardBias = c.standardBias;
    world().daylightBias = c.daylightBias;

    Run("/s");

    EXPECT_EQ(LineBeginning(LogLines("C:\\LOGS\\SETUP.LOG"), "local time: "), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, UtcOffsetTest,
    ::testing::Values(OffsetCase{"BerlinInSummer", 2, -60, 0, -60, "local time: UTC+02:00"},
                      OffsetCase{"BerlinInWinter", 1, -60, 0, -60, "local time: UTC+01:00"},
                      OffsetCase{"NewYorkInWinter", 1, 300, 0, -60, "local time: UTC-05:00"},
                      OffsetCase{"India", 0, -330, 0, 0, "local time: UTC+05:30"},
                      OffsetCase{"Utc", 0, 0, 0, -60, "local time: UTC+00:00"}),
    [](const ::testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

TEST_F(RunLogTest, WindowsVersionWithoutAnUpdateRevision) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    world().windowsVersion = World::Version{6, 1, 7601};
    RemoveRegistryValue("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "UBR");

    Run("/s");

    EXPECT_EQ(LineBeginning(LogLines("C:\\LOGS\\SETUP.LOG"), "Windows: "),
              "Windows: version 6.1, build 7601, update revision unknown");
}

TEST_F(RunLogTest, ContextIsNotAskedWithoutALog) {
    world().computerName.reset();   // a query would be seen as a fault-free call; count instead
    Run("/s");
    EXPECT_EQ(CountOf(Call::WindowsVersion), 1)
        << "asked only for the log, for session 0 or for the job (jobs nest from Windows 8 on)";
    EXPECT_EQ(CountOf(Call::SessionId), 1) << "the box policy's one question";
}

// --- error texts ----------------------------------------------------------------------------

struct ErrorTextCase {
    const char* name;
    std::map<unsigned long, std::string> usEnglish;
    std::map<unsigned long, std::string> defaultLanguage;
    std::string line;
};

void PrintTo(const ErrorTextCase& c, std::ostream* os) { *os << c.name; }

class ErrorTextTest : public RunLogTest, public ::testing::WithParamInterface<ErrorTextCase> {};

TEST_P(ErrorTextTest, ErrorNumberFirstThenTheSystemsTextOnOneLine) {
    const ErrorTextCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    world().usEnglishMessages = c.usEnglish;
    world().defaultLanguageMessages = c.defaultLanguage;
    world().failingStarts.insert("install.cmd /s");
    world().startErrors["install.cmd /s"] = 5;

    EXPECT_EQ(Run("/s"), 1);

    const Lines lines = LogLines("C:\\LOGS\\SETUP.LOG");
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << ::testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ErrorTextTest,
    ::testing::Values(
        ErrorTextCase{"UsEnglish", {{5, "Access is denied.\r\n"}}, {{5, "Zugriff verweigert\r\n"}},
                      "installer not started (Windows error 5: Access is denied.)"},
        // Where the system has no U.S. English text, its own language serves.
        ErrorTextCase{"DefaultLanguage", {}, {{5, "Zugriff verweigert\r\n"}},
                      "installer not started (Windows error 5: Zugriff verweigert)"},
        ErrorTextCase{"NoTextAtAll", {}, {}, "installer not started (Windows error 5)"},
        ErrorTextCase{"LineBreaksInside", {{5, "Access\r\nis\r\n\r\ndenied.  \r\n"}}, {},
                      "installer not started (Windows error 5: Access is denied.)"},
        ErrorTextCase{"OnlyLineBreaks", {{5, "\r\n"}}, {}, "installer not started (Windows error 5)"}),
    [](const ::testing::TestParamInfo<ErrorTextCase>& info) { return std::string(info.param.name); });

TEST_F(RunLogTest, MarkerThatIsNotThereIsNoErrorButOtherFailuresAre) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    ZipEntries({"base.zip", "agent.zip", "locked.zip"});
    // base: the marker folder exists but holds no marker; locked: a marker that cannot go.
    AddFolder("C:\\Program Files\\Common Files\\Novell\\ni");
    RemoveRegistryValue(kWindowsKey, "CommonFilesDir");
    SetRegistryString(kWindowsKey, "CommonFilesDir", "C:\\Program Files\\Common Files");

    Run("/s");

    const Lines lines = LogLines("C:\\LOGS\\SETUP.LOG");
    const std::string dir = "C:\\Program Files\\Common Files\\Novell\\ni\\";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "marker absent: " + dir + "base.ver"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "marker absent: " + dir + "agent.ver"), lines.end());
}

TEST_F(RunLogTest, MarkerInAMissingFolderIsAbsentAndOneThatCannotGoIsAnError) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    ZipEntries({"base.zip", "locked.zip"});
    world().listings[".\\install\\zip\\*.zip"] = {"base.zip"};
    SetRegistryString(kWindowsKey, "CommonFilesDir", "C:\\Nowhere");

    Run("/s");

    const Lines lines = LogLines("C:\\LOGS\\SETUP.LOG");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "marker absent: C:\\Nowhere\\Novell\\ni\\base.ver"),
              lines.end()) << ::testing::PrintToString(lines);
}

// --- the network client's record in either registry view --------------------------------

struct ViewCase {
    const char* name;
    bool underWow64;
    bool in32BitView;                      // the record as the fixture has it, 4.91
    std::optional<unsigned long> minor64;  // a record 4.<minor64> in the 64-bit view
    int exitCode;
    Lines boxes;
    Lines clientLines;   // the log's network client lines
    bool asks64BitView;  // whether a key is opened in the 64-bit view at all
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class RegistryViewTest : public RunLogTest, public ::testing::WithParamInterface<ViewCase> {};

const char kNotInstalledBox[] =
    "Novell Client for Windows is not installed on the computer.\n\nPlease install the Novell "
    "Client prior to installing the Corvalin Tessarin Backup components.\n";
const char kTooOldBox[] =
    "Novell Client version 4.80 or higher is recommended to install this product.\n\n";
const char kMissingIn32[] =
    "network client: key HKLM\\SOFTWARE\\Novell not opened in the 32-bit registry view (Windows error 2: The system cannot "
    "find the file specified.)";
const char kReading64[] =
    "network client: the record is missing from the 32-bit registry view; the 64-bit registry "
    "view is read";

TEST_P(RegistryViewTest, RecordMissingFromThe32BitViewIsReadFromThe64BitViewUnderWow64) {
    const ViewCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    if (!c.in32BitView) RemoveRegistryKey("SOFTWARE\\Novell");
    world().separate64BitView = true;
    RegistryKeyAt64("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    if (c.minor64) {
        RegistryKey& key = RegistryKeyAt64("SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion");
        key.values["majorversion"] = RegistryValue{kRegDword, {4, 0, 0, 0}};
        key.values["minorversion"] =
            RegistryValue{kRegDword, {static_cast<unsigned char>(*c.minor64), 0, 0, 0}};
    }
    if (!c.underWow64) world().wow64Process2 = std::make_pair<unsigned short, unsigned short>(0, 0x14C);

    EXPECT_EQ(Run("/s"), c.exitCode);

    EXPECT_EQ(BoxTexts(), c.boxes);
    Lines client;
    for (const std::string& line : LogLines("C:\\LOGS\\SETUP.LOG"))
        if (line.rfind("network client:", 0) == 0) client.push_back(line);
    EXPECT_EQ(client, c.clientLines);
    bool asked64 = false;
    // The client's record only: the context lines read their own keys in
    // the view they need.
    for (const RegistryOpen& open : world().registryOpens)
        if (open.subKey.find("Novell") != std::string::npos)
            asked64 = asked64 || (open.access & 0x100ul) != 0;
    EXPECT_EQ(asked64, c.asks64BitView);
    for (const RegistryOpen& open : world().registryOpens)
        EXPECT_EQ(open.access & ~0x100ul, 0x20019ul) << open.subKey << ": KEY_READ only";
}

INSTANTIATE_TEST_SUITE_P(
    Views, RegistryViewTest,
    ::testing::Values(
        ViewCase{"FoundOnlyIn64BitView", true, false, 91ul, 0, {},
                 {kMissingIn32, kReading64,
                  "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion "
                  "opened in the 64-bit registry view",
                  "network client: value MajorVersion = 4 (type 4, 4 bytes) in the 64-bit registry view",
                  "network client: value MinorVersion = 91 (type 4, 4 bytes) in the 64-bit registry view",
                  "network client: version 4.91 in the 64-bit registry view, 4.80 or later"},
                 true},
        ViewCase{"TooOldIn64BitView", true, false, 79ul, 0, {kTooOldBox},
                 {kMissingIn32, kReading64,
                  "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion "
                  "opened in the 64-bit registry view",
                  "network client: value MajorVersion = 4 (type 4, 4 bytes) in the 64-bit registry view",
                  "network client: value MinorVersion = 79 (type 4, 4 bytes) in the 64-bit registry view",
                  "network client: version 4.79 in the 64-bit registry view, older than 4.80"},
                 true},
        ViewCase{"InNeitherView", true, false, std::nullopt, 1, {kNotInstalledBox},
                 {kMissingIn32, kReading64,
                  "network client: key HKLM\\SOFTWARE\\Novell not opened in the 64-bit registry "
                  "view (Windows error 2: The system cannot find the file specified.)"},
                 true},
        // Found in our own view: the 64-bit view is not asked, whatever it holds.
        ViewCase{"FoundIn32BitViewAsBefore", true, true, 70ul, 0, {},
                 {"network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion "
                  "opened in the 32-bit registry view",
                  "network client: value MajorVersion = 4 (type 4, 4 bytes) in the 32-bit registry view",
                  "network client: value MinorVersion = 91 (type 4, 4 bytes) in the 32-bit registry view",
                  "network client: version 4.91 in the 32-bit registry view, 4.80 or later"},
                 false},
        // 32-bit Windows has one view.
        ViewCase{"NotUnderWow64", false, false, 91ul, 1, {kNotInstalledBox}, {kMissingIn32}, false}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST_F(RunLogTest, KeyClosedToUsInThe32BitViewDecidesThereAndThe64BitViewIsNotRead) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    RegistryKeyAt("SOFTWARE\\Novell").allowsRead = false;
    world().separate64BitView = true;
    RegistryKeyAt64("SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion");

    EXPECT_EQ(Run("/s"), 1);

    EXPECT_EQ(BoxTexts(), Lines{kNotInstalledBox});
    for (const RegistryOpen& open : world().registryOpens)
        if (open.subKey.find("Novell") != std::string::npos)
            EXPECT_EQ(open.access & 0x100ul, 0ul) << open.subKey;
}

// --- the log's folders and reparse points -------------------------------------------------

TEST_F(RunLogTest, MissingFoldersAreMadeForAdministratorsOnlyBelowTheRoot) {
    Profile("GENERAL", "LOG_FILE", "%ProgramData%\\Vendor\\Logs\\setup.log");
    world().environment["PROGRAMDATA"] = "C:\\ProgramData";
    world().writableFolders = {"C:\\PROGRAMDATA"};
    AddFolder("C:\\ProgramData");

    EXPECT_EQ(Run("/s"), 0);

    ASSERT_EQ(world().madeFolders.size(), 2u);
    EXPECT_EQ(world().madeFolders[0].path, "C:\\ProgramData\\Vendor");
    EXPECT_EQ(world().madeFolders[1].path, "C:\\ProgramData\\Vendor\\Logs");
    // Owner Rights, not the token's user: whoever made the folder.
    for (const FolderMade& made : world().madeFolders)
        EXPECT_EQ(made.sddl, "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-3-4)") << made.path;
    EXPECT_EQ(LineBeginning(LogLines("C:\\PROGRAMDATA\\VENDOR\\LOGS\\SETUP.LOG"), "log folder made: "),
              "log folder made: C:\\ProgramData\\Vendor, with the folders below it, for "
              "SYSTEM, Administrators and its owner (the account that made it) only");
    EXPECT_EQ(world().fileOpens.back().flagsAndAttributes, 0x00200000ul)
        << "FILE_FLAG_OPEN_REPARSE_POINT: a link planted as the file is not followed";
}

TEST_F(RunLogTest, ExistingFolderStaysAsItIs) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(world().madeFolders.size(), 0u);
    EXPECT_EQ(LogLines("C:\\LOGS\\SETUP.LOG").front(), "setup.exe 1.0.0.0 started: C:\\Set\\setup.exe");
}

struct FolderCase {
    const char* name;
    std::string logFile;
    std::set<std::string> failingFolders;
    Lines made;          // folders made, in order
    std::string written; // the log file; "" for none
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class LogFolderTest : public RunLogTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(LogFolderTest, FoldersAreMadeBelowAnExistingRootOrNoLogAndTheRunIsTheSame) {
    const FolderCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", c.logFile);
    Profile("PostInstall", "Command1", "after.exe");
    world().failingFolders = c.failingFolders;
    world().writableFolders = {"\\\\SERVER\\LOGS"};

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd /s", "after.exe"}));
    Lines made;
    for (const FolderMade& folder : world().madeFolders) made.push_back(folder.path);
    EXPECT_EQ(made, c.made);
    Lines files;
    for (const auto& file : world().writtenFiles)
        if (!file.second.bytes.empty()) files.push_back(file.first);
    EXPECT_EQ(files, c.written.empty() ? Lines{} : Lines{c.written});
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LogFolderTest,
    ::testing::Values(
        FolderCase{"OnADrive", "C:\\A\\B\\setup.log", {}, {"C:\\A", "C:\\A\\B"}, "C:\\A\\B\\SETUP.LOG"},
        FolderCase{"OnAShare", "\\\\server\\logs\\PC042\\setup.log", {},
                   {"\\\\server\\logs\\PC042"}, "\\\\SERVER\\LOGS\\PC042\\SETUP.LOG"},
        // The share itself is never made: a missing one gives no log.
        FolderCase{"ShareMissing", "\\\\server\\nothing\\setup.log", {}, {}, ""},
        FolderCase{"FolderCannotBeMade", "C:\\A\\B\\setup.log", {"C:\\A\\B"}, {"C:\\A"}, ""},
        FolderCase{"RootedAtTheCurrentDrive", "\\A\\setup.log", {}, {}, ""}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

struct ReparseCase {
    const char* name;
    std::string reparsePoint;   // the path that is a junction or symbolic link
};

void PrintTo(const ReparseCase& c, std::ostream* os) { *os << c.name; }

class ReparseTest : public RunLogTest, public ::testing::WithParamInterface<ReparseCase> {};

TEST_P(ReparseTest, NoLogThroughAJunctionOrALinkAndNothingElseChanges) {
    const ReparseCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", "C:\\ProgramData\\Vendor\\Logs\\setup.log");
    Profile("PostInstall", "Command1", "after.exe");
    AddFolder("C:\\ProgramData");
    AddFolder("C:\\ProgramData\\Vendor");
    AddFolder("C:\\ProgramData\\Vendor\\Logs");
    PutFileBytes("C:\\ProgramData\\Vendor\\Logs\\setup.log", "", 0x20);
    world().files[Upper(c.reparsePoint)].attributes |= 0x400;   // FILE_ATTRIBUTE_REPARSE_POINT

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd /s", "after.exe"}));
    EXPECT_EQ(FileBytesOf("C:\\ProgramData\\Vendor\\Logs\\setup.log"), "");
    EXPECT_EQ(world().madeFolders.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ReparseTest,
    ::testing::Values(ReparseCase{"FolderBelowTheRoot", "C:\\ProgramData"},
                      ReparseCase{"InnerFolder", "C:\\ProgramData\\Vendor"},
                      ReparseCase{"LogsFolder", "C:\\ProgramData\\Vendor\\Logs"},
                      ReparseCase{"TheFileItself", "C:\\ProgramData\\Vendor\\Logs\\setup.log"}),
    [](const ::testing::TestParamInfo<ReparseCase>& info) { return std::string(info.param.name); });

// --- the log's path however it is spelled, and the folders held on its way --------------

const char kLogs[] = "C:\\ProgramData\\Vendor\\Logs";
const char kLogFile[] = "C:\\PROGRAMDATA\\VENDOR\\LOGS\\SETUP.LOG";

enum class SeenBy { Nobody, Path, Handle, PathAndHandle };

struct SpellingCase {
    const char* name;
    std::string logFile;
    std::string link;          // a folder or the file that is a junction or link; "" for none
    SeenBy seenBy;             // who tells that it is one
    unsigned long links;       // the log file's hard links
    bool written;              // the log lands in kLogFile
};

void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }

class LogSpellingTest : public RunLogTest, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(LogSpellingTest, EverySpellingOfThePathIsWalkedOrRefusedAndTheRunIsTheSame) {
    const SpellingCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", c.logFile);
    Profile("PostInstall", "Command1", "after.exe");
    AddFolder("C:\\ProgramData");
    AddFolder("C:\\ProgramData\\Vendor");
    AddFolder(kLogs);
    PutFileBytes(std::string(kLogs) + "\\setup.log", "", 0x20);
    world().files[kLogFile].links = c.links;
    if (c.link == "C:") world().files["C:"] = FileEntry{0x10, true, "C:"};   // the drive's root
    if (!c.link.empty()) {
        FileEntry& entry = world().files[Upper(c.link)];
        const unsigned long plain = entry.attributes;
        const unsigned long link = plain | 0x400;   // FILE_ATTRIBUTE_REPARSE_POINT
        entry.attributes = c.seenBy == SeenBy::Path || c.seenBy == SeenBy::PathAndHandle ? link : plain;
        entry.attributesByHandle =
            c.seenBy == SeenBy::Handle || c.seenBy == SeenBy::PathAndHandle ? link : plain;
    }

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(StartedCommandLines(), (Lines{"install.cmd /s", "after.exe"}));
    EXPECT_EQ(BoxTexts(), Lines{});
    EXPECT_EQ(world().madeFolders.size(), 0u);
    if (!c.written) {
        EXPECT_EQ(FileBytesOf(kLogFile), "");
        return;
    }
    const Lines lines = LogLines(kLogFile);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "exit code 0: success");
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, LogSpellingTest,
    ::testing::Values(
        SpellingCase{"Backslashes", "C:\\ProgramData\\Vendor\\Logs\\setup.log", "", SeenBy::Nobody, 1, true},
        SpellingCase{"Slashes", "C:/ProgramData/Vendor/Logs/setup.log", "", SeenBy::Nobody, 1, true},
        SpellingCase{"Mixed", "C:\\ProgramData/Vendor\\Logs/setup.log", "", SeenBy::Nobody, 1, true},
        SpellingCase{"DoubledBackslashes", "C:\\\\ProgramData\\\\Vendor\\Logs\\setup.log", "",
                     SeenBy::Nobody, 1, true},
        // Device paths reach the system unchanged: never walked, never written.
        SpellingCase{"Win32FilePrefix", "\\\\?\\C:\\ProgramData\\Vendor\\Logs\\setup.log", "",
                     SeenBy::Nobody, 1, false},
        SpellingCase{"DevicePrefix", "\\\\.\\C:\\ProgramData\\Vendor\\Logs\\setup.log", "",
                     SeenBy::Nobody, 1, false},
        SpellingCase{"Win32FilePrefixWithSlashes", "//?/C:/ProgramData/Vendor/Logs/setup.log", "",
                     SeenBy::Nobody, 1, false},
        SpellingCase{"DevicePrefixWithSlashes", "//./C:/ProgramData/Vendor/Logs/setup.log", "",
                     SeenBy::Nobody, 1, false},
        SpellingCase{"NtPrefix", "\\??\\C:\\ProgramData\\Vendor\\Logs\\setup.log", "", SeenBy::Nobody,
                     1, false},
        // A link at each level, told by the handle as Windows tells it...
        SpellingCase{"LinkBelowTheRootByHandle", "C:/ProgramData/Vendor/Logs/setup.log",
                     "C:\\ProgramData", SeenBy::Handle, 1, false},
        SpellingCase{"LinkInTheMiddleByHandle", "C:/ProgramData\\Vendor/Logs\\setup.log",
                     "C:\\ProgramData\\Vendor", SeenBy::Handle, 1, false},
        SpellingCase{"LinkAsTheLogsFolderByHandle", "C:\\ProgramData\\Vendor\\Logs/setup.log", kLogs,
                     SeenBy::Handle, 1, false},
        SpellingCase{"LinkAsTheFileByHandle", "C:/ProgramData/Vendor/Logs/setup.log",
                     "C:\\ProgramData\\Vendor\\Logs\\setup.log", SeenBy::Handle, 1, false},
        // ... and by the path alone, as Wine tells it for a Unix link.
        SpellingCase{"LinkBelowTheRootByPath", "C:/ProgramData/Vendor/Logs/setup.log",
                     "C:\\ProgramData", SeenBy::Path, 1, false},
        SpellingCase{"LinkInTheMiddleByPath", "C:\\ProgramData/Vendor/Logs/setup.log",
                     "C:\\ProgramData\\Vendor", SeenBy::Path, 1, false},
        SpellingCase{"Win32FilePrefixToALinkedFolder", "\\\\?\\C:\\ProgramData\\Vendor\\Logs\\setup.log",
                     kLogs, SeenBy::Path, 1, false},
        SpellingCase{"LinkAsTheLogsFolderByPathAndHandle", "C:/ProgramData/Vendor/Logs/setup.log",
                     kLogs, SeenBy::PathAndHandle, 1, false},
        // A second name of the file may be anybody's file.
        SpellingCase{"HardLinkedFile", "C:\\ProgramData\\Vendor\\Logs\\setup.log", "", SeenBy::Nobody,
                     2, false},
        // Wine calls every drive's root a link by path: the root is asked by handle only.
        SpellingCase{"RootALinkByPathOnly", "C:/ProgramData/Vendor/Logs/setup.log", "C:",
                     SeenBy::Path, 1, true},
        SpellingCase{"RootALinkByHandle", "C:/ProgramData/Vendor/Logs/setup.log", "C:",
                     SeenBy::Handle, 1, false}),
    [](const ::testing::TestParamInfo<SpellingCase>& info) { return std::string(info.param.name); });

TEST_F(RunLogTest, EveryFolderFromTheRootDownIsHeldUntilTheFileIsOpen) {
    Profile("GENERAL", "LOG_FILE", "C:/ProgramData/Vendor/Logs/setup.log");
    AddFolder("C:\\ProgramData");
    AddFolder("C:\\ProgramData\\Vendor");

    EXPECT_EQ(Run("/s"), 0);

    ASSERT_EQ(world().fileOpens.size(), 1u);
    const FileOpen& log = world().fileOpens.front();
    EXPECT_TRUE(log.wide);
    EXPECT_EQ(log.name, "C:\\ProgramData\\Vendor\\Logs\\setup.log");
    EXPECT_EQ(log.heldFolders, (Lines{"C:\\", "C:\\PROGRAMDATA", "C:\\PROGRAMDATA\\VENDOR",
                                      "C:\\PROGRAMDATA\\VENDOR\\LOGS"}));
    Lines opened;
    for (const FolderOpen& folder : world().folderOpens) {
        if (!folder.opened) continue;
        opened.push_back(folder.path);
        EXPECT_EQ(folder.desiredAccess, 0x21ul) << "FILE_LIST_DIRECTORY | FILE_TRAVERSE";
        EXPECT_EQ(folder.shareMode, 0x3ul) << "read and write, never delete: no rename";
        EXPECT_EQ(folder.flagsAndAttributes, 0x02200000ul)
            << "FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT";
    }
    // The missing Logs folder is made, then opened and held like the others.
    EXPECT_EQ(opened, (Lines{"C:\\", "C:\\ProgramData", "C:\\ProgramData\\Vendor",
                             "C:\\ProgramData\\Vendor\\Logs"}));
    EXPECT_EQ(log.desiredAccess, 0x5ul) << "FILE_APPEND_DATA | FILE_READ_DATA";
    EXPECT_EQ(log.flagsAndAttributes, 0x00200000ul);
}

TEST_F(RunLogTest, ShareRootIsHeldAndTheLogLandsBelowIt) {
    Profile("GENERAL", "LOG_FILE", "//server/logs/PC042.log");
    world().writableFolders = {"\\\\SERVER\\LOGS"};

    EXPECT_EQ(Run("/s"), 0);

    ASSERT_EQ(world().fileOpens.size(), 1u);
    EXPECT_EQ(world().fileOpens.front().heldFolders, Lines{"\\\\SERVER\\LOGS\\"});
    EXPECT_FALSE(FileBytesOf("\\\\server\\logs\\PC042.log").empty());
}

struct AccessCase {
    const char* name;
    std::string logFile;
    std::map<std::string, unsigned> driveTypes;
    std::string sddl;
    std::string line;   // the log's second line
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class FolderAccessTest : public RunLogTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(FolderAccessTest, MadeFoldersAdmitSystemAdministratorsAndTheirOwnerProtectedOnlyLocally) {
    const AccessCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", c.logFile);
    world().driveTypes = c.driveTypes;
    world().writableFolders = {"\\\\SERVER\\LOGS"};

    EXPECT_EQ(Run("/s"), 0);

    ASSERT_EQ(world().madeFolders.size(), 2u);
    for (const FolderMade& made : world().madeFolders) EXPECT_EQ(made.sddl, c.sddl) << made.path;
    std::string file = c.logFile;
    std::replace(file.begin(), file.end(), '/', '\\');
    const Lines lines = LogLines(Upper(file));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Places, FolderAccessTest,
    ::testing::Values(
        AccessCase{"LocalDisk", "C:\\A\\B\\setup.log", {},
                   "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-3-4)",
                   "log folder made: C:\\A, with the folders below it, for SYSTEM, Administrators "
                   "and its owner (the account that made it) only"},
        // A mapped network drive is a share: what the share's folder passes on stays.
        AccessCase{"NetworkDrive", "N:\\A\\B\\setup.log", {{"N:\\", 4u}},
                   "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-3-4)",
                   "log folder made on a share: N:\\A, with the folders below it, for SYSTEM, "
                   "Administrators and its owner (the account that made it), and whom the share's "
                   "folder lets in by inheritance"},
        AccessCase{"UncPath", "\\\\server\\logs\\PC042\\run\\setup.log", {},
                   "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-3-4)",
                   "log folder made on a share: \\\\server\\logs\\PC042, with the folders below it, "
                   "for SYSTEM, Administrators and its owner (the account that made it), and whom "
                   "the share's folder lets in by inheritance"},
        AccessCase{"UncPathWithSlashes", "//server/logs/PC042/run/setup.log", {},
                   "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-3-4)",
                   "log folder made on a share: \\\\server\\logs\\PC042, with the folders below it, "
                   "for SYSTEM, Administrators and its owner (the account that made it), and whom "
                   "the share's folder lets in by inheritance"}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.name); });

TEST_F(RunLogTest, NameInAnotherScriptIsExpandedInUtf16AndNamesTheRightFile) {
    // "Юрий": the ANSI code page (1252) spells it "????", a best-fit twin's name.
    world().environment["USERNAME"] = "\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9";
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\%USERNAME%\\setup.log");

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_FALSE(FileBytesOf("C:\\Logs\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9\\setup.log").empty());
    EXPECT_EQ(world().writtenFiles.count("C:\\LOGS\\????\\SETUP.LOG"), 0u);
    ASSERT_EQ(world().madeFolders.size(), 1u);
    EXPECT_EQ(world().madeFolders[0].path, "C:\\Logs\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9");
    const Lines lines = LogLines("C:\\LOGS\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9\\SETUP.LOG");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "log folder made: C:\\Logs\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9, with the "
                        "folders below it, for SYSTEM, Administrators and its owner (the account "
                        "that made it) only")
        << "whole, in UTF-8";
}

TEST_F(RunLogTest, NameWithHalfACharacterOfTheCodePageGivesNoLog) {
    world().ansiCodePage = 932;
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup\x83");

    EXPECT_EQ(Run("/s"), 0);

    for (const auto& file : world().writtenFiles) ADD_FAILURE() << "a log at " << file.first;
}

TEST_F(RunLogTest, DoubleByteNameIsConvertedWhole) {
    world().ansiCodePage = 932;
    // "テスト" in code page 932: 83 65 83 58 83 67, the trail bytes 'e', 'X', 'g'.
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\\x83\x65\x83\x58\x83\x67.log");

    EXPECT_EQ(Run("/s"), 0);

    ASSERT_EQ(world().fileOpens.size(), 1u);
    EXPECT_TRUE(world().fileOpens.front().wide);
    const std::u16string name = Utf16(world().fileOpens.front().name);
    EXPECT_EQ(name, u"C:\\Logs\\\u30C6\u30B9\u30C8.log") << "each lead byte with its trail byte";
}

}  // namespace
