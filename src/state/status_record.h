// Whether this run's installer recorded success in its status file: a note
// of the file right before the installer starts, compared with the file
// after it ended, decides.
#pragma once

#include "core/exit_codes.h"
#include "core/process_wait.h"
#include "platform/platform.h"

// One look at the status file.
struct StatusFileState {
    int answered;        // the query said whether the file is there
    int exists;
    OsFileStamp stamp;   // when it exists
    unsigned long error; // when the query did not answer
};

// How the status file under commonFilesDir stands (there or not, size,
// creation and last write), taken right before the installer starts; not
// answered when its path would be too long.
StatusFileState NoteStatusFileBeforeInstaller(const char* commonFilesDir);

// Goes on when commonFilesDir is known. Without it the status file would be
// read from the current drive's root, where any user can plant a success:
// OUTCOME_NO_COMMON_FILES (logged), so that the run stops before the
// installer starts, since a machine changed but reported failed is the
// worse end.
StepVerdict CheckStatusFileCanBeFound(const char* commonFilesDir);

// After the installer has ended: OUTCOME_SUCCESS when the status file
// records success; else OUTCOME_INSTALLER_CUT when the time limit ended the
// installer, OUTCOME_STALE_STATUS when the installer failed and left an
// earlier run's success as it was before, or OUTCOME_NO_SUCCESS_RECORDED.
// Logs the file and the decision.
StepVerdict JudgeStatusRecord(const char* commonFilesDir, const StatusFileState& before,
                              const ProcessEnd& installer);
