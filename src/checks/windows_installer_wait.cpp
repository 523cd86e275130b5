// Windows Installer holds the mutex Global\_MSIExecute while it installs. It is
// only looked at, never waited on: holding it even briefly would block the
// other installation. The look stays racy; the installer's own 1618 is the
// backstop.
#include "checks/windows_installer_wait.h"

#include "core/exit_codes.h"
#include "core/run_job.h"
#include "log/run_log.h"
#include "core/ticks.h"
#include "platform/platform.h"

static const char WINDOWS_INSTALLER_MUTEX[] = "Global\\_MSIExecute";
static const unsigned long MILLISECONDS_PER_SECOND = 1000;

// Not there: free. There but closed to us: busy. There and open: a zero
// wait that times out means another holds it; one that takes it gives it
// back at once. Any other failure tells nothing and is taken as free.
static int WindowsInstallerBusy(void)
{
    OsHandle mutex = OpenMutexFor(OS_SYNCHRONIZE, WINDOWS_INSTALLER_MUTEX);
    if (mutex == OS_NO_HANDLE)
        return LastOsError() == OS_ERROR_ACCESS_DENIED;
    const unsigned long wait = WaitForObject(mutex, 0);
    if (wait == OS_WAIT_OBJECT_0 || wait == OS_WAIT_ABANDONED)
        ReleaseMutexHeld(mutex);
    CloseOsHandle(mutex);
    return wait == OS_WAIT_TIMEOUT;
}

StepVerdict WaitForWindowsInstaller(unsigned long seconds, unsigned long deadlineTick)
{
    if (seconds == 0)
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    if (!WindowsInstallerBusy()) {
        LogLine("Windows Installer: no other installation in progress");
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    }
    LogLine("Windows Installer is busy with another installation: waiting up to %u seconds",
            seconds);
    const unsigned long start = ReadTickCount();
    // The wait counts against the run's time limit too.
    unsigned long longest = seconds * MILLISECONDS_PER_SECOND;
    if (deadlineTick != 0 && MillisecondsLeft(deadlineTick, start) < longest)
        longest = MillisecondsLeft(deadlineTick, start);
    while (SleepOneStep(start, longest)) {
        if (!WindowsInstallerBusy()) {
            LogLine("Windows Installer free after %u seconds",
                    MillisecondsSince(start) / MILLISECONDS_PER_SECOND);
            return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
        }
    }
    LogLine("Windows Installer still busy after %u seconds: installer not started",
            MillisecondsSince(start) / MILLISECONDS_PER_SECOND);
    return VerdictOf(OUTCOME_INSTALLER_BUSY, WINDOWS_INSTALL_ALREADY_RUNNING, nullptr);
}
