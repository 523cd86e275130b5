// How a run ends, as a value: the outcome kinds, the Windows codes that go
// with them, and the verdict of one step. Only the launcher turns a verdict
// into a stop and the run's end into an exit code.
#pragma once

#include "text/capacities.h"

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
#define WINDOWS_INSTALL_ALREADY_RUNNING 1618ul   // retried by the engines
#define WINDOWS_SUCCESS_REBOOT_INITIATED 1641ul
#define WINDOWS_PRODUCT_VERSION 1707ul   // counted as success by the engines
#define WINDOWS_SUCCESS_REBOOT_REQUIRED 3010ul
#define WINDOWS_FILE_READ_ONLY 6009ul
#define WINDOWS_CTX_BAD_VIDEO_MODE 7025ul
#define WINDOWS_INSTALL_PREREQUISITE_FAILED 15613ul

// Every way a run can end, and OUTCOME_SUCCESS for a step that lets it go
// on. The outcome table (launcher/outcome_table.cpp) has a row for each, in
// this order.
enum RunOutcome {
    OUTCOME_SUCCESS,                // of a step: it lets the run go on; of a run: success
                                    // recorded, the chain has run
    OUTCOME_SUCCESS_RESTART_REQUIRED,   // the same, and the installer ended with 3010
    OUTCOME_SUCCESS_RESTART_STARTED,    // the same, and the installer ended with 1641
    OUTCOME_SUCCESS_DESPITE_CODE,   // recorded, though the installer ended with a failing code
    OUTCOME_OWN_FOLDER_UNUSABLE,    // setup.exe cannot tell or use its own folder
    OUTCOME_SETUP_RUNNING,          // another setup.exe holds the run
    OUTCOME_EARLIER_INSTALLER_RUNNING,   // an earlier run's installer still runs
    OUTCOME_BAD_SETTING,            // a [GENERAL] value the launcher cannot honour
    OUTCOME_TEMPLATE_NOT_OPENED,    // the Windows code: the open's error
    OUTCOME_TEMPLATE_READ_ONLY,
    OUTCOME_TOO_FEW_COLOURS,
    OUTCOME_CLIENT_NOT_INSTALLED,
    OUTCOME_NO_COMMON_FILES,        // the status file could not be found: no installer
    OUTCOME_INSTALLER_BUSY,         // Windows Installer stayed busy with another installation
    OUTCOME_TIME_LIMIT_PASSED,      // the time limit passed before the installer could start
    OUTCOME_RECURSION,
    OUTCOME_INSTALLER_NOT_STARTED,  // the Windows code: the start's error
    OUTCOME_NO_SUCCESS_RECORDED,
    OUTCOME_STALE_STATUS,           // a failing installer left an earlier run's success
    OUTCOME_INSTALLER_CUT,          // the time limit ended the installer, no success recorded
    OUTCOME_CUT_AFTER_SUCCESS,      // success recorded, then the time limit ended the installer
                                    // or the chain before it was done
    OUTCOME_NO_STATUS_FILE,         // no success recorded: the status file is not there
    OUTCOME_COUNT
};

// What one step found: OUTCOME_SUCCESS to go on, else the outcome the run
// stops with, the Windows error that goes with it (0 for none) and the
// detail line of the box that tells it (a file or program name), if any.
struct StepVerdict {
    RunOutcome outcome;
    unsigned long windowsCode;
    char detail[TEXT_CAPACITY];
};

// Non-zero for a code that engines count as success or as a restart.
int IsSuccessOrRestartCode(unsigned long code);

// The verdict outcome with windowsCode and detail (nullptr for none), the
// detail cut to TEXT_CAPACITY - 1 bytes: a box text holds no more.
StepVerdict VerdictOf(RunOutcome outcome, unsigned long windowsCode, const char* detail);
