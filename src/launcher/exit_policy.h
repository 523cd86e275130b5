// The exit code of a run's end and the reason the log's last line gives: all
// a calling script or a distribution engine learns of a run.
#pragma once

#include "core/exit_codes.h"

// The exit codes of the plain mode, which scripts test for.
// The installer recorded success and the post-install chain has run.
#define EXIT_CHAIN_DONE 0
// The run stopped: a check refused, the installer could not start, or it did
// not record success.
#define EXIT_STOPPED 1

// Non-zero when [GENERAL] EXIT_CODES asks for Windows error codes.
int WantsDetailedExitCodes(const char* value);

// The exit code of result: 0 or 1, or with detailed set a Windows error code
// that is never a success or restart code for a failure.
unsigned long ExitCodeOf(const RunResult& result, int detailed);

// The plain phrase the log's last line gives for result.
const char* ReasonOf(const RunResult& result);
