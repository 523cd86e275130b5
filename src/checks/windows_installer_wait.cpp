// Windows Installer holds the mutex Global\_MSIExecute while it installs. It is
// only looked at, never waited on or taken: holding it even for a moment can
// make another installation fail with 1618. Its state is read through a handle
// that may read it and nothing more (MUTANT_QUERY_STATE); a wait would need
// SYNCHRONIZE, and one that took it a release needs MUTEX_MODIFY_STATE, which
// a handle opened for SYNCHRONIZE alone does not have, so it would stay
// taken. The look stays racy; the installer's own 1618 is the backstop.
#include "checks/windows_installer_wait.h"

#include <string.h>

#include "core/exit_codes.h"
#include "core/started_programs.h"
#include "core/run_job.h"
#include "core/ticks.h"
#include "log/run_log.h"
#include "platform/platform.h"
#include "text/byte_text.h"
#include "text/capacities.h"
#include "text/text_format.h"

static const char WINDOWS_INSTALLER_MUTEX[] = "Global\\_MSIExecute";
static const char WINDOWS_INSTALLER_PROGRAM[] = "msiexec.exe";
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

// The ids of the msiexec.exe processes a snapshot shows, as a list for the log.
struct InstallerProcesses {
    unsigned long ids[NAMED_PROCESS_CAPACITY];
    unsigned long count;
};

static int IsInstallerProgram(const OsWideChar* exeName)
{
    unsigned long i = 0;
    for (; WINDOWS_INSTALLER_PROGRAM[i] != '\0'; ++i) {
        OsWideChar c = exeName[i];
        if (c >= u'A' && c <= u'Z')
            c = (OsWideChar)(c - u'A' + u'a');
        if (c != (OsWideChar)WINDOWS_INSTALLER_PROGRAM[i])
            return 0;
    }
    return exeName[i] == 0;
}

static int NoteInstallerProcess(unsigned long processId, unsigned long, unsigned long long,
                                const OsWideChar* exeName, void* context)
{
    InstallerProcesses* found = (InstallerProcesses*)context;
    if (IsInstallerProgram(exeName)) {
        if (found->count < NAMED_PROCESS_CAPACITY)
            found->ids[found->count] = processId;
        ++found->count;
    }
    return 1;
}

// Which installation holds it is for the administrator to find; the ids
// say where to look.
static void LogInstallerProcesses(void)
{
    InstallerProcesses found;
    memset(&found, 0, sizeof found);
    if (!ListProcesses(NoteInstallerProcess, &found)) {
        LogLineWithError(LastOsError(), "Windows Installer: the running processes cannot be "
                                        "listed");
        return;
    }
    if (found.count == 0) {
        LogLine("Windows Installer: no %s process runs", WINDOWS_INSTALLER_PROGRAM);
        return;
    }
    char ids[TEXT_CAPACITY] = "";
    unsigned long used = 0;
    for (unsigned long i = 0; i < found.count && i < NAMED_PROCESS_CAPACITY; ++i) {
        FormatText(ids + used, sizeof ids - used, "%s%u", i != 0 ? ", " : "", found.ids[i]);
        used = TextLength(ids);
    }
    if (found.count > NAMED_PROCESS_CAPACITY)
        FormatText(ids + used, sizeof ids - used, ", and %u more",
                   found.count - NAMED_PROCESS_CAPACITY);
    LogLine("Windows Installer: %s running, process id %s", WINDOWS_INSTALLER_PROGRAM, ids);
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
    LogInstallerProcesses();
    FlushRunLog();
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
        LogLineOf(SEVERITY_ERROR,
                  "time limit passed while Windows Installer was busy, after %u seconds of "
                  "waiting: installer not started", waited);
        return VerdictOf(OUTCOME_TIME_LIMIT_PASSED, WINDOWS_TIMEOUT, nullptr);
    }
    LogLineOf(SEVERITY_WARNING, "Windows Installer still busy after %u seconds: installer not started",
              waited);
    return VerdictOf(OUTCOME_INSTALLER_BUSY, WINDOWS_INSTALL_ALREADY_RUNNING, nullptr);
}
