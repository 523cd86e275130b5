// Waiting for a started program to end, within the run's time limit.
#pragma once

#include "core/process_start.h"

// How a program the launcher waited for ended.
enum ProcessEndState {
    PROCESS_NOT_RUN,             // never started
    PROCESS_ENDED,               // ended by itself, its exit code read
    PROCESS_EXIT_CODE_UNKNOWN,   // ended by itself, its exit code unreadable
    PROCESS_ENDED_BY_LIMIT,      // the time limit ended it; exitCode as read after that
};

struct ProcessEnd {
    ProcessEndState state;
    unsigned long exitCode;   // 0 where none was read
};

// Non-zero when end is a program that ended by itself with a code engines
// count as success or as a restart.
int EndedWithSuccessCode(const ProcessEnd& end);

// Waits for the started process to end, logs how long it ran and its exit
// code under label, and closes its handle. Without a deadline and without a
// window watch the wait is one wait without end; else it waits in steps of a
// second, logs windows nobody can answer, and at started->deadlineTick ends
// the job (the process alone without one) with exit code 1460, logs what it
// showed, and gives its processes 10 seconds to go.
ProcessEnd WaitForProcessEnd(const char* label, StartedProcess* started);
