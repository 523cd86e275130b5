// Windows Installer holds the mutex Global\_MSIExecute while it installs. It is
// only looked at, never waited on or taken: holding it even for a moment can
// make another installation fail with 1618. Its state is read through a handle
// that may read it and nothing more (MUTANT_QUERY_STATE); a wait would need
// SYNCHRONIZE, and one that took it a release needs MUTEX_MODIFY_STATE, which
// a handle opened for SYNCHRONIZE alone does not have, so it would stay
// taken. The look stays racy; the installer's own 1618 is the backstop.
#include "checks/windows_installer_wait.h"

#include "core/exit_codes.h"
#include "core/run_job.h"
#include "core/ticks.h"
#include "log/run_log.h"
#include "platform/platform.h"

static const char WINDOWS_INSTALLER_MUTEX[] = "Global\\_MSIExecute";
static const unsigned long MILLISECONDS_PER_SECOND = 1000;

enum InstallerState { INSTALLER_FREE, INSTALLER_BUSY, INSTALLER_UNSEEN };

// Not there: free. Held (a current count of 0 or less): busy. There but
// closed to us: it cannot be looked at, which counts as busy. Any other
// failure tells nothing and is taken as free.
static InstallerState LookAtWindowsInstaller(void)
{
    OsHandle mutex = OpenMutexFor(OS_MUTANT_QUERY_STATE, WINDOWS_INSTALLER_MUTEX);
    if (mutex == OS_NO_HANDLE)
        return LastOsError() == OS_ERROR_ACCESS_DENIED ? INSTALLER_UNSEEN : INSTALLER_FREE;
    long count = 1;
    const long status = QueryMutantCount(mutex, &count);
    CloseOsHandle(mutex);
    if (status == OS_STATUS_ACCESS_DENIED)
        return INSTALLER_UNSEEN;
    return status == OS_STATUS_SUCCESS && count <= 0 ? INSTALLER_BUSY : INSTALLER_FREE;
}

StepVerdict WaitForWindowsInstaller(unsigned long seconds, unsigned long deadlineTick)
{
    if (seconds == 0)
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    const InstallerState state = LookAtWindowsInstaller();
    if (state == INSTALLER_UNSEEN)
        LogLineWithError(OS_ERROR_ACCESS_DENIED, "Windows Installer's mutex %s cannot be looked "
                                                 "at: taken as busy", WINDOWS_INSTALLER_MUTEX);
    if (state == INSTALLER_FREE) {
        LogLine("Windows Installer: no other installation in progress");
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    }
    LogLine("Windows Installer is busy with another installation: waiting up to %u seconds",
            seconds);
    const unsigned long start = ReadTickCount();
    // The wait counts against the run's time limit too; where the limit comes
    // first, it is the limit that keeps the installer from starting.
    unsigned long longest = seconds * MILLISECONDS_PER_SECOND;
    int limitComesFirst = 0;
    if (deadlineTick != 0 && MillisecondsLeft(deadlineTick, start) < longest) {
        longest = MillisecondsLeft(deadlineTick, start);
        limitComesFirst = 1;
    }
    while (SleepOneStep(start, longest)) {
        if (LookAtWindowsInstaller() == INSTALLER_FREE) {
            LogLine("Windows Installer free after %u seconds",
                    MillisecondsSince(start) / MILLISECONDS_PER_SECOND);
            return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
        }
    }
    const unsigned long waited = MillisecondsSince(start) / MILLISECONDS_PER_SECOND;
    if (limitComesFirst) {
        LogLine("time limit passed while Windows Installer was busy, after %u seconds of "
                "waiting: installer not started", waited);
        return VerdictOf(OUTCOME_TIME_LIMIT_PASSED, WINDOWS_TIMEOUT, nullptr);
    }
    LogLine("Windows Installer still busy after %u seconds: installer not started", waited);
    return VerdictOf(OUTCOME_INSTALLER_BUSY, WINDOWS_INSTALL_ALREADY_RUNNING, nullptr);
}
