// The run log on a real system: its lines and stamps, where LOG_FILE puts it,
// that runs append to it, and that a log that cannot be written changes
// nothing else about the run.
#include <cstdio>
#include <cstdlib>

#include "harness.h"
#include "test_text.h"

using e2e::Finished;
using e2e::LanguageSection;
using e2e::Record;

namespace {

// Goes into the profile as MESSAGE_TITLE and comes back as the caption the tests expect on the
// warning box.
const char kTitle[] = "Log Setup";
// The two newlines at the end belong to the box text and are compared exactly; the log shows the
// same newlines escaped.
const char kVersionWarning[] =
    "Novell Client version 4.80 or higher is recommended to install this product.\n\n";

// "YYYY-MM-DD HH:MM:SS.mmm", which sorts as the times do.
std::string LocalStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The stamp takes 23 characters and the terminating null. Zero padding is what makes text
    // order equal time order: "09" sorts before "10", a bare "9" would not.
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

using e2e::LogLine;
using e2e::ParseLog;
using e2e::Texts;

class RunLogTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        if (!SetUpWithStandIns({"installer.exe", "cmd1.exe", "cmd2.exe"})) return;
        // 4.91 is above the recommended 4.80, so no warning box comes up. Tests that want the box
        // arrange 4.79 afterwards.
        ArrangeClient(4, 91);
    }
    void TearDown() override {
        // Tests set these in their own process, where they would outlast the test and reach the
        // next one. Clearing a variable that was not set does no harm.
        SetEnvironmentVariableA("E2E_LOG_DIR", nullptr);
        SetEnvironmentVariableA("E2E_HX", nullptr);
        LauncherTest::TearDown();
    }

    // logFile is written as it stands, so references such as %TEMP% reach the launcher unexpanded,
    // while the tests' own %R mark must be replaced before the call. There is no Command3, which
    // ends the post-install chain after two commands.
    void WriteLogProfile(const std::string& logFile) {
        WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe", "LOG_FILE=" + logFile,
                      "[" + LanguageSection() + "]", std::string("MESSAGE_TITLE=") + kTitle,
                      "[PostInstall]", "Command1=cmd1.exe /first", "Command2=cmd2.exe"});
    }

    // The stamps lie within the run, in order, each line with the launcher's
    // process id.
    void ExpectStampedWithin(const std::vector<LogLine>& lines, const std::string& before,
                             const std::string& after, unsigned long processId) {
        // Starting from the time before the launch checks the first line against the start of the
        // run as well. Equal stamps pass, since several lines can fall into one millisecond: .100,
        // .120, .120 is in order, .120, .110 is not.
        std::string previous = before;
        for (const LogLine& line : lines) {
            EXPECT_LE(previous, line.stamp) << line.text;
            EXPECT_LE(line.stamp, after) << line.text;
            EXPECT_EQ(processId, line.processId) << line.text;
            previous = line.stamp;
        }
    }

    std::string LogIn(const std::string& path) const { return e2e::ReadBytes(path); }
};

TEST_F(RunLogTest, TypicalRunTellsEveryStepWithStampAndProcessId) {
    const std::string log = Root() + "\\logs\\setup.log";
    e2e::MakeDirectories(Root() + "\\logs");
    WriteLogProfile(log);
    AddZip("base.zip");
    AddZip("agent.zip");
    AddMarker("base.ver", "stale");
    const std::string templatePath = Root() + "\\silent.ini";
    e2e::WriteBytes(templatePath, "[Silent]\r\n");
    // A fresh record of success counts, whatever the installer's exit code.
    Behave("installer", "ExitCode", "1603");
    Behave("installer", "SleepMs", "300");
    InstallerRecordsStatus("installer", "1");
    Behave("cmd2", "ExitCode", "7");
    const std::string depth = std::getenv("LAUNCHER_E2E_DEPTH") ? std::getenv("LAUNCHER_E2E_DEPTH") : "";
    ASSERT_FALSE(depth.empty()) << "the fixture names its screen depth";

    const std::string before = LocalStamp();
    WatchedRun run = Launch("/quiet template=" + templatePath);
    const std::string after = LocalStamp();

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    const std::vector<LogLine> lines = ParseLog(LogIn(log));
    ExpectStampedWithin(lines, before, after, run.processId);
    const std::string markers = MarkerDir();
    ASSERT_EQ(1u, StartsOf("installer").size());
    ASSERT_EQ(1u, StartsOf("cmd1").size());
    ASSERT_EQ(1u, StartsOf("cmd2").size());
    std::vector<std::string> expected = {"setup.exe 1.0.0.0 started: " + LauncherPath()};
    for (const std::string& line : e2e::ContextLines()) expected.push_back(line);
    for (const std::string& line : std::vector<std::string>{
             "arguments: /quiet template=" + templatePath,
             "profile " + InSet("nissetup.ini") + ": found",
             "language section: [" + LanguageSection() + "]",
             "EXIT_CODES=\"\": 0 and 1",
             "UNATTENDED=\"\": off",
             "message boxes: shown, the window station is visible",
             "run guard Global\\Corvalin.Tessarin.Setup taken",
             "TIME_LIMIT=\"\": no time limit",
             "common files directory: " + CommonFilesDir(),
             "marker absent: " + markers + "\\agent.ver",
             "marker deleted: " + markers + "\\base.ver",
             "template \"" + e2e::Upper(templatePath) + "\" passed: it exists and is writable",
             "colour depth: " + depth + " bits per pixel",
             "network client: key HKLM\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion opened in "
             "the 32-bit registry view",
             "network client: value MajorVersion = 4 (type 4, 4 bytes) in the 32-bit registry view",
             "network client: value MinorVersion = 91 (type 4, 4 bytes) in the 32-bit registry view",
             "network client: version 4.91 in the 32-bit registry view, 4.80 or later",
             "installer: installer.exe /quiet template=" + templatePath,
             "installer started, process id " + std::to_string(StartsOf("installer")[0].processId),
             "installer ended after <t> s with exit code 1603",
             "status file " + StatusFile() + ": InstallStatus=\"1\", written during this run",
             "success: InstallStatus begins with 1",
             "post-install Command1: cmd1.exe /first",
             "Command1 started, process id " + std::to_string(StartsOf("cmd1")[0].processId),
             "Command1 ended after <t> s with exit code 0",
             "post-install Command2: cmd2.exe",
             "Command2 started, process id " + std::to_string(StartsOf("cmd2")[0].processId),
             "Command2 ended after <t> s with exit code 7",
             "post-install chain done, Command3 is missing or empty: 2 ran, 1 of them ended with a "
             "non-zero exit code, 0 could not be started",
             "exit code 0: success recorded in the status file, though the installer ended with 1603",
         })
        expected.push_back(line);
    // Process ids are the started programs' own; only the times are left out.
    std::vector<std::string> texts = e2e::Timeless(Texts(lines));
    for (size_t i = 0; i < texts.size() && i < lines.size(); ++i)
        if (lines[i].text.find(" started, process id ") != std::string::npos) texts[i] = lines[i].text;
    EXPECT_EQ(expected, texts);
    // The installer sleeps 300 ms: its time is measured, not made up.
    double installerTime = -1;
    for (const LogLine& line : lines)
        if (line.text.rfind("installer ended after ", 0) == 0) installerTime = e2e::ElapsedOf(line.text);
    EXPECT_GE(installerTime, 0.3);
    EXPECT_LT(installerTime, 30.0);
}

TEST_F(RunLogTest, BoxIsLoggedBeforeItIsShownAndTheStopIsTheLastLine) {
    const std::string log = Root() + "\\setup.log";
    WriteLogProfile(log);
    ArrangeClient(4, 79);
    // What the log holds while the warning box is up.
    std::string whileShown;
    WatchOptions options;
    options.onBox = [&](const SeenBox&) { whileShown = LogIn(log); };

    WatchedRun run = Launch("/s", options);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{{kTitle, kVersionWarning}}), run.boxes);
    const std::vector<std::string> shown = Texts(ParseLog(whileShown));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ("message box NOVELL_VERSION_INVALID shown: caption \"Log Setup\", text \"Novell "
              "Client version 4.80 or higher is recommended to install this product.\\n\\n\"",
              shown.back());
    const std::vector<std::string> all = Texts(ParseLog(LogIn(log)));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ("exit code 1: installer recorded no success: its status file was not found",
              all.back());
}

TEST_F(RunLogTest, RunsAppendAndEarlierLinesStay) {
    const std::string log = Root() + "\\setup.log";
    // A log this version began: the UTF-8 mark, then its lines.
    const std::string earlier = "\xEF\xBB\xBF" "2026-01-02 03:04:05.006 [99] exit code 1\r\n";
    e2e::WriteBytes(log, earlier);
    WriteLogProfile(log);
    InstallerRecordsStatus("installer", "1");

    WatchedRun first = Launch("/first");
    WatchedRun second = Launch("/second");

    ASSERT_TRUE(Finished(first));
    ASSERT_TRUE(Finished(second));
    const std::string bytes = LogIn(log);
    EXPECT_EQ(0u, bytes.rfind(earlier, 0)) << "the earlier run's line must stay first";
    std::vector<LogLine> lines = ParseLog(bytes);
    std::vector<std::string> starts;
    std::vector<unsigned long> ids;
    for (const LogLine& line : lines) {
        if (line.text.rfind("arguments: ", 0) == 0 || line.text.rfind("exit code", 0) == 0) {
            starts.push_back(line.text);
            ids.push_back(line.processId);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"exit code 1", "arguments: /first", "exit code 0: success",
                                        "arguments: /second", "exit code 0: success"}),
              starts);
    ASSERT_EQ(5u, ids.size());
    EXPECT_EQ((std::vector<unsigned long>{99, first.processId, first.processId, second.processId,
                                          second.processId}),
              ids);
}

TEST_F(RunLogTest, LogHeldOpenByAReaderAndAnotherWriterIsStillWritten) {
    const std::string log = Root() + "\\shared.log";
    e2e::WriteBytes(log, "\xEF\xBB\xBF");
    WriteLogProfile(log);
    InstallerRecordsStatus("installer", "1");
    HANDLE reader = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE writer = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    auto writeOther = [&](const char* text) {
        const std::string line = std::string("2026-01-02 03:04:05.006 [1] ") + text + "\r\n";
        DWORD written = 0;
        WriteFile(writer, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    };

    writeOther("another run, before");
    WatchedRun run = Launch("/s");
    writeOther("another run, after");
    CloseHandle(writer);
    CloseHandle(reader);

    ASSERT_TRUE(Finished(run));
    const std::vector<std::string> texts = Texts(ParseLog(LogIn(log)));
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ("another run, before", texts.front());
    EXPECT_EQ("setup.exe 1.0.0.0 started: " + LauncherPath(), texts[1]) << "appended, not over it";
    EXPECT_EQ("exit code 0: success", texts[texts.size() - 2]);
    EXPECT_EQ("another run, after", texts.back());
}

// ----- where LOG_FILE puts the log ----------------------------------------------------

struct PlaceCase {
    // Becomes part of the test's name, so it must be unique in its suite and made of characters
    // GoogleTest accepts there.
    const char* label;
    std::string logFile;    // %R: the scratch root
    std::string folder;     // made under the set before the run ("" for none)
    std::string expected;   // where the log must be: %R the root, %S the set, %C the
                            // computer's name, %T the TEMP folder
};

// GoogleTest finds this by argument type and prints the label in its messages; without it the
// parameter would appear as raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.label; }

using testtext::ReplaceAll;

std::string Variable(const char* name) {
    char value[MAX_PATH * 2] = "";
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    // The call returns 0 for an unset variable and the size needed when the buffer is too small.
    // Either way the result is empty, never a cut value: with 520 bytes, 519 characters still fit.
    return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

class LogPlaceTest : public RunLogTest, public ::testing::WithParamInterface<PlaceCase> {
protected:
    // For the expected column only. With root C:\t and computer PC1, "%R\shared\%C.log" becomes
    // C:\t\shared\PC1.log. A LOG_FILE value must not pass through here: the %T in "%TEMP%" would
    // be taken for a mark.
    std::string ExpectedPath(const std::string& pattern) const {
        char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
        DWORD size = sizeof computer;
        GetComputerNameA(computer, &size);
        return ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(pattern, "%R", Root()), "%S", SetDir()), "%C",
                               computer),
                       "%T", Variable("TEMP"));
    }
    // The path is worked out and the file deleted before the base class tears down what Root() and
    // SetDir() refer to.
    void TearDown() override {
        // A log outside the scratch root goes with the test.
        if (!GetParam().expected.empty()) DeleteFileA(ExpectedPath(GetParam().expected).c_str());
        RunLogTest::TearDown();
    }
};

TEST_P(LogPlaceTest, NameIsExpandedAndTakenFromTheLaunchersDirectory) {
    const PlaceCase& c = GetParam();
    ASSERT_FALSE(Variable("TEMP").empty());
    ASSERT_TRUE(SetEnvironmentVariableA("E2E_LOG_DIR", (Root() + "\\shared").c_str()));
    e2e::MakeDirectories(Root() + "\\shared");
    if (!c.folder.empty()) e2e::MakeDirectories(InSet(c.folder));
    WriteLogProfile(ReplaceAll(c.logFile, "%R", Root()));
    const std::string expected = ExpectedPath(c.expected);
    DeleteFileA(expected.c_str());

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    const std::vector<std::string> texts = Texts(ParseLog(LogIn(expected)));
    ASSERT_FALSE(texts.empty()) << "no log at " << expected;
    EXPECT_EQ("setup.exe 1.0.0.0 started: " + LauncherPath(), texts.front());
    EXPECT_EQ("exit code 1: installer recorded no success: its status file was not found",
              texts.back());
}

INSTANTIATE_TEST_SUITE_P(
    RunLog, LogPlaceTest,
    ::testing::Values(
        PlaceCase{"FullPath", "%R\\full.log", "", "%R\\full.log"},
        PlaceCase{"RelativeName", "setup.log", "", "%S\\setup.log"},
        PlaceCase{"RelativeSubfolder", "logs\\setup.log", "logs", "%S\\logs\\setup.log"},
        PlaceCase{"VariableAndComputerName", "%E2E_LOG_DIR%\\%COMPUTERNAME%.log", "",
                  "%R\\shared\\%C.log"},
        PlaceCase{"TempFolder", "%TEMP%\\nis-e2e-run-log.log", "", "%T\\nis-e2e-run-log.log"},
        PlaceCase{"MissingFoldersAreMade", "%R\\made\\for\\it\\setup.log", "",
                  "%R\\made\\for\\it\\setup.log"}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.label); });

// ----- a log that cannot be written -------------------------------------------------------

struct UnwritableCase {
    const char* label;
    std::string logFile;   // %R: the scratch root
    // Sets up the obstacle and receives the scratch root. A plain function pointer accepts only
    // lambdas without captures.
    void (*arrange)(const std::string& root);
};

void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.label; }

class UnwritableLogTest : public RunLogTest, public ::testing::WithParamInterface<UnwritableCase> {};

// The same run with and without a log it cannot write: the same boxes, the
// same starts, the same exit code, and no file made.
TEST_P(UnwritableLogTest, RunIsAsWithoutALog) {
    const UnwritableCase& c = GetParam();
    // Together with the recorded status this gives a run with a box, three program starts and exit
    // code 0, so a change in any of them would show.
    ArrangeClient(4, 79);
    InstallerRecordsStatus("installer", "1");
    // Must come before the tree is listed, so that folders made here count as already present.
    c.arrange(Root());
    WriteLogProfile(ReplaceAll(c.logFile, "%R", Root()));
    // record.log is left out of both listings, so a change to it during the run is not taken for
    // one made by the log.
    const e2e::Tree before = e2e::ListTree(Root(), {"record.log"});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{{kTitle, kVersionWarning}}), run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(1u, StartsOf("installer").size());
    EXPECT_EQ(1u, StartsOf("cmd1").size());
    EXPECT_EQ(1u, StartsOf("cmd2").size());
    EXPECT_EQ(e2e::Describe(before), e2e::Describe(e2e::ListTree(Root(), {"record.log"})))
        << "nothing may be made or changed for a log that cannot be written";
}

INSTANTIATE_TEST_SUITE_P(
    RunLog, UnwritableLogTest,
    ::testing::Values(
        UnwritableCase{"InsideAFile", "%R\\set\\setup.exe\\setup.log", [](const std::string&) {}},
        UnwritableCase{"FolderInItsPlace", "%R\\logdir",
                       [](const std::string& root) { e2e::MakeDirectories(root + "\\logdir"); }},
        // 120 variables of one letter each make a name of fewer than 511
        // characters from a value of more: the value was cut by its read.
        UnwritableCase{"ValueLongerThan511Characters",
                       "%R\\logs\\" + [] {
                           // Each reference has 8 characters and expands to one: 960 characters in
                           // the profile stand for only 120 in the name.
                           std::string many;
                           for (int i = 0; i < 120; ++i) many += "%E2E_HX%";
                           return many;
                       }() + ".log",
                       [](const std::string& root) {
                           e2e::MakeDirectories(root + "\\logs");
                           // Cleared again in RunLogTest::TearDown.
                           SetEnvironmentVariableA("E2E_HX", "x");
                       }},
        // Folders are made below an existing root only.
        UnwritableCase{"DriveMissing", "Q:\\no such drive\\setup.log", [](const std::string&) {}},
        UnwritableCase{"InvalidName", "%R\\bad|name?.log", [](const std::string&) {}}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.label); });

}  // namespace
