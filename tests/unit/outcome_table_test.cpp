// Every way a run ends, in both exit-code modes: the exit code, the box that
// tells the stop, and the log's last line, as an engine and an administrator
// see them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/outcome_table.h"
#include "profile/message_report.h"
#include "profile/profile.h"
#include "scripted_platform.h"

namespace {

const char kAbort[] =
    "Please install the Novell Client prior to installing the Corvalin Tessarin Backup components.";

struct OutcomeCase {
    const char* name;
    RunOutcome outcome;
    bool detailed;
    ProcessEndState installer;
    unsigned long installerCode;
    unsigned long windowsCode;   // the stopping step's
    const char* detail;          // the stopping step's box detail
    unsigned long exitCode;
    const char* box;             // nullptr: no box
    const char* lastLine;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class OutcomeTableTest : public ::testing::TestWithParam<OutcomeCase> {
protected:
    void SetUp() override {
        scripted::ResetWorld();
        std::strcpy(ProfilePath, "C:\\Set\\nissetup.ini");
        std::strcpy(LanguageSection, "1033");
        std::strcpy(MessageTitle, "Setup");
    }
};

TEST_P(OutcomeTableTest, EachEndHasItsCodeBoxAndLastLine) {
    const OutcomeCase& c = GetParam();
    const StepVerdict verdict = VerdictOf(c.outcome, c.windowsCode, c.detail);
    RunEnd end = RunEndOf(verdict.outcome, verdict.windowsCode, c.detailed ? 1 : 0);
    end.installer = {c.installer, c.installerCode};

    ShowStopBox(BOXES_SHOWN, verdict);
    const ExitDecision exit = DecideExitCode(end);
    char lastLine[1024];
    FormatRunEnd(end, exit, lastLine, sizeof lastLine);

    EXPECT_EQ(exit.code, c.exitCode);
    if (c.box == nullptr) {
        EXPECT_TRUE(scripted::TheWorld().boxes.empty());
    } else {
        ASSERT_EQ(scripted::TheWorld().boxes.size(), 1u);
        EXPECT_EQ(scripted::TheWorld().boxes[0].caption, "Setup");
        EXPECT_EQ(scripted::TheWorld().boxes[0].text, c.box);
    }
    EXPECT_STREQ(lastLine, c.lastLine);
}

constexpr bool kPlain = false;
constexpr bool kDetailed = true;
constexpr ProcessEndState kNotRun = PROCESS_NOT_RUN;
constexpr ProcessEndState kEnded = PROCESS_ENDED;
constexpr ProcessEndState kUnread = PROCESS_EXIT_CODE_UNKNOWN;
constexpr ProcessEndState kCut = PROCESS_ENDED_BY_LIMIT;

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTableTest,
    ::testing::Values(
        // --- successes: the status file recorded this run's success
        OutcomeCase{"Success", OUTCOME_SUCCESS, kPlain, kEnded, 0, 0, nullptr, 0, nullptr,
                    "exit code 0: success"},
        OutcomeCase{"SuccessWith1707", OUTCOME_SUCCESS, kDetailed, kEnded, 1707, 0, nullptr, 0,
                    nullptr, "exit code 0: success"},
        OutcomeCase{"RestartRequiredPlain", OUTCOME_SUCCESS_RESTART_REQUIRED, kPlain, kEnded,
                    3010, 0, nullptr, 0, nullptr, "exit code 0: success, restart required"},
        OutcomeCase{"RestartRequired", OUTCOME_SUCCESS_RESTART_REQUIRED, kDetailed, kEnded, 3010,
                    0, nullptr, 3010, nullptr, "exit code 3010: success, restart required"},
        OutcomeCase{"RestartStarted", OUTCOME_SUCCESS_RESTART_STARTED, kDetailed, kEnded, 1641, 0,
                    nullptr, 1641, nullptr,
                    "exit code 1641: success, restart already started by the installer"},
        OutcomeCase{"SuccessThoughTheInstallerFailed", OUTCOME_SUCCESS_DESPITE_CODE, kPlain,
                    kEnded, 1603, 0, nullptr, 0, nullptr,
                    "exit code 0: success recorded in the status file, though the installer "
                    "ended with 1603"},
        OutcomeCase{"SuccessThoughTheInstallerFailedDetailed", OUTCOME_SUCCESS_DESPITE_CODE,
                    kDetailed, kEnded, 1603, 0, nullptr, 0, nullptr,
                    "exit code 0: success recorded in the status file, though the installer "
                    "ended with 1603"},
        OutcomeCase{"StillActiveWithSuccess", OUTCOME_SUCCESS_DESPITE_CODE, kDetailed, kEnded, 259,
                    0, nullptr, 0, nullptr,
                    "exit code 0: success recorded in the status file, though the installer "
                    "ended with 259"},
        // --- stops before anything was done
        OutcomeCase{"OwnFolder", OUTCOME_OWN_FOLDER_UNUSABLE, kPlain, kNotRun, 0, 0,
                    "setup.exe cannot use its own folder: its path names no folder.\n"
                    "setup.exe\nNothing was done.",
                    1,
                    "setup.exe cannot use its own folder: its path names no folder.\n"
                    "setup.exe\nNothing was done.",
                    "exit code 1: setup.exe cannot use its own folder"},
        OutcomeCase{"AnotherSetupPlain", OUTCOME_SETUP_RUNNING, kPlain, kNotRun, 0, 1618, "", 1,
                    "Another installation of this product is in progress.\n"
                    "Please run setup again when it has finished.",
                    "exit code 1: another setup.exe holds the run"},
        OutcomeCase{"AnotherSetup", OUTCOME_SETUP_RUNNING, kDetailed, kNotRun, 0, 1618, "", 1618,
                    "Another installation of this product is in progress.\n"
                    "Please run setup again when it has finished.",
                    "exit code 1618: another setup.exe holds the run"},
        OutcomeCase{"BadSetting", OUTCOME_BAD_SETTING, kDetailed, kNotRun, 0, 1610,
                    "TIME_LIMIT=\"90m\" is not a whole number of seconds.", 1610,
                    "TIME_LIMIT=\"90m\" is not a whole number of seconds.",
                    "exit code 1610: a [GENERAL] setting was refused"},
        // --- the checks
        OutcomeCase{"TemplateFolderMissing", OUTCOME_TEMPLATE_NOT_OPENED, kDetailed, kNotRun, 0,
                    3, "c:\\none\\t.ini", 3,
                    "The template file for silent installation does not exist.\n"
                    "Template File=>c:\\none\\t.ini",
                    "exit code 3: template cannot be opened"},
        OutcomeCase{"TemplateOpenGivesNoError", OUTCOME_TEMPLATE_NOT_OPENED, kDetailed, kNotRun,
                    0, 0, "c:\\t.ini", 2,
                    "The template file for silent installation does not exist.\n"
                    "Template File=>c:\\t.ini",
                    "exit code 2: template cannot be opened"},
        OutcomeCase{"TemplateReadOnlyPlain", OUTCOME_TEMPLATE_READ_ONLY, kPlain, kNotRun, 0, 0,
                    "c:\\t.ini", 1,
                    "The template file for silent installation is read only.\n"
                    "Please make the file writable\nTemplate File=>c:\\t.ini",
                    "exit code 1: template is read-only"},
        OutcomeCase{"TemplateReadOnly", OUTCOME_TEMPLATE_READ_ONLY, kDetailed, kNotRun, 0, 0,
                    "c:\\t.ini", 6009,
                    "The template file for silent installation is read only.\n"
                    "Please make the file writable\nTemplate File=>c:\\t.ini",
                    "exit code 6009: template is read-only"},
        OutcomeCase{"TooFewColours", OUTCOME_TOO_FEW_COLOURS, kDetailed, kNotRun, 0, 0, nullptr,
                    7025, "The minimum color requirement is 8-bit (256) colors.\n",
                    "exit code 7025: too few colours"},
        OutcomeCase{"ClientMissingPlain", OUTCOME_CLIENT_NOT_INSTALLED, kPlain, kNotRun, 0, 0,
                    kAbort, 1,
                    "Novell Client for Windows is not installed on the computer.\n\n"
                    "Please install the Novell Client prior to installing the Corvalin Tessarin "
                    "Backup components.\n",
                    "exit code 1: network client not installed"},
        OutcomeCase{"ClientMissing", OUTCOME_CLIENT_NOT_INSTALLED, kDetailed, kNotRun, 0, 0,
                    kAbort, 15613,
                    "Novell Client for Windows is not installed on the computer.\n\n"
                    "Please install the Novell Client prior to installing the Corvalin Tessarin "
                    "Backup components.\n",
                    "exit code 15613: network client not installed"},
        OutcomeCase{"NoCommonFiles", OUTCOME_NO_COMMON_FILES, kDetailed, kNotRun, 0, 0, nullptr,
                    1603, nullptr,
                    "exit code 1603: common files directory unknown"},
        OutcomeCase{"WindowsInstallerBusyPlain", OUTCOME_INSTALLER_BUSY, kPlain, kNotRun, 0, 1618,
                    nullptr, 1, nullptr,
                    "exit code 1: Windows Installer stayed busy with another installation"},
        OutcomeCase{"WindowsInstallerBusy", OUTCOME_INSTALLER_BUSY, kDetailed, kNotRun, 0, 1618,
                    nullptr, 1618, nullptr,
                    "exit code 1618: Windows Installer stayed busy with another installation"},
        OutcomeCase{"TimeLimitBeforeTheStart", OUTCOME_TIME_LIMIT_PASSED, kDetailed, kNotRun, 0,
                    1460, nullptr, 1460, nullptr,
                    "exit code 1460: the time limit passed before the installer could start"},
        // --- the installer's start
        OutcomeCase{"Recursion", OUTCOME_RECURSION, kDetailed, kNotRun, 0, 0, "install.cmd", 1610,
                    "The launched program is the same as the running program.\n"
                    "Program name==>install.cmd",
                    "exit code 1610: the recursion guard refused the installer"},
        OutcomeCase{"InstallerNotAProgram", OUTCOME_INSTALLER_NOT_STARTED, kDetailed, kNotRun, 0,
                    193, "install.cmd", 193,
                    "Installation program does not exist.\nProgram name==>install.cmd",
                    "exit code 193: installer could not be started"},
        OutcomeCase{"StartFailsWithoutAnError", OUTCOME_INSTALLER_NOT_STARTED, kDetailed, kNotRun,
                    0, 0, "install.cmd", 1603,
                    "Installation program does not exist.\nProgram name==>install.cmd",
                    "exit code 1603: installer could not be started"},
        // --- no success recorded: the installer's own code where an engine can use it
        OutcomeCase{"OwnCodeWithItsText", OUTCOME_NO_SUCCESS_RECORDED, kDetailed, kEnded, 1603, 0,
                    nullptr, 1603, nullptr,
                    "exit code 1603: installer recorded no success; it is the installer's own "
                    "exit code (Windows error 1603: Fatal error during installation.)"},
        OutcomeCase{"OwnCodeWithoutAText", OUTCOME_NO_SUCCESS_RECORDED, kDetailed, kEnded, 42, 0,
                    nullptr, 42, nullptr,
                    "exit code 42: installer recorded no success; it is the installer's own exit "
                    "code (Windows error 42)"},
        OutcomeCase{"AnotherInstallationInProgress", OUTCOME_NO_SUCCESS_RECORDED, kDetailed,
                    kEnded, 1618, 0, nullptr, 1618, nullptr,
                    "exit code 1618: installer recorded no success; the installer ended with "
                    "1618: another installation was in progress; the engine may retry"},
        OutcomeCase{"PlainModeKeepsItsReason", OUTCOME_NO_SUCCESS_RECORDED, kPlain, kEnded, 1618,
                    0, nullptr, 1, nullptr, "exit code 1: installer recorded no success"},
        OutcomeCase{"StillActiveBecomes1603", OUTCOME_NO_SUCCESS_RECORDED, kDetailed, kEnded, 259,
                    0, nullptr, 1603, nullptr,
                    "exit code 1603: installer recorded no success; the installer ended with "
                    "259, which a caller would read as still running, so 1603 instead"},
        // A code an engine counts as done or as a restart never leaves a failure.
        OutcomeCase{"NoSuccessAndCode0", OUTCOME_NO_SUCCESS_RECORDED, kDetailed, kEnded, 0, 0,
                    nullptr, 1603, nullptr, "exit code 1603: installer recorded no success"},
        OutcomeCase{"NoSuccessAndCode1707", OUTCOME_NO_SUCCESS_RECORDED, kDetailed, kEnded, 1707,
                    0, nullptr, 1603, nullptr, "exit code 1603: installer recorded no success"},
        OutcomeCase{"NoSuccessAndCode3010", OUTCOME_NO_SUCCESS_RECORDED, kDetailed, kEnded, 3010,
                    0, nullptr, 1603, nullptr, "exit code 1603: installer recorded no success"},
        OutcomeCase{"NoSuccessAndCode1641", OUTCOME_NO_SUCCESS_RECORDED, kDetailed, kEnded, 1641,
                    0, nullptr, 1603, nullptr, "exit code 1603: installer recorded no success"},
        OutcomeCase{"NoSuccessAndCode0Plain", OUTCOME_NO_SUCCESS_RECORDED, kPlain, kEnded, 0, 0,
                    nullptr, 1, nullptr, "exit code 1: installer recorded no success"},
        OutcomeCase{"NoSuccessAndCodeUnread", OUTCOME_NO_SUCCESS_RECORDED, kDetailed, kUnread, 0,
                    0, nullptr, 1603, nullptr, "exit code 1603: installer recorded no success"},
        OutcomeCase{"StaleSuccessWithItsOwnCode", OUTCOME_STALE_STATUS, kDetailed, kEnded, 1603,
                    0, nullptr, 1603, nullptr,
                    "exit code 1603: installer failed; the success in its status file is an "
                    "earlier run's; it is the installer's own exit code (Windows error 1603: "
                    "Fatal error during installation.)"},
        OutcomeCase{"StaleSuccessWithStillActive", OUTCOME_STALE_STATUS, kDetailed, kEnded, 259,
                    0, nullptr, 1603, nullptr,
                    "exit code 1603: installer failed; the success in its status file is an "
                    "earlier run's; the installer ended with 259, which a caller would read as "
                    "still running, so 1603 instead"},
        // --- the time limit ended the installer, which recorded nothing
        OutcomeCase{"LimitEndedTheInstallerPlain", OUTCOME_INSTALLER_CUT, kPlain, kCut, 1460, 0,
                    nullptr, 1, nullptr,
                    "exit code 1: the time limit ended the installer, which recorded no success"},
        OutcomeCase{"LimitEndedTheInstaller", OUTCOME_INSTALLER_CUT, kDetailed, kCut, 259, 0,
                    nullptr, 1460, nullptr,
                    "exit code 1460: the time limit ended the installer, which recorded no "
                    "success"}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// The event log's weight of an outcome: a query for errors finds failures,
// a query for warnings what an engine retries.
TEST(SeverityTest, SuccessIsInformationRetriesAreWarningsTheRestErrors) {
    for (RunOutcome success : {OUTCOME_SUCCESS, OUTCOME_SUCCESS_RESTART_REQUIRED,
                               OUTCOME_SUCCESS_RESTART_STARTED, OUTCOME_SUCCESS_DESPITE_CODE})
        EXPECT_EQ(SeverityOfOutcome(success), SEVERITY_INFORMATION) << OutcomeName(success);
    for (RunOutcome retried : {OUTCOME_SETUP_RUNNING, OUTCOME_INSTALLER_BUSY})
        EXPECT_EQ(SeverityOfOutcome(retried), SEVERITY_WARNING) << OutcomeName(retried);
    for (RunOutcome failure :
         {OUTCOME_OWN_FOLDER_UNUSABLE, OUTCOME_BAD_SETTING, OUTCOME_TEMPLATE_NOT_OPENED,
          OUTCOME_TEMPLATE_READ_ONLY, OUTCOME_TOO_FEW_COLOURS, OUTCOME_CLIENT_NOT_INSTALLED,
          OUTCOME_NO_COMMON_FILES, OUTCOME_TIME_LIMIT_PASSED, OUTCOME_RECURSION,
          OUTCOME_INSTALLER_NOT_STARTED, OUTCOME_NO_SUCCESS_RECORDED, OUTCOME_STALE_STATUS,
          OUTCOME_INSTALLER_CUT, OUTCOME_CUT_AFTER_SUCCESS})
        EXPECT_EQ(SeverityOfOutcome(failure), SEVERITY_ERROR) << OutcomeName(failure);
}

// The time limit cut a run whose installer had recorded success: never a
// success for the engine, and the restart the installer asked for is said
// since the code no longer carries it.
struct CutCase {
    const char* name;
    bool detailed;
    ProcessEndState installer;
    unsigned long installerCode;
    int cutAt;
    int cutWhileRunning;
    unsigned long exitCode;
    const char* lastLine;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutAfterSuccessTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAfterSuccessTest, IsAFailureThatNamesWhatWasCut) {
    const CutCase& c = GetParam();
    ChainResult chain;
    std::memset(&chain, 0, sizeof chain);
    chain.cutAt = c.cutAt;
    chain.cutWhileRunning = c.cutWhileRunning;
    const ProcessEnd installer = {c.installer, c.installerCode};
    RunEnd end = RunEndOf(SuccessOutcomeOf(installer, chain), 0, c.detailed ? 1 : 0);
    end.installer = installer;
    end.chain = chain;

    const ExitDecision exit = DecideExitCode(end);
    char lastLine[1024];
    FormatRunEnd(end, exit, lastLine, sizeof lastLine);

    EXPECT_EQ(exit.code, c.exitCode);
    EXPECT_STREQ(lastLine, c.lastLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutAfterSuccessTest,
    ::testing::Values(
        CutCase{"InstallerHungAfterRecording", kDetailed, kCut, 1460, 1, 0, 1460,
                "exit code 1460: success recorded in the status file, but the time limit ended "
                "the installer, and no post-install command ran"},
        CutCase{"InstallerHungAfterRecordingPlain", kPlain, kCut, 1460, 0, 0, 1,
                "exit code 1: success recorded in the status file, but the time limit ended "
                "the installer, and no post-install command ran"},
        CutCase{"CommandKeptFromStarting", kDetailed, kEnded, 0, 2, 0, 1460,
                "exit code 1460: success recorded in the status file, but the time limit ended "
                "the run before post-install Command2 ran"},
        CutCase{"CommandEnded", kPlain, kEnded, 0, 3, 1, 1,
                "exit code 1: success recorded in the status file, but the time limit ended "
                "post-install Command3 while it ran; the commands after it did not run"},
        CutCase{"CommandEndedAfterARestartWasAskedFor", kDetailed, kEnded, 3010, 2, 1, 1460,
                "exit code 1460: success recorded in the status file, but the time limit ended "
                "post-install Command2 while it ran; the commands after it did not run; the "
                "installer also asked for a restart (3010), which exit code 1460 does not "
                "carry"},
        CutCase{"CommandKeptFromStartingAfterARestartStarted", kPlain, kEnded, 1641, 1, 0, 1,
                "exit code 1: success recorded in the status file, but the time limit ended the "
                "run before post-install Command1 ran; the installer also asked for a restart "
                "(1641), which exit code 1 does not carry"},
        CutCase{"InstallerFailedButRecordedThenTheChainWasCut", kDetailed, kEnded, 1603, 1, 1,
                1460,
                "exit code 1460: success recorded in the status file, but the time limit ended "
                "post-install Command1 while it ran; the commands after it did not run"}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
