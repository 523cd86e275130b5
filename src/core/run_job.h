// The run's time limit: a deadline on the tick counter and the job object
// that holds what the installer and the post-install commands start.
#pragma once

#include "platform/platform.h"

// The exit code the launcher gives what it ends at the time limit
// (ERROR_TIMEOUT).
#define TIME_LIMIT_EXIT_CODE 1460ul

// The run's limit as the waits need it.
struct RunLimit {
    OsHandle job;                // OS_NO_HANDLE when none was made or could be made
    unsigned long deadlineTick;  // 0 for no limit
    int waitForStartedPrograms;  // wait for what the installer started, within the limit
};

// Whether the run makes its job: always from Windows 8 on, where jobs nest;
// on Windows 7 only where the limit or the wait needs it (wanted), since
// there a program in our job could never make a job of its own.
int RunNeedsJob(int wanted);

// Makes the run's job, which lets a program that asks break away. Logs a
// failure and returns OS_NO_HANDLE then: the limit then ends each started
// process alone, and what it starts is found from process snapshots.
OsHandle MakeRunJob(void);

// How many processes the job holds now (1 when it cannot be asked), and
// their ids in ids[0 .. *listed).
unsigned long CountJobProcesses(OsHandle job, unsigned long ids[OS_JOB_LIST_CAPACITY],
                                unsigned long* listed);
