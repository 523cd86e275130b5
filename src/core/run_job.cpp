// One job for the run, so that the time limit reaches the programs the
// installer starts, not only the installer.
#include "core/run_job.h"

#include "log/run_log.h"

OsHandle MakeRunJob(void)
{
    OsHandle job = CreateJob();
    if (job == OS_NO_HANDLE) {
        LogLineWithError(LastOsError(), "time limit: no job for the run; each started program "
                                        "is ended alone, not the programs it starts");
        return OS_NO_HANDLE;
    }
    // A bootstrapper that asks to break away still runs, outside the limit.
    if (!SetJobLimitFlags(job, OS_JOB_OBJECT_LIMIT_BREAKAWAY_OK))
        LogLineWithError(LastOsError(), "time limit: the run's job does not let programs break "
                                        "away");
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
