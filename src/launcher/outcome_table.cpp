// One row for each way a run ends. A new outcome is a value of RunOutcome and
// a row here, in the same place.
#include "launcher/outcome_table.h"

#include <string.h>

#include "log/windows_error.h"
#include "profile/profile.h"
#include "text/capacities.h"
#include "text/text_format.h"

// [GENERAL] EXIT_CODES: this value, in any letter case, asks for Windows error codes.
static const char DETAILED_EXIT_CODES[] = "DETAILED";

// Where an outcome's detailed exit code comes from.
enum DetailedCodeRule {
    CODE_FIXED,        // the row's code
    CODE_VERDICTS,     // the stopping step's Windows error; the row's code where it gives none
    CODE_INSTALLERS,   // the installer's exit code; the row's code where none was read
};

// The small fields are bytes and halves: the table is read-only data that
// setup.exe carries, and its enums and codes fit them.
struct OutcomeRow {
    unsigned char outcome;   // RunOutcome
    const char* name;
    // The box: a profile message laid out with layout (message text, then
    // the verdict's detail); without a message, the detail as it stands is
    // the launcher's own box, logged under the row's name; no layout, no box.
    const ProfileKey* message;
    const char* layout;
    unsigned char rule;      // DetailedCodeRule
    unsigned short code;
    // The last line's reason; a %u stands for the installer's exit code, a
    // %s for what the time limit cut.
    const char* reason;
    unsigned short eventId;
    unsigned char severity;  // Severity: information is success, and nothing else is
};

static const char TEMPLATE_BOX[] = "%s\nTemplate File=>%s";
static const char PROGRAM_BOX[] = "%s\nProgram name==>%s";
static const char OWN_BOX[] = "%s";

static constexpr OutcomeRow OUTCOMES[] = {
    {OUTCOME_SUCCESS, "SUCCESS", nullptr, nullptr, CODE_FIXED, WINDOWS_SUCCESS,
     "success", 1, SEVERITY_INFORMATION},
    {OUTCOME_SUCCESS_RESTART_REQUIRED, "SUCCESS_RESTART_REQUIRED", nullptr, nullptr, CODE_FIXED,
     WINDOWS_SUCCESS_REBOOT_REQUIRED, "success, restart required", 2, SEVERITY_INFORMATION},
    {OUTCOME_SUCCESS_RESTART_STARTED, "SUCCESS_RESTART_STARTED", nullptr, nullptr, CODE_FIXED,
     WINDOWS_SUCCESS_REBOOT_INITIATED, "success, restart already started by the installer", 3,
     SEVERITY_INFORMATION},
    {OUTCOME_SUCCESS_DESPITE_CODE, "SUCCESS_DESPITE_CODE", nullptr, nullptr, CODE_FIXED,
     WINDOWS_SUCCESS, "success recorded in the status file, though the installer ended with %u",
     4, SEVERITY_INFORMATION},
    {OUTCOME_OWN_FOLDER_UNUSABLE, "OWN_FOLDER_UNUSABLE", nullptr, OWN_BOX, CODE_FIXED,
     WINDOWS_INSTALL_FAILURE, "setup.exe cannot use its own folder", 10, SEVERITY_ERROR},
    {OUTCOME_SETUP_RUNNING, "SETUP_RUNNING", &KEY_SETUP_RUNNING, "%s%s", CODE_FIXED,
     WINDOWS_INSTALL_ALREADY_RUNNING, "another setup.exe holds the run", 11, SEVERITY_WARNING},
    {OUTCOME_EARLIER_INSTALLER_RUNNING, "EARLIER_INSTALLER_RUNNING", &KEY_SETUP_RUNNING, "%s%s",
     CODE_FIXED, WINDOWS_INSTALL_ALREADY_RUNNING, "an earlier run's installer is still running",
     13, SEVERITY_WARNING},
    {OUTCOME_BAD_SETTING, "BAD_SETTING", nullptr, OWN_BOX, CODE_FIXED, WINDOWS_BAD_CONFIGURATION,
     "a [GENERAL] setting was refused", 12, SEVERITY_ERROR},
    {OUTCOME_TEMPLATE_NOT_OPENED, "TEMPLATE_NOT_OPENED", &KEY_TEMPLATE_NOTEXIST, TEMPLATE_BOX,
     CODE_VERDICTS, WINDOWS_FILE_NOT_FOUND, "template cannot be opened", 20, SEVERITY_ERROR},
    {OUTCOME_TEMPLATE_READ_ONLY, "TEMPLATE_READ_ONLY", &KEY_TEMPLATE_READONLY, TEMPLATE_BOX,
     CODE_FIXED, WINDOWS_FILE_READ_ONLY, "template is read-only", 21, SEVERITY_ERROR},
    {OUTCOME_TOO_FEW_COLOURS, "TOO_FEW_COLOURS", &KEY_INSUFFICIENT_COLOR, "%s\n", CODE_FIXED,
     WINDOWS_CTX_BAD_VIDEO_MODE, "too few colours", 22, SEVERITY_ERROR},
    {OUTCOME_CLIENT_NOT_INSTALLED, "CLIENT_NOT_INSTALLED", &KEY_NOVELL_NOT_EXIST, "%s\n\n%s\n",
     CODE_FIXED, WINDOWS_INSTALL_PREREQUISITE_FAILED, "network client not installed", 23,
     SEVERITY_ERROR},
    {OUTCOME_NO_COMMON_FILES, "NO_COMMON_FILES", nullptr, nullptr, CODE_FIXED,
     WINDOWS_INSTALL_FAILURE, "common files directory unknown", 24, SEVERITY_ERROR},
    {OUTCOME_INSTALLER_BUSY, "INSTALLER_BUSY", nullptr, nullptr, CODE_FIXED,
     WINDOWS_INSTALL_ALREADY_RUNNING, "Windows Installer stayed busy with another installation",
     25, SEVERITY_WARNING},
    {OUTCOME_TIME_LIMIT_PASSED, "TIME_LIMIT_PASSED", nullptr, nullptr, CODE_FIXED,
     WINDOWS_TIMEOUT, "the time limit passed before the installer could start", 26,
     SEVERITY_ERROR},
    {OUTCOME_RECURSION, "RECURSION", &KEY_PROGRAM_RECURSIVE, PROGRAM_BOX, CODE_FIXED,
     WINDOWS_BAD_CONFIGURATION, "the recursion guard refused the installer", 30,
     SEVERITY_ERROR},
    {OUTCOME_INSTALLER_NOT_STARTED, "INSTALLER_NOT_STARTED", &KEY_PROGRAM_NOT_EXIST, PROGRAM_BOX,
     CODE_VERDICTS, WINDOWS_INSTALL_FAILURE, "installer could not be started", 31,
     SEVERITY_ERROR},
    {OUTCOME_NO_SUCCESS_RECORDED, "NO_SUCCESS_RECORDED", nullptr, nullptr, CODE_INSTALLERS,
     WINDOWS_INSTALL_FAILURE, "installer recorded no success", 32, SEVERITY_ERROR},
    {OUTCOME_STALE_STATUS, "STALE_STATUS", nullptr, nullptr, CODE_INSTALLERS,
     WINDOWS_INSTALL_FAILURE,
     "installer failed; the success in its status file is an earlier run's", 33,
     SEVERITY_ERROR},
    {OUTCOME_INSTALLER_CUT, "INSTALLER_CUT", nullptr, nullptr, CODE_FIXED, WINDOWS_TIMEOUT,
     "the time limit ended the installer, which recorded no success", 34, SEVERITY_ERROR},
    // Whatever the status file says: an engine that read success would count
    // the machine as done, its post-install commands never run.
    {OUTCOME_CUT_AFTER_SUCCESS, "CUT_AFTER_SUCCESS", nullptr, nullptr, CODE_FIXED,
     WINDOWS_TIMEOUT, "success recorded in the status file, but the time limit ended %s", 35,
     SEVERITY_ERROR},
    {OUTCOME_NO_STATUS_FILE, "NO_STATUS_FILE", nullptr, nullptr, CODE_INSTALLERS,
     WINDOWS_INSTALL_FAILURE, "installer recorded no success: its status file was not found", 36,
     SEVERITY_ERROR},
};

// One row for each outcome, in the enum's order, each event ID its own.
static constexpr int RowsFollowTheOutcomes(void)
{
    for (int i = 0; i < OUTCOME_COUNT; ++i) {
        if (OUTCOMES[i].outcome != i || OUTCOMES[i].eventId < 1 || OUTCOMES[i].eventId > 1000)
            return 0;
        for (int j = 0; j < i; ++j)
            if (OUTCOMES[j].eventId == OUTCOMES[i].eventId)
                return 0;
    }
    return 1;
}
static_assert(sizeof OUTCOMES / sizeof OUTCOMES[0] == OUTCOME_COUNT, "a row for each outcome");
static_assert(RowsFollowTheOutcomes(), "rows in the outcomes' order, with event IDs of their own");

static const OutcomeRow& RowOf(RunOutcome outcome)
{
    return OUTCOMES[outcome >= 0 && outcome < OUTCOME_COUNT ? outcome : OUTCOME_NO_SUCCESS_RECORDED];
}

static int IsSuccess(const OutcomeRow& row)
{
    return row.severity == SEVERITY_INFORMATION;
}

int WantsDetailedExitCodes(const char* value)
{
    return SameLetters(value, DETAILED_EXIT_CODES);
}

RunEnd RunEndOf(RunOutcome outcome, unsigned long windowsCode, int detailed)
{
    RunEnd end;
    memset(&end, 0, sizeof end);
    end.outcome = outcome;
    end.windowsCode = windowsCode;
    end.installer.state = PROCESS_NOT_RUN;
    end.detailed = detailed;
    return end;
}

RunOutcome SuccessOutcomeOf(const ProcessEnd& installer, const ChainResult& chain)
{
    if (installer.state == PROCESS_ENDED_BY_LIMIT || chain.cutAt != 0)
        return OUTCOME_CUT_AFTER_SUCCESS;
    if (installer.state != PROCESS_ENDED)
        return OUTCOME_SUCCESS;
    if (installer.exitCode == WINDOWS_SUCCESS_REBOOT_REQUIRED)
        return OUTCOME_SUCCESS_RESTART_REQUIRED;
    if (installer.exitCode == WINDOWS_SUCCESS_REBOOT_INITIATED)
        return OUTCOME_SUCCESS_RESTART_STARTED;
    return IsSuccessOrRestartCode(installer.exitCode) ? OUTCOME_SUCCESS
                                                      : OUTCOME_SUCCESS_DESPITE_CODE;
}

void ShowStopBox(BoxPolicy boxes, const StepVerdict& verdict)
{
    const OutcomeRow& row = RowOf(verdict.outcome);
    if (row.layout == nullptr)
        return;
    if (row.message != nullptr)
        ShowProfileMessage(boxes, *row.message, row.layout, verdict.detail,
                           (Severity)row.severity);
    else
        ShowBuiltInMessage(boxes, row.name, verdict.detail, (Severity)row.severity);
}

ExitDecision DecideExitCode(const RunEnd& end)
{
    const OutcomeRow& row = RowOf(end.outcome);
    if (!end.detailed)
        return {IsSuccess(row) ? (unsigned long)EXIT_CHAIN_DONE : (unsigned long)EXIT_STOPPED,
                EXIT_RULE_OUTCOME};
    ExitDecision decision = {row.code, EXIT_RULE_OUTCOME};
    if (row.rule == CODE_VERDICTS && end.windowsCode != 0)
        decision.code = end.windowsCode;
    if (row.rule == CODE_INSTALLERS && end.installer.state == PROCESS_ENDED)
        decision = {end.installer.exitCode, EXIT_RULE_INSTALLER};
    // A caller polling GetExitCodeProcess would read 259 as "still running".
    if (decision.rule == EXIT_RULE_INSTALLER && decision.code == WINDOWS_STILL_ACTIVE)
        return {WINDOWS_INSTALL_FAILURE, EXIT_RULE_STILL_ACTIVE};
    // An engine would count a failure that leaves as 0, 1707, 3010 or 1641
    // as done, or restart the machine for it.
    if (!IsSuccess(row) && (IsSuccessOrRestartCode(decision.code) ||
                            decision.code == WINDOWS_STILL_ACTIVE))
        return {WINDOWS_INSTALL_FAILURE, EXIT_RULE_MASKED};
    return decision;
}

// What the time limit cut of a run whose installer had recorded success.
static void FormatWhatWasCut(const RunEnd& end, char* dest, unsigned long capacity)
{
    char keyName[TEXT_CAPACITY];
    FormatPostInstallKey(end.chain.cutAt, keyName, sizeof keyName);
    if (end.installer.state == PROCESS_ENDED_BY_LIMIT)
        FormatText(dest, capacity, "the installer, and no post-install command ran");
    else if (end.chain.cutWhileRunning)
        FormatText(dest, capacity, "post-install %s while it ran; the commands after it did "
                                   "not run", keyName);
    else
        FormatText(dest, capacity, "the run before post-install %s ran", keyName);
}

void FormatRunEnd(const RunEnd& end, const ExitDecision& decision, char* dest,
                  unsigned long capacity)
{
    const char* layout = RowOf(end.outcome).reason;
    char reason[TEXT_CAPACITY];
    if (end.outcome == OUTCOME_CUT_AFTER_SUCCESS) {
        char cut[TEXT_CAPACITY];
        FormatWhatWasCut(end, cut, sizeof cut);
        FormatText(reason, sizeof reason, layout, cut);
    } else {
        FormatText(reason, sizeof reason, layout, end.installer.exitCode);
    }
    char added[TEXT_CAPACITY + 64] = "";
    // The restart the installer asked for is not in the code an engine reads.
    if (end.outcome == OUTCOME_CUT_AFTER_SUCCESS && end.installer.state == PROCESS_ENDED &&
        (end.installer.exitCode == WINDOWS_SUCCESS_REBOOT_REQUIRED ||
         end.installer.exitCode == WINDOWS_SUCCESS_REBOOT_INITIATED)) {
        FormatText(added, sizeof added, "; the installer also asked for a restart (%u), which "
                                        "exit code %u does not carry",
                   end.installer.exitCode, decision.code);
    } else if (decision.rule == EXIT_RULE_STILL_ACTIVE) {
        FormatText(added, sizeof added, "; the installer ended with %u, which a caller would read "
                                        "as still running, so %u instead",
                   WINDOWS_STILL_ACTIVE, WINDOWS_INSTALL_FAILURE);
    } else if (decision.rule == EXIT_RULE_INSTALLER &&
               decision.code == WINDOWS_INSTALL_ALREADY_RUNNING) {
        FormatText(added, sizeof added, "; the installer ended with %u: another installation was "
                                        "in progress; the engine may retry",
                   decision.code);
    } else if (decision.rule == EXIT_RULE_INSTALLER) {
        char described[TEXT_CAPACITY];
        DescribeWindowsError(decision.code, described, sizeof described);
        FormatText(added, sizeof added, "; it is the installer's own exit code (%s)", described);
    }
    FormatText(dest, capacity, "exit code %u: %s%s", decision.code, reason, added);
}

const char* OutcomeName(RunOutcome outcome)
{
    return RowOf(outcome).name;
}

unsigned long OutcomeEventId(RunOutcome outcome)
{
    return RowOf(outcome).eventId;
}

Severity SeverityOfOutcome(RunOutcome outcome)
{
    return (Severity)RowOf(outcome).severity;
}
