// Whether this run's installer recorded success in its status file: a note
// of the file right before the installer starts, compared with the file
// after it ended, decides.
#pragma once

#include "core/exit_codes.h"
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

// After the installer has ended (installerEnded: its exit code was read):
// OUTCOME_SUCCESS when the status file records success; else
// OUTCOME_NO_SUCCESS_RECORDED, or OUTCOME_STALE_STATUS when the installer
// failed and left an earlier run's success as it was before. Logs the file
// and the decision.
StepVerdict JudgeStatusRecord(const char* commonFilesDir, const StatusFileState& before,
                              int installerEnded, unsigned long installerExitCode);
