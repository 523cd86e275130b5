// TIME_LIMIT on a real system: a hung .cmd installer ended with the program
// it started, a success recorded before the hang, a command ended during the
// chain, and a box nobody can answer on a service's station.
#include "harness.h"

#include <algorithm>
#include <cstdlib>

using e2e::Finished;
using e2e::LanguageSection;
using e2e::Record;
using e2e::ServiceRun;

namespace {

class TimeLimitTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* name : {"installer.exe", "writer.exe", "hang.exe", "lingering.exe",
                                 "cmd1.exe", "cmd2.exe"})
            AddStandIn(name);
        ArrangeClient(4, 91);
    }

    void WriteLimitProfile(const std::string& program, const std::vector<std::string>& general,
                           const std::vector<std::string>& postInstall) {
        // The order decides the sections: the general lines have to be in the list before the
        // language header, or TIME_LIMIT and EXIT_CODES would no longer belong to [GENERAL].
        std::vector<std::string> lines = {"[GENERAL]", "PROGRAM_TO_LAUNCH=" + program,
                                          "LOG_FILE=" + Log()};
        lines.insert(lines.end(), general.begin(), general.end());
        lines.insert(lines.end(), {"[" + LanguageSection() + "]", "MESSAGE_TITLE=Limit Setup",
                                   "[PostInstall]"});
        lines.insert(lines.end(), postInstall.begin(), postInstall.end());
        WriteProfile(lines);
    }

    std::string Log() const { return Root() + "\\setup.log"; }
    std::vector<std::string> LogTexts() const {
        return e2e::Timeless(e2e::Texts(e2e::ParseLog(e2e::ReadBytes(Log()))));
    }
    bool LogHas(const std::string& start) const {
        for (const std::string& line : e2e::Texts(e2e::ParseLog(e2e::ReadBytes(Log()))))
            if (line.compare(0, start.size(), start) == 0) return true;
        return false;
    }
    std::string LogLineStartingWith(const std::string& start) const {
        for (const std::string& line : e2e::Texts(e2e::ParseLog(e2e::ReadBytes(Log()))))
            if (line.compare(0, start.size(), start) == 0) return line;
        // A missing line gives this text instead of an empty string, so a failed expectation shows
        // which beginning was looked for.
        return "<no line begins with " + start + ">";
    }
    std::vector<std::string> Events(const std::string& name) const {
        std::vector<std::string> events;
        for (const Record& r : Records())
            if (r.name == name) events.push_back(r.event);
        return events;
    }
};

TEST_F(TimeLimitTest, LimitEndsACmdInstallerAndTheProgramItStarted) {
    // "start" returns at once, so lingering.exe runs beside hang.exe, while cmd.exe waits for
    // hang.exe and keeps the installer alive until the limit.
    e2e::WriteBytes(InSet("install.cmd"), "@start \"\" lingering.exe\r\n@hang.exe %*\r\n");
    // Nine seconds outlast the limit of four, yet are over before the check at eleven, so a
    // survivor would have recorded its "end" by then.
    Behave("lingering", "SleepMs", "9000");
    Behave("hang", "SleepMs", "60000");
    WriteLimitProfile("install.cmd", {"TIME_LIMIT=4"}, {"Command1=cmd1.exe"});
    const DWORD start = GetTickCount();

    WatchedRun run = Launch("/s");
    // The unsigned difference stays right even when the tick count wraps during the run.
    const DWORD took = GetTickCount() - start;

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_LT(took, 4000u + 5000u) << "the limit and the few seconds its processes take";
    // Four seconds from setup.exe's start, of which the installer had all but the start-up.
    const std::string passed = LogLineStartingWith("time limit passed: installer has run ");
    // If the line is missing, the fallback text still contains " run ", what follows it is ">",
    // and atof gives 0, which fails the lower bound below.
    const double ran = std::atof(passed.substr(passed.find(" run ") + 5).c_str());
    EXPECT_GE(ran, 3.0) << passed;
    EXPECT_LE(ran, 4.2) << passed;
    const std::string ended = LogLineStartingWith("time limit: ");
    EXPECT_NE(std::string::npos, ended.find(" processes of the run's job ended with exit code 1460"))
        << ended;
    EXPECT_FALSE(LogHas("the started program cannot join")) << "the job nests in the harness's";
    EXPECT_TRUE(LogHas("installer ended after ")) << "with exit code 1460";
    EXPECT_NE(std::string::npos, LogLineStartingWith("installer ended after ").find("exit code 1460"));
    // Past the time the lingering program would have ended, had it lived on.
    const DWORD elapsed = GetTickCount() - start;
    // A run that took 5000 ms sleeps another 6000. The test before it keeps the unsigned
    // subtraction from wrapping into a sleep of weeks.
    if (elapsed < 11000) Sleep(11000 - elapsed);
    EXPECT_EQ(std::vector<std::string>{"start"}, Events("lingering"));
    EXPECT_EQ(std::vector<std::string>{"start"}, Events("hang"));
    EXPECT_EQ(std::vector<std::string>{}, Events("cmd1"));
    EXPECT_EQ("exit code 1: the time limit ended the installer, which recorded no success",
              LogTexts().back());
}

TEST_F(TimeLimitTest, SuccessRecordedBeforeTheInstallerHungIsAFailureWithoutTheChain) {
    // cmd.exe runs the two lines one after the other, so the status is recorded before the hang
    // begins.
    e2e::WriteBytes(InSet("install.cmd"), "@writer.exe\r\n@hang.exe %*\r\n");
    InstallerRecordsStatus("writer", "1");
    Behave("hang", "SleepMs", "60000");
    WriteLimitProfile("install.cmd", {"TIME_LIMIT=4", "EXIT_CODES=DETAILED"}, {"Command1=cmd1.exe"});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    // With EXIT_CODES=DETAILED the time limit shows as 1460; the test above, without that setting,
    // expects 1 for it.
    EXPECT_EQ(1460u, run.exitCode);
    EXPECT_EQ(std::vector<std::string>{}, Events("cmd1"));
    EXPECT_TRUE(LogHas("time limit spent before Command1: it and the commands after it do not run"));
    EXPECT_EQ("exit code 1460: success recorded in the status file, but the time limit ended the "
              "installer, and no post-install command ran",
              LogTexts().back());
}

TEST_F(TimeLimitTest, LimitDuringTheChainEndsTheCommandAndFailsTheRun) {
    // The installer ends by itself well within the limit and records success, so the chain starts
    // and the remaining time runs out in cmd1. Its 3010 is there to show that a restart request
    // survives in the log's last line when the exit code is taken by 1460.
    Behave("installer", "ExitCode", "3010");
    InstallerRecordsStatus("installer", "1");
    Behave("cmd1", "SleepMs", "60000");
    WriteLimitProfile("installer.exe", {"TIME_LIMIT=4", "EXIT_CODES=DETAILED"},
                      {"Command1=cmd1.exe", "Command2=cmd2.exe"});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(1460u, run.exitCode);
    EXPECT_EQ((std::vector<std::string>{"start", "end"}), Events("installer"));
    EXPECT_EQ(std::vector<std::string>{"start"}, Events("cmd1"));
    EXPECT_EQ(std::vector<std::string>{}, Events("cmd2"));
    EXPECT_TRUE(LogHas("time limit passed during Command1: it was ended, and the commands after it "
                       "do not run"));
    EXPECT_EQ("exit code 1460: success recorded in the status file, but the time limit ended "
              "post-install Command1 while it ran; the commands after it did not run; the "
              "installer also asked for a restart (3010), which exit code 1460 does not carry",
              LogTexts().back());
}

TEST_F(TimeLimitTest, BoxNobodyCanAnswerOnAServiceStationIsLoggedAndEndedByTheLimit) {
    ASSERT_TRUE(CopyFileA(e2e::Built().boxMakerExe.c_str(), InSet("box_maker.exe").c_str(), FALSE));
    WriteLimitProfile("box_maker.exe", {"TIME_LIMIT=12"}, {"Command1=cmd1.exe"});
    LeaveServiceBoxesUnanswered();

    // box_maker.exe "ok": a box captioned "Box Maker" whose text is "ok".
    ServiceRun run = LaunchAsService("ok", 40000);

    ASSERT_TRUE(Finished(run));
    ASSERT_TRUE(e2e::OnInvisibleStation(run));
    EXPECT_EQ(1u, run.exitCode);
    // The service host records no box here under Wine (it finds boxes of its own job's
    // processes); what this test is about is the launcher's log.
    const std::vector<std::string> texts = LogTexts();
    // Counted, not just searched for: the box stays open until the limit, and it must be logged
    // once, not again at every look.
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(),
                            "installer shows a window nobody can answer: \"Box Maker\": \"ok\""));
    EXPECT_TRUE(LogHas("installer showed a window at the time limit: \"Box Maker\": \"ok\""));
    // The count is one because box_maker.exe is started directly, with no cmd.exe around it as in
    // the .cmd tests.
    EXPECT_TRUE(LogHas("time limit: 1 processes of the run's job ended with exit code 1460"))
        << LogLineStartingWith("time limit: ");
    EXPECT_EQ(std::vector<std::string>{}, Events("cmd1"));
}

}  // namespace
