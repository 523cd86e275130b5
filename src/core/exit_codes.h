// How a run ended, and the exit code that tells it: all a calling script or
// a distribution engine learns of a run, and the log's last line.
#pragma once

// The exit codes of the plain mode, which scripts test for.
// The installer recorded success and the post-install chain has run.
#define EXIT_CHAIN_DONE 0
// The run stopped: a check refused, the installer could not start, or it did
// not record success.
#define EXIT_STOPPED 1

// Windows error codes of the detailed mode ([GENERAL] EXIT_CODES=DETAILED),
// the codes engines act on without a table of their own.
#define WINDOWS_SUCCESS 0ul
#define WINDOWS_FILE_NOT_FOUND 2ul
#define WINDOWS_INVALID_NAME 123ul
#define WINDOWS_FILENAME_EXCED_RANGE 206ul
#define WINDOWS_STILL_ACTIVE 259ul       // what a caller polling the exit code reads as running
#define WINDOWS_TIMEOUT 1460ul
#define WINDOWS_INSTALL_FAILURE 1603ul
#define WINDOWS_BAD_CONFIGURATION 1610ul
#define WINDOWS_INSTALL_ALREADY_RUNNING 1618ul
#define WINDOWS_SUCCESS_REBOOT_INITIATED 1641ul
#define WINDOWS_PRODUCT_VERSION 1707ul   // counted as success by the engines
#define WINDOWS_SUCCESS_REBOOT_REQUIRED 3010ul
#define WINDOWS_FILE_READ_ONLY 6009ul
#define WINDOWS_CTX_BAD_VIDEO_MODE 7025ul
#define WINDOWS_INSTALL_PREREQUISITE_FAILED 15613ul

enum RunOutcome {
    OUTCOME_SUCCESS,                // success recorded, the chain has run
    OUTCOME_TEMPLATE_NOT_OPENED,    // the Windows code: the open's error
    OUTCOME_TEMPLATE_READ_ONLY,
    OUTCOME_TOO_FEW_COLOURS,
    OUTCOME_CLIENT_NOT_INSTALLED,
    OUTCOME_RECURSION,
    OUTCOME_INSTALLER_NOT_STARTED,  // the Windows code: the start's error
    OUTCOME_NO_SUCCESS_RECORDED,
    OUTCOME_STALE_STATUS,           // a failing installer left an earlier run's success
    OUTCOME_BAD_SETTING,            // a [GENERAL] value the launcher cannot follow
};

// What the run has come to. Until a step says otherwise a run has no
// success: nothing can end as a success by being forgotten.
struct RunResult {
    RunOutcome outcome;
    unsigned long windowsCode;        // the Windows error that goes with it, 0 for none
    int installerEnded;               // the installer ran and its exit code was read
    unsigned long installerExitCode;
    int installerEndedAtTimeLimit;    // the launcher ended it: installerExitCode is 1460
};
extern RunResult TheRunResult;

// Sets how the run ends; the Windows error (0 for none) goes with it.
void EndRunWith(RunOutcome outcome, unsigned long windowsCode);

// Notes the installer's exit code, once it has ended.
void NoteInstallerExitCode(unsigned long exitCode);

// Notes that the time limit ended the installer.
void NoteInstallerEndedAtTimeLimit(void);

// Non-zero for a code that engines count as success or as a restart.
int IsSuccessOrRestartCode(unsigned long code);

// The exit code of result: 0 or 1, or with detailed set a Windows error code
// that is never a success or restart code for a failure.
unsigned long ExitCodeOf(const RunResult& result, int detailed);

// The plain phrase the log's last line gives for result.
const char* ReasonOf(const RunResult& result);
