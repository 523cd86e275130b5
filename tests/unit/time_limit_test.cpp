// TIME_LIMIT: its values, the waits in steps on a scripted clock, the end of
// a hung installer or command by the limit, the windows the log names, and
// the last line of a run whose installer's own code tells the story.
#include <string>
#include <vector>

#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

const char kLog[] = "C:\\LOGS\\SETUP.LOG";
const std::string kInstaller = "install.cmd /s";

class TimeLimitTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        world().writableFolders = {"C:\\SET", "C:\\LOGS"};
        Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    }

    Lines LogLines() { return LogLinesOf(kLog); }
    // The log's lines from the first that begins with first, up to the end.
    Lines LogFrom(const std::string& first) {
        Lines all = LogLines();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].compare(0, first.size(), first) == 0) return Lines(all.begin() + i, all.end());
        return {"<no line begins with " + first + ">"};
    }
    bool LogHasLineStartingWith(const std::string& start) {
        for (const std::string& line : LogLines())
            if (line.compare(0, start.size(), start) == 0) return true;
        return false;
    }
    Lines JobCalls() {
        Lines calls;
        for (const Event& e : world().events)
            if (e.call == Call::Job) calls.push_back(e.text);
        return calls;
    }
    // The waits for the started programs: the run guard's look, a wait of
    // 0 ms that never waits, aside.
    std::vector<unsigned long> WaitTimeouts() {
        std::vector<unsigned long> waits;
        for (unsigned long timeout : world().waitTimeouts)
            if (timeout != 0) waits.push_back(timeout);
        return waits;
    }
};

struct BadValueCase {
    const char* value;
    const char* exitCodes;
    int exitCode;
};

class BadTimeLimitTest : public TimeLimitTest, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadTimeLimitTest, StopsBeforeAnythingIsRemovedWithABoxNamingTheValue) {
    Profile("GENERAL", "TIME_LIMIT", GetParam().value);
    Profile("GENERAL", "EXIT_CODES", GetParam().exitCodes);
    ZipEntries({"base.zip"});
    AddFile("C:\\Program Files\\Common Files\\Novell\\ni\\base.ver", 0x20);

    EXPECT_EQ(Run("/s"), GetParam().exitCode);

    EXPECT_EQ(BoxTexts(), Lines{std::string("The value \"") + GetParam().value +
                                "\" of TIME_LIMIT in [GENERAL] of nissetup.ini is not a whole "
                                "number of seconds.\nSetup has changed nothing."});
    EXPECT_EQ(world().deletes, Lines{});
    EXPECT_EQ(StartedCommandLines(), Lines{});
    EXPECT_EQ(ProfileReadsOf(kStatusFile), Lines{});
    EXPECT_EQ(LogFrom("TIME_LIMIT").front(),
              std::string("TIME_LIMIT=\"") + GetParam().value +
                  "\": not a whole number of seconds from 0 to 2147483");
    EXPECT_EQ(LogLines().back(), "exit code " + std::to_string(GetParam().exitCode) +
                                     ": a [GENERAL] setting was refused");
}

INSTANTIATE_TEST_SUITE_P(Values, BadTimeLimitTest,
                         ::testing::Values(BadValueCase{"90m", "", 1},
                                           BadValueCase{"90m", "DETAILED", 1610},
                                           BadValueCase{"-5", "", 1},
                                           BadValueCase{"1e3", "DETAILED", 1610},
                                           BadValueCase{"4294967296", "DETAILED", 1610}));

// --- no limit: the start and the wait as always ---------------------------------------

// Windows 7 gives a process one job: without a limit no job is made there,
// so that an installer can make one of its own.
TEST_F(TimeLimitTest, WithoutALimitOnWindows7TheStartAndTheWaitStayAsTheyWere) {
    for (const char* value : {"", "0"}) {
        ResetWorld();
        SetUp();
        world().windowsVersion = World::Version{6, 1, 7601};
        Profile("GENERAL", "TIME_LIMIT", value);
        Profile("PostInstall", "Command1", "tool.exe");
        InstallerWritesStatus(kInstaller, "1");

        EXPECT_EQ(Run("/s"), 0) << value;

        EXPECT_EQ(StartOf(kInstaller)->creationFlags, 0x20ul) << value;
        EXPECT_EQ(StartOf("tool.exe")->creationFlags, 0x20ul) << value;
        EXPECT_EQ(WaitTimeouts(), (std::vector<unsigned long>{0xFFFFFFFFul, 0xFFFFFFFFul})) << value;
        EXPECT_EQ(JobCalls(), Lines{}) << value;
        EXPECT_TRUE(LogHasLineStartingWith(std::string("TIME_LIMIT=\"") + value + "\": no time limit"));
    }
}

// From Windows 8 on jobs nest: every run has its job, which tells what the
// installer started; without a limit the waits stay waits without end.
TEST_F(TimeLimitTest, WithoutALimitFromWindows8TheRunStillHasItsJob) {
    for (const World::Version version : {World::Version{6, 2, 9200}, World::Version{10, 0, 19045}}) {
        ResetWorld();
        SetUp();
        world().windowsVersion = version;
        Profile("PostInstall", "Command1", "tool.exe");
        InstallerWritesStatus(kInstaller, "1");

        EXPECT_EQ(Run("/s"), 0);

        EXPECT_EQ(StartOf(kInstaller)->creationFlags, 0x24ul) << "suspended until it joined";
        EXPECT_EQ(JobCalls(), (Lines{"CreateJob", "Limits:0x800", "Assign:" + kInstaller,
                                     "Resume:" + kInstaller, "Assign:tool.exe", "Resume:tool.exe"}));
        EXPECT_EQ(WaitTimeouts(), (std::vector<unsigned long>{0xFFFFFFFFul, 0xFFFFFFFFul}));
    }
}

// --- with a limit: the job and the steps ------------------------------------------------

TEST_F(TimeLimitTest, InstallerAndCommandsJoinOneJobBeforeTheyRunAndAreWaitedForInSteps) {
    Profile("GENERAL", "TIME_LIMIT", "600");
    Profile("PostInstall", "Command1", "tool.exe");
    InstallerWritesStatus(kInstaller, "1");
    world().runMillis[kInstaller] = 3500;
    world().runMillis["tool.exe"] = 200;

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(StartOf(kInstaller)->creationFlags, 0x24ul) << "NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED";
    EXPECT_EQ(StartOf("tool.exe")->creationFlags, 0x24ul);
    EXPECT_EQ(JobCalls(), (Lines{"CreateJob", "Limits:0x800", "Assign:" + kInstaller,
                                 "Resume:" + kInstaller, "Assign:tool.exe", "Resume:tool.exe"}));
    EXPECT_EQ(WaitTimeouts(), (std::vector<unsigned long>{1000, 1000, 1000, 1000, 1000}));
    EXPECT_TRUE(LogHasLineStartingWith(
        "TIME_LIMIT=\"600\": the run ends within 600 s of setup.exe's start"));
    EXPECT_EQ(LogLines().back(), "exit code 0: success");
}

TEST_F(TimeLimitTest, LimitCountsFromSetupsStartAcrossTheCountersWrap) {
    world().tickCount = 0xFFFFF000ul;   // wraps 4.096 s after the start
    Profile("GENERAL", "TIME_LIMIT", "5");
    world().runMillis[kInstaller] = kRunsForever;

    EXPECT_EQ(Run("/s"), 1);

    // Five steps of a second, then at most 10 s for the ended processes.
    EXPECT_EQ(WaitTimeouts(), (std::vector<unsigned long>{1000, 1000, 1000, 1000, 1000, 10000}));
    EXPECT_EQ(world().tickCount, static_cast<unsigned int>(0xFFFFF000u + 5000u));
    EXPECT_EQ(JobCalls().back(), "TerminateJob:1460");
}

TEST_F(TimeLimitTest, LastStepIsCutToTheLimit) {
    Profile("GENERAL", "TIME_LIMIT", "2");
    world().runMillis[kInstaller] = kRunsForever;
    world().onProcessStart[kInstaller] = [](World& w) { w.tickCount += 1500; };

    EXPECT_EQ(Run("/s"), 1);

    EXPECT_EQ(WaitTimeouts(), (std::vector<unsigned long>{500, 10000}));
}

// --- the limit passes while the installer runs ----------------------------------------

TEST_F(TimeLimitTest, HungInstallerIsEndedWithItsProgramsAndNothingElseRuns) {
    Profile("GENERAL", "TIME_LIMIT", "30");
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    Profile("PostInstall", "Command1", "tool.exe");
    world().runMillis[kInstaller] = kRunsForever;
    world().childCounts[kInstaller] = 2;
    ScriptedWindow box;
    box.ownerCommand = kInstaller;
    box.caption = "Product Setup";
    box.children = {{"Static", ""}, {"Static", "Insert disk 2 and press OK."}, {"Button", "OK"}};
    world().windows.push_back(box);
    ScriptedWindow other;   // another program's window: not the job's
    other.ownerPid = 777;
    other.caption = "Explorer";
    world().windows.push_back(other);

    EXPECT_EQ(Run("/s"), 1460);

    EXPECT_EQ(StartedCommandLines(), Lines{kInstaller});
    for (const ChildProcess& child : world().children) {
        EXPECT_FALSE(child.running) << child.processId;
        EXPECT_EQ(child.exitCode, 1460ul);
    }
    EXPECT_EQ(LogFrom("time limit passed"),
              (Lines{"time limit passed: installer has run 30.000 s",
                     "installer showed a window at the time limit: \"Product Setup\": "
                     "\"Insert disk 2 and press OK.\"",
                     "time limit: 3 processes of the run's job ended with exit code 1460: "
                     "install.cmd (process id 5000), child.exe (process id 9000), child.exe "
                     "(process id 9001)",
                     "installer ended after 30.000 s with exit code 1460",
                     "status file C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini: "
                     "InstallStatus=\"1\", last written 2025-08-18 15:13:20, before this run started",
                     "no success: the installer ended with exit code 1460 and did not write the "
                     "status file during this run, so its InstallStatus=\"1\" is an earlier run's",
                     "exit code 1460: the time limit ended the installer, which recorded no "
                     "success"}));
}

TEST_F(TimeLimitTest, HungInstallerWithoutAStatusFileIsNoSuccessInBothModes) {
    for (const char* mode : {"", "DETAILED"}) {
        ResetWorld();
        SetUp();
        world().ini.erase(kStatusFile);
        Profile("GENERAL", "TIME_LIMIT", "10");
        Profile("GENERAL", "EXIT_CODES", mode);
        world().runMillis[kInstaller] = kRunsForever;

        EXPECT_EQ(Run("/s"), std::string(mode).empty() ? 1 : 1460) << mode;
        EXPECT_EQ(LogLines().back(), std::string(mode).empty()
                                         ? "exit code 1: the time limit ended the installer, "
                                           "which recorded no success"
                                         : "exit code 1460: the time limit ended the installer, "
                                           "which recorded no success");
    }
}

TEST_F(TimeLimitTest, SuccessRecordedBeforeTheInstallerHungIsAFailureWithoutTheChain) {
    Profile("GENERAL", "TIME_LIMIT", "60");
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    Profile("PostInstall", "Command1", "tool.exe");
    world().runMillis[kInstaller] = kRunsForever;
    // It writes its success, then shows a last box nobody sees.
    world().onProcessStart[kInstaller] = [](World&) {
        SetIniValue(kStatusFile, "Tessarin", "InstallStatus", "1");
        TouchFile(kStatusFile, 31);
    };

    EXPECT_EQ(Run("/s"), 1460);

    EXPECT_EQ(StartedCommandLines(), Lines{kInstaller});
    EXPECT_TRUE(LogHasLineStartingWith("time limit spent before Command1: it and the commands "
                                       "after it do not run"));
    EXPECT_EQ(LogLines().back(), "exit code 1460: success recorded in the status file, but the "
                                 "time limit ended the installer, and no post-install command "
                                 "ran");
}

// --- the limit passes during the chain --------------------------------------------------

TEST_F(TimeLimitTest, LimitDuringTheChainEndsTheCommandAndFailsTheRun) {
    for (const char* mode : {"", "DETAILED"}) {
        ResetWorld();
        SetUp();
        Profile("GENERAL", "TIME_LIMIT", "20");
        Profile("GENERAL", "EXIT_CODES", mode);
        Profile("PostInstall", "Command1", "first.exe");
        Profile("PostInstall", "Command2", "hangs.exe");
        Profile("PostInstall", "Command3", "never.exe");
        EndsWith(kInstaller, 3010);
        InstallerWritesStatus(kInstaller, "1");
        world().runMillis[kInstaller] = 5000;
        world().runMillis["first.exe"] = 1000;
        world().runMillis["hangs.exe"] = kRunsForever;

        EXPECT_EQ(Run("/s"), std::string(mode).empty() ? 1 : 1460) << mode;

        EXPECT_EQ(StartedCommandLines(), (Lines{kInstaller, "first.exe", "hangs.exe"}));
        EXPECT_EQ(JobCalls().back(), "TerminateJob:1460");
        EXPECT_EQ(LogFrom("time limit passed"),
                  (Lines{"time limit passed: Command2 has run 14.000 s",
                         "Command2 shows no visible window at the time limit",
                         "time limit: 1 processes of the run's job ended with exit code 1460: "
                         "hangs.exe (process id 5002)",
                         "Command2 ended after 14.000 s with exit code 1460",
                         "time limit passed during Command2: it was ended, and the commands "
                         "after it do not run",
                         std::string(mode).empty()
                             ? "exit code 1: success recorded in the status file, but the time "
                               "limit ended post-install Command2 while it ran; the commands "
                               "after it did not run; the installer also asked for a restart "
                               "(3010), which exit code 1 does not carry"
                             : "exit code 1460: success recorded in the status file, but the "
                               "time limit ended post-install Command2 while it ran; the "
                               "commands after it did not run; the installer also asked for a "
                               "restart (3010), which exit code 1460 does not carry"}));
    }
}

TEST_F(TimeLimitTest, LimitSpentOnABoxBeforeTheInstallerStartsStartsNothing) {
    Profile("GENERAL", "TIME_LIMIT", "60");
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    ClientVersion(4, 70);   // the warning box, answered after 61 s
    world().onBox = [](World& w) { w.tickCount += 61000; };

    EXPECT_EQ(Run("/s"), 1460);

    EXPECT_EQ(StartedCommandLines(), Lines{});
    EXPECT_EQ(LogLines().back(),
              "exit code 1460: the time limit passed before the installer could start");
    EXPECT_FALSE(LogHasLineStartingWith("installer: ")) << "said once, in the last line";
}

// --- the limit passes while Windows Installer is busy ---------------------------------

struct InstallerWaitCutCase {
    const char* name;
    const char* exitCodes;
    unsigned long boxMillis;   // the client's warning box stands this long first
    int exitCode;
    const char* waitLine;
    const char* lastLine;
};

void PrintTo(const InstallerWaitCutCase& c, std::ostream* os) { *os << c.name; }

class InstallerWaitCutTest : public TimeLimitTest,
                             public ::testing::WithParamInterface<InstallerWaitCutCase> {};

// The limit, not Windows Installer, kept the installer from starting: an
// engine retries 1618 at once, and would meet the same limit again.
TEST_P(InstallerWaitCutTest, IsTheTimeLimitsStopNotABusyWindowsInstaller) {
    const InstallerWaitCutCase& c = GetParam();
    Profile("GENERAL", "TIME_LIMIT", "10");
    Profile("GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", "30");
    Profile("GENERAL", "EXIT_CODES", c.exitCodes);
    ScriptedMutex busy;
    busy.heldByOther = true;
    world().mutexes["Global\\_MSIExecute"] = busy;
    if (c.boxMillis != 0) {
        ClientVersion(4, 70);
        const unsigned long millis = c.boxMillis;
        world().onBox = [millis](World& w) { w.tickCount += millis; };
    }

    EXPECT_EQ(Run("/s"), c.exitCode);

    EXPECT_EQ(StartedCommandLines(), Lines{});
    EXPECT_EQ(LogFrom("time limit passed"), (Lines{c.waitLine, c.lastLine}));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, InstallerWaitCutTest,
    ::testing::Values(
        InstallerWaitCutCase{"MidwayDetailed", "DETAILED", 0, 1460,
                             "time limit passed while Windows Installer was busy, after 10 "
                             "seconds of waiting: installer not started",
                             "exit code 1460: the time limit passed before the installer could "
                             "start"},
        InstallerWaitCutCase{"MidwayPlain", "", 0, 1,
                             "time limit passed while Windows Installer was busy, after 10 "
                             "seconds of waiting: installer not started",
                             "exit code 1: the time limit passed before the installer could "
                             "start"},
        InstallerWaitCutCase{"SpentOnABoxBefore", "DETAILED", 11000, 1460,
                             "time limit passed while Windows Installer was busy, after 0 "
                             "seconds of waiting: installer not started",
                             "exit code 1460: the time limit passed before the installer could "
                             "start"}),
    [](const ::testing::TestParamInfo<InstallerWaitCutCase>& info) {
        return std::string(info.param.name);
    });

// --- no job of its own ------------------------------------------------------------------

TEST_F(TimeLimitTest, LauncherInAJobThatTakesNoOtherEndsTheInstallerAlone) {
    Profile("GENERAL", "TIME_LIMIT", "10");
    world().runMillis[kInstaller] = kRunsForever;
    world().childCounts[kInstaller] = 1;
    world().assignError = 5;   // Windows 7: one job per process

    EXPECT_EQ(Run("/s"), 1);

    EXPECT_EQ(JobCalls(), (Lines{"CreateJob", "Limits:0x800", "Assign:" + kInstaller,
                                 "Resume:" + kInstaller, "TerminateProcess:" + kInstaller + ":1460"}));
    EXPECT_TRUE(LogHasLineStartingWith(
        "the started program cannot join the run's job, setup.exe already runs in a job that "
        "takes no other: the time limit ends the program alone, not the programs it starts "
        "(Windows error 5: Access is denied.)"));
    EXPECT_TRUE(LogHasLineStartingWith("time limit: installer ended alone with exit code 1460; "
                                       "programs it started are not ended"));
    EXPECT_TRUE(world().children.at(0).running);
}

TEST_F(TimeLimitTest, JobThatCannotBeMadeLeavesTheStartAsItWasAndTheLimitStillHolds) {
    Profile("GENERAL", "TIME_LIMIT", "10");
    world().runMillis[kInstaller] = kRunsForever;
    world().jobCreateFails = true;

    EXPECT_EQ(Run("/s"), 1);

    EXPECT_EQ(StartOf(kInstaller)->creationFlags, 0x20ul);
    EXPECT_EQ(JobCalls(), (Lines{"CreateJob", "TerminateProcess:" + kInstaller + ":1460"}));
    EXPECT_TRUE(LogHasLineStartingWith("no job for the run: the time limit ends each started "
                                       "program alone, and what it starts is found from process "
                                       "snapshots (Windows error 1450"));
}

// --- windows nobody can answer ----------------------------------------------------------

TEST_F(TimeLimitTest, WindowNobodyCanAnswerIsLoggedOnceAfterTenSeconds) {
    world().station = Station::NotVisible;
    world().runMillis[kInstaller] = 30000;
    ScriptedWindow box;
    box.ownerCommand = kInstaller;
    box.shownAfterMillis = 2000;
    box.caption = "Setup";
    box.children = {{"static", "Restart now?"}, {"Button", "Yes"}};
    world().windows.push_back(box);
    ScriptedWindow own;   // setup.exe's own: never reported
    own.ownerPid = 4242;
    own.caption = "setup";
    world().windows.push_back(own);
    ScriptedWindow hung;   // another program's, hung: caption and text stay empty
    hung.ownerPid = 777;
    hung.hung = true;
    world().windows.push_back(hung);
    ScriptedWindow hidden;
    hidden.ownerPid = 778;
    hidden.visible = false;
    hidden.caption = "hidden";
    world().windows.push_back(hidden);

    Run("/s");

    Lines watched;
    for (const std::string& line : LogLines())
        if (line.find("nobody can answer:") != std::string::npos) watched.push_back(line);
    // Another program's window is never the installer's, hung or not.
    EXPECT_EQ(watched, (Lines{"installer shows a window nobody can answer: \"Setup\": "
                              "\"Restart now?\""}));
    EXPECT_EQ(WaitTimeouts().size(), 30u);
}

TEST_F(TimeLimitTest, OnAVisibleDesktopNoWindowIsLoggedAndTheWaitIsOne) {
    world().runMillis[kInstaller] = 30000;
    ScriptedWindow box;
    box.ownerCommand = kInstaller;
    box.caption = "Setup";
    world().windows.push_back(box);

    Run("/s");

    EXPECT_EQ(WaitTimeouts(), std::vector<unsigned long>{0xFFFFFFFFul});
    EXPECT_EQ(CountOf(Call::ListWindows), 0);
}

TEST_F(TimeLimitTest, WithoutALogNoWindowIsWatched) {
    Profile("GENERAL", "LOG_FILE", "");
    world().station = Station::NotVisible;
    world().runMillis[kInstaller] = 30000;

    Run("/s");

    EXPECT_EQ(WaitTimeouts(), std::vector<unsigned long>{0xFFFFFFFFul});
}

}  // namespace
