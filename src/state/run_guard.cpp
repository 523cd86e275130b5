// The run guard is a named mutex in the Global\ namespace, so that a service's
// run and an administrator's run in another session see each other. Anyone may
// create a name there: only a mutex owned by SYSTEM, Administrators or this
// account is believed, so that no user can hold deployments off with it.
#include "state/run_guard.h"

#include <string.h>

#include "text/byte_text.h"
#include "text/capacities.h"
#include "core/exit_codes.h"
#include "log/run_log.h"
#include "platform/platform.h"

static const char RUN_GUARD_NAME[] = "Global\\Corvalin.Tessarin.Setup";
// SYSTEM and Administrators, with the mutex's own rights (MUTEX_ALL_ACCESS)
// spelled out: not every system maps generic rights in an object's list.
static const char RUN_GUARD_ACCESS[] = "D:P(A;;0x1F0001;;;SY)(A;;0x1F0001;;;BA)";
static const char* const TRUSTED_OWNERS[] = {"S-1-5-18", "S-1-5-32-544"};

static void DropGuard(OsHandle* guard)
{
    CloseOsHandle(*guard);
    *guard = OS_NO_HANDLE;
}

static void LogUnguarded(unsigned long error, const char* why)
{
    LogLineWithError(error, "run guard %s %s: the run goes on unguarded", RUN_GUARD_NAME, why);
}

// 1 when the mutex that was already there is owned by SYSTEM, Administrators
// or the owner this run gives its own objects; else logs the squat.
static int OwnerIsTrusted(OsHandle guard)
{
    char owner[TEXT_CAPACITY];
    char ownOwner[TEXT_CAPACITY];
    memset(owner, 0, sizeof owner);
    memset(ownOwner, 0, sizeof ownOwner);
    if (!GetObjectOwnerSidText(guard, owner, sizeof owner)) {
        LogUnguarded(LastOsError(), "has an owner that cannot be read");
        return 0;
    }
    owner[sizeof owner - 1] = '\0';
    for (const char* trusted : TRUSTED_OWNERS)
        if (CompareText(owner, trusted) == 0)
            return 1;
    if (GetProcessOwnerSidText(ownOwner, sizeof ownOwner) && CompareText(owner, ownOwner) == 0)
        return 1;
    LogLineOf(SEVERITY_WARNING,
              "run guard %s is squatted by %s, neither SYSTEM, Administrators nor this account: "
              "ignored, the run goes on unguarded", RUN_GUARD_NAME, owner);
    return 0;
}

StepVerdict TakeRunGuard(OsHandle* guard)
{
    const StepVerdict goOn = VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    *guard = CreateMutexWithAccess(RUN_GUARD_NAME, RUN_GUARD_ACCESS);
    const unsigned long createError = LastOsError();
    if (*guard == OS_NO_HANDLE) {
        // Denied: a mutex of that name whose list leaves this account out,
        // which may be a squat as well as another run.
        LogUnguarded(createError, "cannot be made or opened");
        return goOn;
    }
    if (createError == OS_ERROR_ALREADY_EXISTS && !OwnerIsTrusted(*guard)) {
        DropGuard(guard);
        return goOn;
    }
    const unsigned long wait = WaitForObject(*guard, 0);
    if (wait == OS_WAIT_OBJECT_0 || wait == OS_WAIT_ABANDONED) {
        LogLine(wait == OS_WAIT_OBJECT_0
                    ? "run guard %s taken"
                    : "run guard %s taken; a setup.exe that held it ended without releasing it",
                RUN_GUARD_NAME);
        return goOn;
    }
    if (wait != OS_WAIT_TIMEOUT)
        LogUnguarded(LastOsError(), "cannot be waited for");
    DropGuard(guard);
    if (wait != OS_WAIT_TIMEOUT)
        return goOn;
    LogLineOf(SEVERITY_WARNING,
              "run guard %s is held by another setup.exe: nothing is removed, started or read",
              RUN_GUARD_NAME);
    return VerdictOf(OUTCOME_SETUP_RUNNING, WINDOWS_INSTALL_ALREADY_RUNNING, "");
}

void ReleaseRunGuard(OsHandle guard)
{
    if (guard == OS_NO_HANDLE)
        return;
    // Released, not just closed: a mutex whose owner ends holding it is
    // abandoned, and the next run would say so.
    ReleaseMutexHeld(guard);
    CloseOsHandle(guard);
}
