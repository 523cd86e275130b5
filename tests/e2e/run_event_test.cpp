// The run's event on a real system: Wine's ReportEventW stores nothing but
// traces its arguments and its string under WINEDEBUG=+eventlog, on the
// process's standard error; the source's key is in the real registry.
#include "harness.h"

using e2e::Finished;

namespace {

const char kSourceKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Corvalin Tessarin Setup";

class RunEventTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        if (!SetUpWithStandIns({"installer.exe"})) return;
        ArrangeClient(4, 91);
    }

    // Runs setup.exe /s; the event log's trace of the run (the case runs
    // with WINEDEBUG=+eventlog, its standard error in LAUNCHER_E2E_TRACE).
    std::string RunTraced(WatchedRun* run) {
        char path[MAX_PATH] = "";
        const DWORD n = GetEnvironmentVariableA("LAUNCHER_E2E_TRACE", path, sizeof path);
        EXPECT_TRUE(n > 0 && n < sizeof path) << "run by CTest, which names the trace";
        const size_t before = e2e::ReadBytes(path).size();
        *run = Launch("/s");
        const std::string trace = e2e::ReadBytes(path);
        return trace.size() >= before ? trace.substr(before) : trace;
    }
};

TEST_F(RunEventTest, EachRunReportsOneEventWithItsIdTypeAndText) {
    WriteRunProfile({}, "Event Setup");
    InstallerRecordsStatus("installer", "1");

    WatchedRun run;
    const std::string trace = RunTraced(&run);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    // Information (0x0004), category 0, event ID 1; one string: the last line,
    // then the log's path.
    EXPECT_NE(std::string::npos, trace.find("ReportEventW")) << trace;
    EXPECT_NE(std::string::npos, trace.find("0x0004,0x0000,0x00000001")) << trace;
    EXPECT_NE(std::string::npos, trace.find("L\"exit code 0: success\\r\\n")) << trace;
    EXPECT_EQ(trace.find("ReportEventW ("), trace.rfind("ReportEventW (")) << "one event";
}

TEST_F(RunEventTest, FailureIsAnErrorWithItsOwnId) {
    WriteRunProfile({"EXIT_CODES=DETAILED"}, "Event Setup");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Novell");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\Novell");

    WatchedRun run;
    const std::string trace = RunTraced(&run);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(15613u, run.exitCode);
    // Error (0x0001), event ID 23.
    EXPECT_NE(std::string::npos, trace.find("0x0001,0x0000,0x00000017")) << trace;
    EXPECT_NE(std::string::npos, trace.find("L\"exit code 15613: network client not installed")) << trace;
}

// The event's second line names where the run's lines are, or why there are none.
TEST_F(RunEventTest, EventNamesTheDefaultLogOrWhyThereIsNone) {
    char folder[MAX_PATH] = "";
    ASSERT_GT(GetSystemWindowsDirectoryA(folder, sizeof folder), 0u);
    struct Case {
        const char* logFile;
        std::string second;
    };
    for (const Case& c : {Case{"", std::string(folder) + "\\Logs\\Software\\nissetup.log"},
                          Case{"NONE", "no log: LOG_FILE=NONE"}}) {
        WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe",
                      std::string("LOG_FILE=") + c.logFile});
        InstallerRecordsStatus("installer", "1");

        WatchedRun run;
        const std::string trace = RunTraced(&run);

        ASSERT_TRUE(Finished(run));
        std::string expected = "L\"exit code 0: success\\r\\n";
        for (char ch : c.second) expected += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        EXPECT_NE(std::string::npos, trace.find(expected + "\"")) << c.logFile << "\n" << trace;
    }
}

TEST_F(RunEventTest, ElevatedRunRegistersTheSourceWhereItIsAbsent) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSourceKey);
    WriteRunProfile({}, "Event Setup");
    InstallerRecordsStatus("installer", "1");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSourceKey, 0, KEY_READ, &key));
    char file[MAX_PATH] = "";
    DWORD type = 0;
    DWORD size = sizeof file - 1;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "EventMessageFile", nullptr, &type,
                                              reinterpret_cast<BYTE*>(file), &size));
    EXPECT_EQ(static_cast<DWORD>(REG_EXPAND_SZ), type);
    EXPECT_STREQ("%SystemRoot%\\System32\\EventCreate.exe", file);
    for (const char* name : {"TypesSupported", "CustomSource"}) {
        DWORD value = 0;
        size = sizeof value;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name, nullptr, &type,
                                                  reinterpret_cast<BYTE*>(&value), &size));
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type) << name;
        EXPECT_EQ(std::string(name) == "TypesSupported" ? 7u : 1u, value) << name;
    }
    RegCloseKey(key);
    const std::vector<std::string> texts = RunLogTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "event source Corvalin Tessarin Setup registered: HKLM\\SYSTEM\\"
                        "CurrentControlSet\\Services\\EventLog\\Application\\Corvalin Tessarin "
                        "Setup"),
              texts.end());
}

}  // namespace
