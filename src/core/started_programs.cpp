// What the installer leaves running explains a hand-off, a late status file
// or a lock on the next run: it is named, never guessed at.
#include "core/started_programs.h"

#include <string.h>

#include "core/run_job.h"
#include "core/ticks.h"
#include "log/run_log.h"
#include "text/byte_text.h"
#include "text/capacities.h"
#include "text/text_format.h"
#include "text/wide_text.h"

static const unsigned long PROGRAM_NAME_CAPACITY = 64;

static const unsigned long LOOK_RIGHTS = OS_PROCESS_QUERY_LIMITED_INFORMATION | OS_SYNCHRONIZE;
// Windows' IsProcessInJob takes the limited right; Wine wants the full one.
// The run's own job holds its own account's processes, which grant both.
static const unsigned long JOB_LOOK_RIGHTS = LOOK_RIGHTS | OS_PROCESS_QUERY_INFORMATION;

KnownProcessState LookAtKnownProcess(const KnownProcess& known)
{
    if (known.id == 0 || known.created == 0)
        return KNOWN_GONE;
    OsHandle process = OpenProcessById(LOOK_RIGHTS, known.id);
    // An id that names no process fails with ERROR_INVALID_PARAMETER; access
    // denied means a process is there.
    if (process == OS_NO_HANDLE)
        return LastOsError() == OS_ERROR_ACCESS_DENIED ? KNOWN_UNSEEN : KNOWN_GONE;
    unsigned long long created = 0;
    const int running = GetProcessCreationTime(process, &created) && created == known.created &&
                        WaitForObject(process, 0) == OS_WAIT_TIMEOUT;
    CloseOsHandle(process);
    return running ? KNOWN_RUNNING : KNOWN_GONE;
}

void BeginFamily(ProgramFamily* family, OsHandle job, unsigned long processId, OsHandle process)
{
    memset(family, 0, sizeof *family);
    family->job = job;
    family->count = 1;
    family->members[0].id = processId;
    if (!GetProcessCreationTime(process, &family->members[0].created))
        family->members[0].created = 0;
}

static const KnownProcess* FindMember(const ProgramFamily* family, unsigned long processId)
{
    for (unsigned long i = 0; i < family->count; ++i)
        if (family->members[i].id == processId)
            return &family->members[i];
    return nullptr;
}

// A process whose parent is a member and that was created after that
// member joins; one snapshot, read until nothing more joins.
static int AddChild(unsigned long processId, unsigned long parentId, unsigned long long created,
                    const OsWideChar*, void* context)
{
    ProgramFamily* family = (ProgramFamily*)context;
    const KnownProcess* parent = FindMember(family, parentId);
    if (parent == nullptr || FindMember(family, processId) != nullptr ||
        family->count >= FAMILY_CAPACITY || created < parent->created)
        return 1;
    family->members[family->count].id = processId;
    family->members[family->count].created = created;
    ++family->count;
    return 1;
}

static void LookForDescendants(ProgramFamily* family)
{
    unsigned long before = 0;
    do {
        before = family->count;
        ListProcesses(AddChild, family);
    } while (family->count != before && family->count < FAMILY_CAPACITY);
}

unsigned long ListFamilyIds(ProgramFamily* family, unsigned long ids[OS_JOB_LIST_CAPACITY])
{
    if (family->job != OS_NO_HANDLE) {
        unsigned long listed = 0;
        CountJobProcesses(family->job, ids, &listed);
        return listed;
    }
    LookForDescendants(family);
    unsigned long count = 0;
    for (unsigned long i = 0; i < family->count && count < OS_JOB_LIST_CAPACITY; ++i)
        ids[count++] = family->members[i].id;
    return count;
}

struct ProcessNames {
    const unsigned long* ids;
    unsigned long count;
    char names[NAMED_PROCESS_CAPACITY][PROGRAM_NAME_CAPACITY];
};

static int NoteName(unsigned long processId, unsigned long, unsigned long long,
                    const OsWideChar* exeName, void* context)
{
    ProcessNames* found = (ProcessNames*)context;
    for (unsigned long i = 0; i < found->count && i < NAMED_PROCESS_CAPACITY; ++i)
        if (found->ids[i] == processId)
            SpellInAnsi(exeName, found->names[i], PROGRAM_NAME_CAPACITY);
    return 1;
}

void FormatProcessNames(const unsigned long* ids, unsigned long count, char* dest,
                        unsigned long capacity)
{
    ProcessNames found;
    memset(&found, 0, sizeof found);
    found.ids = ids;
    found.count = count;
    for (unsigned long i = 0; i < NAMED_PROCESS_CAPACITY; ++i)
        CopyText(found.names[i], PROGRAM_NAME_CAPACITY, "?");
    ListProcesses(NoteName, &found);
    dest[0] = '\0';
    unsigned long used = 0;
    for (unsigned long i = 0; i < count && i < NAMED_PROCESS_CAPACITY; ++i) {
        FormatText(dest + used, capacity - used, "%s%s (process id %u)", i != 0 ? ", " : "",
                   found.names[i], ids[i]);
        used = TextLength(dest);
    }
    if (count > NAMED_PROCESS_CAPACITY)
        FormatText(dest + used, capacity - used, ", and %u more", count - NAMED_PROCESS_CAPACITY);
}

unsigned long FindProgramsLeft(ProgramFamily* family, unsigned long ids[OS_JOB_LIST_CAPACITY])
{
    unsigned long left = 0;
    if (family->job != OS_NO_HANDLE) {
        unsigned long listed = 0;
        unsigned long inList[OS_JOB_LIST_CAPACITY];
        CountJobProcesses(family->job, inList, &listed);
        for (unsigned long i = 0; i < listed; ++i) {
            OsHandle process = OpenProcessById(JOB_LOOK_RIGHTS, inList[i]);
            if (process == OS_NO_HANDLE)
                continue;
            int inJob = 0;
            if (IsProcessInTheJob(process, family->job, &inJob) && inJob &&
                WaitForObject(process, 0) == OS_WAIT_TIMEOUT)
                ids[left++] = inList[i];
            CloseOsHandle(process);
        }
        return left;
    }
    LookForDescendants(family);
    for (unsigned long i = 1; i < family->count && left < OS_JOB_LIST_CAPACITY; ++i)
        if (LookAtKnownProcess(family->members[i]) == KNOWN_RUNNING)
            ids[left++] = family->members[i].id;
    return left;
}

void LogProgramsLeft(const char* label, ProgramFamily* family)
{
    if (!RunLogIsOpen())
        return;
    unsigned long ids[OS_JOB_LIST_CAPACITY];
    const unsigned long left = FindProgramsLeft(family, ids);
    if (left == 0)
        return;
    char names[TEXT_CAPACITY];
    FormatProcessNames(ids, left, names, sizeof names);
    LogLine("still running after the %s ended: %s", label, names);
}

int WaitForProgramsLeft(const char* label, ProgramFamily* family, unsigned long deadlineTick)
{
    const unsigned long start = ReadTickCount();
    int said = 0;
    for (;;) {
        unsigned long ids[OS_JOB_LIST_CAPACITY];
        unsigned long active = 0;
        unsigned long listed = 0;
        if (!QueryJobProcessIds(family->job, ids, &active, &listed) && active == 0) {
            LogLineWithError(LastOsError(), "the run's job cannot say which programs run: "
                                            "they are not waited for");
            return 1;
        }
        if (listed > OS_JOB_LIST_CAPACITY)
            listed = OS_JOB_LIST_CAPACITY;
        if (active == 0)
            break;
        const unsigned long now = ReadTickCount();
        if (!said || DeadlinePassed(deadlineTick, now)) {
            char names[TEXT_CAPACITY];
            FormatProcessNames(ids, listed, names, sizeof names);
            if (DeadlinePassed(deadlineTick, now)) {
                LogLine("time limit passed while waiting for the programs the %s started: %s",
                        label, names);
                if (!TerminateJob(family->job, TIME_LIMIT_EXIT_CODE))
                    LogLineWithError(LastOsError(), "time limit: the run's job cannot be ended");
                return 0;
            }
            LogLine("waiting for the programs the %s started: %s", label, names);
            said = 1;
        }
        FlushRunLog();
        SleepFor(NextWaitStep(deadlineTick, now));
    }
    if (said) {
        char waited[32];
        FormatSeconds(waited, sizeof waited, MillisecondsSince(start));
        LogLine("the programs the %s started have ended, %s s after it", label, waited);
    }
    return 1;
}
