// The run log: what a run leaves behind for an administrator, where it goes,
// and that a log that cannot be written changes nothing else.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

const char kStamp[] = "2026-12-18 09:05:07.042 [4242] ";

class RunLogTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        world().writableFolders = {"C:\\SET", "C:\\LOGS"};
    }

    // The lines of a log file without their stamps; a line without the
    // expected stamp or line end shows as such.
    Lines LogLines(const std::string& upperPath) {
        auto file = world().writtenFiles.find(upperPath);
        if (file == world().writtenFiles.end()) return {"<no file " + upperPath + ">"};
        Lines lines;
        const std::string& bytes = file->second.bytes;
        for (size_t at = 0; at < bytes.size();) {
            size_t end = bytes.find("\r\n", at);
            if (end == std::string::npos) {
                lines.push_back("<unterminated: " + bytes.substr(at) + ">");
                break;
            }
            std::string line = bytes.substr(at, end - at);
            if (line.compare(0, sizeof kStamp - 1, kStamp) == 0)
                lines.push_back(line.substr(sizeof kStamp - 1));
            else
                lines.push_back("<unstamped: " + line + ">");
            at = end + 2;
        }
        return lines;
    }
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
    world().runTicks[installer] = 952490000;   // 95.249 s at 10 MHz
    world().runTicks["cmd1.exe /first"] = 12345;
    ZipEntries({"base.zip", "agent.x86.zip", "readme"});
    AddFolder("C:\\Program Files\\Common Files\\Novell\\ni");
    AddFile("C:\\Program Files\\Common Files\\Novell\\ni\\base.ver", 0x20);
    AddFile("C:\\silent.ini", 0x20);

    EXPECT_EQ(Run("TEMPLATE=C:\\silent.ini"), 3010);

    EXPECT_EQ(LogLines("C:\\LOGS\\SETUP.LOG"),
              Joined(Opening("TEMPLATE=C:\\silent.ini", "DETAILED"), {
                  "message boxes: shown, the window station is visible",
                  "common files directory: C:\\Program Files\\Common Files",
                  "marker deleted: C:\\Program Files\\Common Files\\Novell\\ni\\base.ver",
                  "marker absent: C:\\Program Files\\Common Files\\Novell\\ni\\agent.ver",
                  "template \"C:\\SILENT.INI\" passed: it exists and is writable",
                  "colour depth: 32 bits per pixel",
                  "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion "
                  "opened",
                  "network client: value MajorVersion = 4 (type 4, 4 bytes)",
                  "network client: value MinorVersion = 91 (type 4, 4 bytes)",
                  "network client: version 4.91, 4.80 or later",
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
                  "common files directory unknown, no markers removed: value CommonFilesDir not "
                  "read (Windows error 2: The system cannot find the file specified.)",
                  "template: none named",
                  "colour check passed over: nobody sees this window station",
                  "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation not opened "
                  "(Windows error 2: The system cannot find the file specified.)",
                  "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation is missing from "
                  "the 32-bit registry view and from the 64-bit registry view",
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
                  "common files directory: C:\\Program Files\\Common Files",
                  "packages: none found as .\\install\\zip\\*.zip (Windows error 3: The system "
                  "cannot find the path specified.)",
                  "template: none named",
                  "colour depth: 32 bits per pixel",
                  "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion "
                  "opened",
                  "network client: value MajorVersion = 4 (type 4, 4 bytes)",
                  "network client: value MinorVersion not read (Windows error 234: More data is "
                  "available.)",
                  "network client: version unreadable",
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
                  "exit code 1: installer stands on the launcher's own command line"}},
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
                  "no success: InstallStatus does not begin with 1",
                  "exit code 1: installer recorded no success"}},
        TailCase{"NoStatusFile", "/s", [] { TheWorld().ini.erase(kStatusFile); },
                 {"installer ended after 0.000 s with exit code 0",
                  "status file C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini: "
                  "not found",
                  "no success: InstallStatus does not begin with 1",
                  "exit code 1: installer recorded no success"}},
        TailCase{"StatusWithoutTheValue", "/s",
                 [] {
                     TheWorld().ini.erase(kStatusFile);
                     SetIniValue(kStatusFile, "Tessarin", "Other", "1");
                 },
                 {"status file C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini: "
                  "found, no InstallStatus value, last written 2025-08-18 15:13:20, before this run "
                  "started",
                  "no success: InstallStatus does not begin with 1",
                  "exit code 1: installer recorded no success"}},
        TailCase{"EarlierRunsSuccessAndAFailingInstaller", "/s",
                 [] { TheWorld().exitCodes["install.cmd /s"] = 1603; },
                 {"installer ended after 0.000 s with exit code 1603",
                  "status file C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini: "
                  "InstallStatus=\"1\", last written 2025-08-18 15:13:20, before this run started",
                  "no success: the installer ended with exit code 1603 and did not write the status "
                  "file during this run, so its InstallStatus=\"1\" is an earlier run's",
                  "exit code 1: installer failed and did not write its status file; the success "
                  "there is an earlier run's"}}),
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
    world().writtenFiles["C:\\LOGS\\SETUP.LOG"].bytes = "2026-12-17 08:00:00.000 [17] exit code 1\r\n";

    EXPECT_EQ(Run("/s"), 0);

    const std::string& bytes = world().writtenFiles["C:\\LOGS\\SETUP.LOG"].bytes;
    EXPECT_EQ(bytes.rfind("2026-12-17 08:00:00.000 [17] exit code 1\r\n", 0), 0u);
    EXPECT_NE(bytes.find(std::string(kStamp) + "setup.exe 1.0.0.0 started"), std::string::npos);
    const FileOpen& open = world().fileOpens.front();
    EXPECT_EQ(open.desiredAccess, 0x4ul) << "append only";
    EXPECT_EQ(open.shareMode, 0x7ul) << "readers and other runs may have it open";
    EXPECT_EQ(open.creationDisposition, 4ul) << "created when missing";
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

}  // namespace
