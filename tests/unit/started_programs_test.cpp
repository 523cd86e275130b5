// What the installer starts: the windows the log names (its own family's
// only), the programs it leaves running, WAIT_FOR_STARTED_PROGRAMS, and the
// record by which the next run sees an installer still running after an
// engine ended setup.exe.
#include <string>
#include <vector>

#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

const char kLog[] = "C:\\LOGS\\SETUP.LOG";
const std::string kInstaller = "install.cmd /s";
const char kRecordKey[] = "SOFTWARE\\Corvalin Tessarin Setup Run";
// The scripted clock's first tick, when the installer starts in these runs.
const unsigned int kFirstTick = 0xFFFFF000u;

class StartedProgramsTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        world().writableFolders = {"C:\\SET", "C:\\LOGS"};
        Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    }
    Lines LogLines() { return LogLinesOf(kLog); }
    Lines LinesWith(const std::string& part) {
        Lines found;
        for (const std::string& line : LogLines())
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }
    void Windows7() { world().windowsVersion = World::Version{6, 1, 7601}; }
    // The record's key in the view every copy of setup.exe reads.
    RegistryKey* RecordKey() {
        RegistryKey& machine = world().separate64BitView ? world().localMachine64
                                                         : world().localMachine;
        auto it = machine.subKeys.find("software");
        if (it == machine.subKeys.end() || !it->second) return nullptr;
        auto record = it->second->subKeys.find("corvalin tessarin setup run");
        return record == it->second->subKeys.end() ? nullptr : record->second.get();
    }
};

std::vector<unsigned char> Bytes(unsigned long long value, size_t size) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return bytes;
}

// --- the windows the log names --------------------------------------------------------------

// Without a job (Windows 7, no limit) the installer's windows are known by
// its family: what it started, and what those started, by id and creation
// time; a process whose parent id is the installer's but that is older than
// the installer is another program with a reused id.
TEST_F(StartedProgramsTest, WithoutAJobOnlyTheInstallersFamilysWindowsAreLogged) {
    Windows7();
    world().station = Station::NotVisible;
    world().runMillis[kInstaller] = 30000;
    InstallerWritesStatus(kInstaller, "1");
    world().childPlans[kInstaller] = {{"setup2.exe", 3000}};   // process id 9000
    // setup2.exe's own child, which lives on once setup2.exe has gone.
    world().otherProcesses = {{9500, 9000, "payload.exe", FileTimeOfTick(kFirstTick + 1000)},
                              {9600, 5000, "stale.exe", FileTimeOfTick(kFirstTick) - 10000000},
                              {777, 4, "mail.exe", FileTimeOfTick(kFirstTick) - 20000000}};
    auto window = [](unsigned long pid, const std::string& caption, const std::string& text) {
        ScriptedWindow w;
        w.ownerPid = pid;
        w.caption = caption;
        if (!text.empty()) w.children = {{"Static", text}, {"Button", "OK"}};
        return w;
    };
    world().windows = {window(9500, "Payload", "Install payload?"),
                       window(9600, "Old", "From before"),
                       window(777, "Inbox - Mail", "New message from the manager")};
    ScriptedWindow console;   // the installer's console: its caption is a path, its text none
    console.ownerCommand = kInstaller;
    console.className = "ConsoleWindowClass";
    console.caption = "C:\\Windows\\system32\\cmd.exe - install.cmd";
    world().windows.push_back(console);
    ScriptedWindow empty;   // a window with neither caption nor text tells nothing
    empty.ownerCommand = kInstaller;
    world().windows.push_back(empty);

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(LinesWith("nobody can answer"),
              Lines{"installer shows a window nobody can answer: \"Payload\": \"Install payload?\""});
    EXPECT_EQ(LinesWith("still running"),
              Lines{"still running after the installer ended: payload.exe (process id 9500)"});
}

TEST_F(StartedProgramsTest, MoreWindowsThanALookFollowsAreCountedAtTheTimeLimit) {
    Profile("GENERAL", "TIME_LIMIT", "5");
    world().runMillis[kInstaller] = kRunsForever;
    for (int i = 0; i < 35; ++i) {
        ScriptedWindow w;
        w.ownerCommand = kInstaller;
        w.caption = "Step " + std::to_string(i);
        world().windows.push_back(w);
    }

    Run("/s");

    const Lines shown = LinesWith("showed");
    ASSERT_EQ(shown.size(), 33u);
    EXPECT_EQ(shown.front(), "installer showed a window at the time limit: \"Step 0\": \"\"");
    EXPECT_EQ(shown.back(), "installer showed 3 more windows at the time limit than are logged");
}

// --- what the installer leaves running -----------------------------------------------------

TEST_F(StartedProgramsTest, ProgramsLeftRunningAreNamedWithOrWithoutAJob) {
    for (bool windows7 : {false, true}) {
        ResetWorld();
        SetUp();
        if (windows7) Windows7();
        world().runMillis[kInstaller] = 5000;
        InstallerWritesStatus(kInstaller, "1");
        world().childPlans[kInstaller] = {{"agent.exe", kRunsForever}, {"quick.exe", 1000}};

        EXPECT_EQ(Run("/s"), 0) << windows7;

        EXPECT_EQ(LinesWith("still running"),
                  Lines{"still running after the installer ended: agent.exe (process id 9000)"})
            << (windows7 ? "from process snapshots" : "from the job");
    }
}

// --- WAIT_FOR_STARTED_PROGRAMS --------------------------------------------------------------

class BadSwitchTest : public StartedProgramsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadSwitchTest, StopsBeforeAnythingIsRemovedWithABoxNamingTheValue) {
    Profile("GENERAL", "WAIT_FOR_STARTED_PROGRAMS", GetParam());
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    ZipEntries({"base.zip"});

    EXPECT_EQ(Run("/s"), 1610);

    EXPECT_EQ(BoxTexts(), Lines{std::string("The value \"") + GetParam() +
                                "\" of WAIT_FOR_STARTED_PROGRAMS in [GENERAL] of nissetup.ini is "
                                "not 0 or 1.\nSetup has changed nothing."});
    EXPECT_EQ(StartedCommandLines(), Lines{});
    EXPECT_EQ(world().deletes, Lines{});
}

INSTANTIATE_TEST_SUITE_P(Values, BadSwitchTest, ::testing::Values("yes", "2", " 1", "01", "on"));

// A bootstrapper hands off to a program that writes the status file 5 s
// after the bootstrapper has returned.
class HandOffTest : public StartedProgramsTest {
protected:
    void ArrangeHandOff(unsigned long payloadMillis) {
        world().ini.erase(kStatusFile);
        world().runMillis[kInstaller] = 1000;
        world().childPlans[kInstaller] = {{"payload.exe", payloadMillis}};
        world().onSleep = [payloadMillis](World& w) {
            if (payloadMillis != kRunsForever && !w.children.empty() &&
                static_cast<unsigned int>(w.tickCount - w.children[0].startTick) >= payloadMillis &&
                !w.ini.count(kStatusFile)) {
                SetIniValue(kStatusFile, "Tessarin", "InstallStatus", "1");
                TouchFile(kStatusFile, 31);
            }
        };
    }
};

TEST_F(HandOffTest, WithTheKeyTheStatusFileIsReadOnceThePayloadHasEnded) {
    Profile("GENERAL", "WAIT_FOR_STARTED_PROGRAMS", "1");
    ArrangeHandOff(6000);

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(LinesWith("the installer started"),
              (Lines{"WAIT_FOR_STARTED_PROGRAMS=\"1\": the status file is read once every program "
                     "the installer started has ended",
                     "waiting for the programs the installer started: payload.exe (process id "
                     "9000)",
                     "the programs the installer started have ended, 5.000 s after it"}));
    EXPECT_EQ(LogLines().back(), "exit code 0: success");
}

TEST_F(HandOffTest, WithoutTheKeyTheRunEndsBeforeThePayloadRecordsAndSaysWhatRan) {
    ArrangeHandOff(6000);

    EXPECT_EQ(Run("/s"), 1);

    EXPECT_EQ(LinesWith("still running"),
              Lines{"still running after the installer ended: payload.exe (process id 9000)"});
    EXPECT_EQ(LogLines().back(),
              "exit code 1: installer recorded no success: its status file was not found");
}

TEST_F(HandOffTest, TheWaitEndsAtTheTimeLimitWithTheJob) {
    Profile("GENERAL", "WAIT_FOR_STARTED_PROGRAMS", "1");
    Profile("GENERAL", "TIME_LIMIT", "10");
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    ArrangeHandOff(kRunsForever);

    EXPECT_EQ(Run("/s"), 1460);

    EXPECT_EQ(LinesWith("time limit passed"),
              Lines{"time limit passed while waiting for the programs the installer started: "
                    "payload.exe (process id 9000)"});
    EXPECT_FALSE(world().children[0].running) << "ended with the job";
    EXPECT_EQ(LogLines().back(),
              "exit code 1460: the time limit ended the installer, which recorded no success");
}

// Windows 7: a launcher its engine runs in a job cannot give the installer a
// job of its own, so there is nothing to wait on; the run says so, goes on,
// and still names what was left from a snapshot.
TEST_F(HandOffTest, OnWindows7InAnEnginesJobTheWaitIsSaidToBeImpossible) {
    Windows7();
    world().launcherInJob = true;
    Profile("GENERAL", "WAIT_FOR_STARTED_PROGRAMS", "1");
    ArrangeHandOff(6000);

    EXPECT_EQ(Run("/s"), 1);

    EXPECT_EQ(LinesWith("not waited for"),
              Lines{"WAIT_FOR_STARTED_PROGRAMS=1: the installer is in no job of the run, so the "
                    "programs it started are not waited for"});
    EXPECT_EQ(LinesWith("still running"),
              Lines{"still running after the installer ended: payload.exe (process id 9000)"});
}

// --- an earlier run's installer ----------------------------------------------------------

struct EarlierCase {
    const char* name;
    std::vector<OtherProcess> processes;
    int exitCode;
    bool installerStarted;
    bool recordKept;
    const char* line;
};

void PrintTo(const EarlierCase& c, std::ostream* os) { *os << c.name; }

class EarlierRunTest : public StartedProgramsTest,
                       public ::testing::WithParamInterface<EarlierCase> {};

// 2026-12-18 08:02:11 UTC, 09:02:11 in the scripted machine's time zone.
const unsigned long long kEarlierStart = 134420545310000000ull;

TEST_P(EarlierRunTest, ARecordedInstallerStillRunningStopsTheRunAsASecondLauncherDoes) {
    const EarlierCase& c = GetParam();
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    ZipEntries({"base.zip"});
    InstallerWritesStatus(kInstaller, "1");
    RegistryKey& record = world().separate64BitView ? RegistryKeyAt64(kRecordKey)
                                                    : RegistryKeyAt(kRecordKey);
    record.isVolatile = true;
    record.values["setupprocessid"] = RegistryValue{4, Bytes(4100, 4)};
    record.values["installerprocessid"] = RegistryValue{4, Bytes(812, 4)};
    record.values["installercreated"] = RegistryValue{11, Bytes(kEarlierStart, 8)};
    record.values["installer"] = RegistryValue{1, {'i', 'n', 's', 't', 'a', 'l', 'l', '.', 'c',
                                                   'm', 'd', 0}};
    world().otherProcesses = c.processes;

    EXPECT_EQ(Run("/s"), c.exitCode);

    EXPECT_EQ(StartOf(kInstaller) != nullptr, c.installerStarted);
    EXPECT_EQ(world().deletes.empty(), !c.installerStarted) << "markers removed only on a run";
    Lines told;
    for (const std::string& line : LinesWith("earlier run"))
        if (line.rfind("exit code", 0) != 0) told.push_back(line);
    EXPECT_EQ(told, Lines{c.line});
    EXPECT_EQ(RecordKey() != nullptr, c.recordKept);
    if (!c.installerStarted) {
        EXPECT_EQ(BoxTexts(), Lines{"Another installation of this product is in progress.\n"
                                    "Please run setup again when it has finished."});
        EXPECT_EQ(LogLines().back(), "exit code 1618: an earlier run's installer is still running");
    }
}

const char kGoneLine[] =
    "the earlier run of setup.exe (process id 4100) ended without recording its end; its "
    "installer install.cmd has ended: its record HKLM\\SOFTWARE\\Corvalin Tessarin Setup Run is "
    "removed";

INSTANTIATE_TEST_SUITE_P(
    Records, EarlierRunTest,
    ::testing::Values(
        EarlierCase{"StillRunning", {{812, 700, "cmd.exe", kEarlierStart}}, 1618, false, true,
                    "an earlier run's installer install.cmd (process id 812, started 09:02:11) is "
                    "still running: nothing is removed or started"},
        // The id is another process's by now: its creation time tells.
        EarlierCase{"IdReused", {{812, 700, "notepad.exe", kEarlierStart + 10000000}}, 0, true,
                    false, kGoneLine},
        EarlierCase{"Gone", {}, 0, true, false, kGoneLine},
        EarlierCase{"EndedButStillListed", {{812, 700, "cmd.exe", kEarlierStart, false}}, 0, true,
                    false, kGoneLine},
        // Another account's process: it may be the installer, so it is taken as running.
        EarlierCase{"ClosedToThisRun", {{812, 700, "cmd.exe", kEarlierStart, true, true}}, 1618,
                    false, true,
                    "an earlier run's installer install.cmd (process id 812) cannot be looked at: "
                    "taken as still running; nothing is removed or started (Windows error 5: "
                    "Access is denied.)"}),
    [](const ::testing::TestParamInfo<EarlierCase>& info) { return std::string(info.param.name); });

// A record of odd types and sizes (written by hand, or by another version)
// names no running installer: it goes, and the run goes on; a name longer
// than its buffer is not read at all.
TEST_F(StartedProgramsTest, OddRecordIsRemovedAndTheRunGoesOn) {
    InstallerWritesStatus(kInstaller, "1");
    RegistryKey& record = world().separate64BitView ? RegistryKeyAt64(kRecordKey)
                                                    : RegistryKeyAt(kRecordKey);
    record.values["installerprocessid"] = RegistryValue{1, {'8', '1', '2', 0}};
    record.values["installercreated"] = RegistryValue{4, Bytes(kEarlierStart, 4)};
    record.values["installer"] = RegistryValue{1, std::vector<unsigned char>(600, 'x')};
    world().otherProcesses = {{812, 700, "cmd.exe", kEarlierStart}};

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_NE(StartOf(kInstaller), nullptr);
    EXPECT_EQ(RecordKey(), nullptr);
    const Lines told = LinesWith("ended without recording its end");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("its installer (name unreadable) has ended"), std::string::npos)
        << told[0];
}

TEST_F(StartedProgramsTest, TheRunRecordsItsInstallerWhileItRunsAndRemovesTheRecordAtItsEnd) {
    InstallerWritesStatus(kInstaller, "1");
    world().separate64BitView = true;
    std::vector<std::string> seen;
    world().onAnyProcessEnd = [&](World&) {
        RegistryKey* record = RecordKey();
        if (record == nullptr) {
            seen.push_back("no record");
            return;
        }
        seen.push_back(std::string(record->isVolatile ? "volatile" : "lasting") + " record, " +
                       std::to_string(record->values.size()) + " values");
        EXPECT_EQ(record->values["installerprocessid"].bytes, Bytes(5000, 4));
        EXPECT_EQ(record->values["installercreated"].bytes, Bytes(FileTimeOfTick(kFirstTick), 8));
        EXPECT_EQ(record->values["setupprocessid"].bytes, Bytes(4242, 4));
        EXPECT_EQ(RegistryKeyAt("SOFTWARE").subKeys.count("corvalin tessarin setup run"), 0u)
            << "in the 64-bit view only";
    };

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(seen, Lines{"volatile record, 4 values"});
    EXPECT_EQ(RecordKey(), nullptr) << "removed at the run's end";
}

// On code page 932 a program text longer than the record holds is named by
// its start, cut on a whole character: 255 kanji, never a lone lead byte.
TEST_F(StartedProgramsTest, LongDoubleByteProgramTextIsRecordedCutOnAWholeCharacter) {
    world().ansiCodePage = 932;
    std::string program;
    for (int i = 0; i < 300; ++i) program += "\x8A\xEE";   // 基
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", program);
    std::vector<unsigned char> recorded;
    world().onAnyProcessEnd = [&](World&) {
        if (RecordKey() != nullptr) recorded = RecordKey()->values["installer"].bytes;
    };

    Run("/s");

    std::string expected;
    for (int i = 0; i < 255; ++i) expected += "\x8A\xEE";
    EXPECT_EQ(std::string(recorded.begin(), recorded.end()), expected + '\0');
}

TEST_F(StartedProgramsTest, ARunThatCannotWriteTheRecordSaysSoAndGoesOn) {
    world().machineKeysWritable = false;
    InstallerWritesStatus(kInstaller, "1");

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(LinesWith("record"),
              Lines{"the installer's record HKLM\\SOFTWARE\\Corvalin Tessarin Setup Run cannot be "
                    "written: the next run cannot see it running (Windows error 5: Access is "
                    "denied.)"});
}

TEST_F(StartedProgramsTest, TheRecordIsNotReadWhileAnotherSetupHoldsTheGuard) {
    ScriptedMutex held;
    held.heldByOther = true;
    world().mutexes["Global\\Corvalin.Tessarin.Setup"] = held;

    EXPECT_EQ(Run("/s"), 1);

    for (const RegistryOpen& open : world().registryOpens)
        EXPECT_NE(open.subKey, kRecordKey);
}

}  // namespace
