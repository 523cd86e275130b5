// What the installer leaves running, on a real system: a program it started
// with "start", a bootstrapper that hands off (with and without
// WAIT_FOR_STARTED_PROGRAMS), and a setup.exe an engine ends at its own
// limit while its installer runs on, met by the next run.
#include "harness.h"

using e2e::Finished;
using e2e::Record;

namespace {

const char kRecordKey[] = "SOFTWARE\\Corvalin Tessarin Setup Run";

class LeftRunningTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        if (!SetUpWithStandIns({"writer.exe", "payload.exe", "lingering.exe", "hang.exe"})) return;
        ArrangeClient(4, 91);
        RemoveRecord();
    }
    void TearDown() override {
        RemoveRecord();
        LauncherTest::TearDown();
    }
    static void RemoveRecord() {
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kRecordKey, KEY_WOW64_64KEY, 0);
    }

    void WriteLeftProfile(const std::string& program, const std::vector<std::string>& general) {
        std::vector<std::string> lines = {"[GENERAL]", "PROGRAM_TO_LAUNCH=" + program,
                                          "LOG_FILE=" + Log(), "EXIT_CODES=DETAILED"};
        lines.insert(lines.end(), general.begin(), general.end());
        WriteProfile(lines);
    }
    std::string Log() const { return Root() + "\\setup.log"; }
    std::vector<std::string> LogTexts() const {
        return e2e::Timeless(e2e::Texts(e2e::ParseLog(e2e::ReadBytes(Log()))));
    }
    std::vector<std::string> LinesWith(const std::string& part) const {
        std::vector<std::string> found;
        for (const std::string& line : LogTexts())
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }
    bool Ended(const std::string& name) const {
        for (const Record& r : Records())
            if (r.name == name && r.event == "end") return true;
        return false;
    }
    // Up to timeoutMs for the stand-in's end record: nothing the test
    // started may outlive it.
    bool WaitForEnd(const std::string& name, DWORD timeoutMs) const {
        const DWORD start = GetTickCount();
        while (!Ended(name) && GetTickCount() - start < timeoutMs) Sleep(100);
        return Ended(name);
    }
};

// Wine's cmd starts a program through start.exe, which ends at once: the
// program's parent is gone before anybody looks, and only the job ties it
// to the installer here (Windows' cmd starts it itself). Under Wine (6.1)
// the run has its job with a limit.
TEST_F(LeftRunningTest, ProgramTheInstallerStartedAndLeftIsNamed) {
    e2e::WriteBytes(InSet("install.cmd"), "@start \"\" lingering.exe\r\n@writer.exe\r\n");
    Behave("lingering", "SleepMs", "4000");
    InstallerRecordsStatus("writer", "1");
    WriteLeftProfile("install.cmd", {"TIME_LIMIT=60"});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(std::vector<std::string>{"still running after the installer ended: lingering.exe "
                                       "(process id <pid>)"},
              LinesWith("still running"));
    EXPECT_TRUE(WaitForEnd("lingering", 10000));
}

// The bootstrapper returns at once; the program it started writes the
// status file some seconds later.
TEST_F(LeftRunningTest, HandOffIsWaitedForWithTheKeyAndNamedWithoutIt) {
    e2e::WriteBytes(InSet("install.cmd"), "@start \"\" payload.exe\r\n");
    Behave("payload", "SleepMs", "3000");
    InstallerRecordsStatus("payload", "1");

    WriteLeftProfile("install.cmd", {"WAIT_FOR_STARTED_PROGRAMS=1", "TIME_LIMIT=60"});
    WatchedRun waited = Launch("/s");

    ASSERT_TRUE(Finished(waited));
    EXPECT_EQ(0u, waited.exitCode);
    EXPECT_EQ((std::vector<std::string>{
                  "waiting for the programs the installer started: payload.exe (process id <pid>)"}),
              LinesWith("waiting for the programs"));
    EXPECT_EQ(1u, LinesWith("the programs the installer started have ended").size());
    EXPECT_EQ("exit code 0: success", LogTexts().back());

    // The same hand-off without the key: the run ends before the payload records.
    ASSERT_TRUE(WaitForEnd("payload", 10000));
    DeleteFileA(StatusFile().c_str());
    DeleteFileA(Log().c_str());
    DeleteFileA((Root() + "\\record.log").c_str());
    WriteLeftProfile("install.cmd", {"TIME_LIMIT=60"});

    WatchedRun alone = Launch("/s");

    ASSERT_TRUE(Finished(alone));
    EXPECT_EQ(1603u, alone.exitCode);
    EXPECT_EQ(std::vector<std::string>{"still running after the installer ended: payload.exe "
                                       "(process id <pid>)"},
              LinesWith("still running"));
    EXPECT_EQ("exit code 1603: installer recorded no success: its status file was not found",
              LogTexts().back());
    EXPECT_TRUE(WaitForEnd("payload", 10000));
}

// An engine ends setup.exe at its own limit; the installer runs on. The next
// run sees it and stops as a second launcher would; once it has ended, the
// run after that clears the record and runs.
TEST_F(LeftRunningTest, InstallerOfAKilledSetupIsSeenByTheNextRun) {
    Behave("hang", "SleepMs", "6000");
    WriteLeftProfile("hang.exe", {"UNATTENDED=1"});
    std::string line = "\"" + LauncherPath() + "\" /s";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                               Elsewhere().c_str(), &si, &pi));
    const DWORD start = GetTickCount();
    while (StartsOf("hang").empty() && GetTickCount() - start < 10000) Sleep(100);
    Sleep(1000);   // the record is written once the start has returned
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    ASSERT_EQ(1u, StartsOf("hang").size());
    ASSERT_FALSE(Ended("hang"));
    // Ended while it waited, the run had written every line before the wait.
    EXPECT_EQ(1u, LinesWith("installer started, process id").size());
    EXPECT_EQ(0u, LinesWith("exit code").size());

    WatchedRun next = Launch("/s");

    ASSERT_TRUE(Finished(next));
    EXPECT_EQ(1618u, next.exitCode);
    EXPECT_EQ(1u, StartsOf("hang").size()) << "no second installer beside the first";
    const std::vector<std::string> seen = LinesWith("an earlier run's installer hang.exe");
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(0u, seen[0].find("an earlier run's installer hang.exe (process id <pid>, started "));
    EXPECT_NE(std::string::npos, seen[0].find(") is still running: nothing is removed or started"));
    EXPECT_EQ("exit code 1618: an earlier run's installer is still running", LogTexts().back());

    ASSERT_TRUE(WaitForEnd("hang", 15000));
    Behave("hang", "SleepMs", "0");
    InstallerRecordsStatus("hang", "1");
    DeleteFileA(Log().c_str());

    WatchedRun after = Launch("/s");

    ASSERT_TRUE(Finished(after));
    EXPECT_EQ(0u, after.exitCode);
    EXPECT_EQ(1u, LinesWith("ended without recording its end; its installer hang.exe has ended: "
                            "its record HKLM\\SOFTWARE\\Corvalin Tessarin Setup Run is removed")
                      .size());
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRecordKey, 0,
                                           KEY_READ | KEY_WOW64_64KEY, &key))
        << "the run removes its own record at its end";
    if (key != nullptr) RegCloseKey(key);
}

}  // namespace
