// One job for the run, so that the time limit reaches the programs the
// installer starts, not only the installer.
#include "core/run_job.h"

#include "log/run_log.h"

// Windows 8 (6.2) is the first whose jobs nest.
static const unsigned long FIRST_NESTING_MAJOR = 6;
static const unsigned long FIRST_NESTING_MINOR = 2;

int RunNeedsJob(int wanted)
{
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long build = 0;
    if (wanted)
        return 1;
    if (QueryWindowsVersion(&major, &minor, &build) != 1)
        return 0;
    return major > FIRST_NESTING_MAJOR ||
           (major == FIRST_NESTING_MAJOR && minor >= FIRST_NESTING_MINOR);
}

OsHandle MakeRunJob(void)
{
    OsHandle job = CreateJob();
    if (job == OS_NO_HANDLE) {
        LogLineWithError(LastOsError(), "no job for the run: the time limit ends each started "
                                        "program alone, and what it starts is found from process "
                                        "snapshots");
        return OS_NO_HANDLE;
    }
    // A bootstrapper that asks to break away still runs, outside the limit.
    if (!SetJobLimitFlags(job, OS_JOB_OBJECT_LIMIT_BREAKAWAY_OK))
        LogLineWithError(LastOsError(), "the run's job does not let programs break away");
    return job;
}

unsigned long CountJobProcesses(OsHandle job, unsigned long ids[OS_JOB_LIST_CAPACITY],
                                unsigned long* listed)
{
    unsigned long active = 0;
    *listed = 0;
    if (!QueryJobProcessIds(job, ids, &active, listed) && active == 0) {
        *listed = 0;
        return 1;
    }
    if (*listed > OS_JOB_LIST_CAPACITY)
        *listed = OS_JOB_LIST_CAPACITY;
    return active;
}
