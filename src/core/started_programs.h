// The programs a started program starts in its turn: which they are, which
// still run once it has ended, and the wait for them.
#pragma once

#include "platform/platform.h"

// Most processes a family follows without a job.
#define FAMILY_CAPACITY 64
// Most processes a line names; the rest are counted.
#define NAMED_PROCESS_CAPACITY 8

// A process known by its id and creation time: an id alone may by now be
// another process's.
struct KnownProcess {
    unsigned long id;
    unsigned long long created;
};

// A started program and what it started. With a job, the job says which
// processes belong. Without one, a process belongs when its parent does and
// it was created after that parent, and it stays known once its parent has
// ended (a hand-off), so that another program's process is never taken for
// one of ours.
struct ProgramFamily {
    OsHandle job;
    unsigned long count;
    KnownProcess members[FAMILY_CAPACITY];   // [0]: the started program
};

// How a process known by id and creation time stands now.
enum KnownProcessState {
    KNOWN_GONE,      // not there, ended, or its id is another process's by now
    KNOWN_RUNNING,   // the same creation time, and a zero wait on it times out
    KNOWN_UNSEEN,    // there, but closed to this run (another account's, protected)
};

KnownProcessState LookAtKnownProcess(const KnownProcess& known);

// The family of the program process (processId) started in job
// (OS_NO_HANDLE for none).
void BeginFamily(ProgramFamily* family, OsHandle job, unsigned long processId, OsHandle process);

// The ids of the family's processes now, at most OS_JOB_LIST_CAPACITY:
// the job's; without one, the known ones after one more look at a process
// snapshot.
unsigned long ListFamilyIds(ProgramFamily* family, unsigned long ids[OS_JOB_LIST_CAPACITY]);

// "child.exe (process id 812), tool.exe (process id 813), and 2 more": the
// programs' names from one process snapshot, "?" for one it no longer shows.
// Cut to capacity, terminated.
void FormatProcessNames(const unsigned long* ids, unsigned long count, char* dest,
                        unsigned long capacity);

// The family's processes that still run once its started program has ended,
// each checked before it is named (in the job, or the same creation time):
// their ids into ids, how many is returned.
unsigned long FindProgramsLeft(ProgramFamily* family, unsigned long ids[OS_JOB_LIST_CAPACITY]);

// Logs the programs left once label's program has ended, if any.
void LogProgramsLeft(const char* label, ProgramFamily* family);

// Waits until no process of the family's job runs, within deadlineTick (0:
// none), checking once a second. 1 when they all ended, 0 when the limit
// passed first: the job is then ended with the limit's exit code.
int WaitForProgramsLeft(const char* label, ProgramFamily* family, unsigned long deadlineTick);
