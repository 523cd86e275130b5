// The run's time limit: a deadline on the tick counter and the job object
// that holds what the installer and the post-install commands start.
#pragma once

#include "platform/platform.h"

// The exit code the launcher gives what it ends at the time limit
// (ERROR_TIMEOUT).
#define TIME_LIMIT_EXIT_CODE 1460ul

// The run's limit as the waits need it.
struct RunLimit {
    OsHandle job;                // OS_NO_HANDLE without a limit, or when none could be made
    unsigned long deadlineTick;  // 0 for no limit
};

// Milliseconds from tick from to tick to, across the counter's wrap: the
// counter has 32 bits, wherever unsigned long has more.
unsigned long TicksBetween(unsigned long from, unsigned long to);

// The tick at which a limit of seconds, counted from startTick, passes; 0
// for no limit (seconds 0). A limit that would land on tick 0 lands 1 ms
// later, since 0 means none.
unsigned long DeadlineFrom(unsigned long startTick, unsigned long seconds);

// Non-zero once now has reached deadlineTick (not 0); differences of ticks
// are taken unsigned, so the counter's wrap does not matter.
int DeadlinePassed(unsigned long deadlineTick, unsigned long now);

// Milliseconds from now to deadlineTick, 0 once it has passed.
unsigned long MillisecondsLeft(unsigned long deadlineTick, unsigned long now);

// Makes the run's job, which lets a program that asks break away. Logs a
// failure and returns OS_NO_HANDLE then: the limit then ends each started
// process alone.
OsHandle MakeRunJob(void);

// How many processes the job holds now (1 when it cannot be asked), and
// their ids in ids[0 .. *listed).
unsigned long CountJobProcesses(OsHandle job, unsigned long ids[OS_JOB_LIST_CAPACITY],
                                unsigned long* listed);
