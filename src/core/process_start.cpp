// The one way the launcher starts a program.
#include "core/process_start.h"

#include <string.h>

#include "core/byte_text.h"
#include "core/capacities.h"
#include "core/exit_codes.h"
#include "core/run_job.h"
#include "core/run_log.h"
#include "core/text_format.h"
#include "core/window_report.h"

// The program joins the job before it runs a single instruction.
static unsigned long JoinJobAndResume(StartedProcess* started, OsHandle thread)
{
    if (!AssignToJob(started->job, started->process)) {
        const unsigned long error = LastOsError();
        // Windows 7 and Server 2008 R2 give a process one job only: a
        // launcher an engine runs in a job of its own gets access denied.
        LogLineWithError(error, "%s", error == OS_ERROR_ACCESS_DENIED
                             ? "the started program cannot join the run's job, setup.exe "
                               "already runs in a job that takes no other: the time limit ends "
                               "the program alone, not the programs it starts"
                             : "the started program cannot join the run's job: the time limit "
                               "ends the program alone, not the programs it starts");
        started->job = OS_NO_HANDLE;
    }
    if (ResumeSuspendedThread(thread) != 0xFFFFFFFFul)
        return 0;
    const unsigned long error = LastOsError();
    TerminateOneProcess(started->process, error);
    CloseOsHandle(started->process);
    started->process = OS_NO_HANDLE;
    return error != 0 ? error : WINDOWS_INSTALL_FAILURE;
}

// What every start shares once the program exists: a job's program joins
// it before it runs a single instruction, and the start is timed for the log.
static unsigned long FinishStart(StartedProcess* started, OsHandle thread)
{
    unsigned long error = 0;
    if (started->job != OS_NO_HANDLE)
        error = JoinJobAndResume(started, thread);
    CloseOsHandle(thread);
    if (error != 0)
        return error;
    started->startTick = ReadTickCount();
    started->startCounted = RunLogIsOpen();
    return 0;
}

// The creation flags: a program that joins the run's job starts suspended.
static unsigned long CreationFlagsFor(const StartedProcess* started)
{
    return started->job != OS_NO_HANDLE ? OS_NORMAL_PRIORITY_CLASS | OS_CREATE_SUSPENDED
                                        : OS_NORMAL_PRIORITY_CLASS;
}

// Read at once, before anything else can change it; 0 would say "started".
static unsigned long FailedStart(StartedProcess* started)
{
    const unsigned long error = LastOsError();
    started->process = OS_NO_HANDLE;
    started->processId = 0;
    return error != 0 ? error : WINDOWS_INSTALL_FAILURE;
}

// Clears what a start fills; the job, the deadline and the window watch are
// the caller's.
static void ClearStart(StartedProcess* started)
{
    started->process = OS_NO_HANDLE;
    started->processId = 0;
    started->startTick = 0;
    started->startCounted = 0;
}

unsigned long StartProcess(const char* commandLine, const char* workingDirectory,
                           StartedProcess* started)
{
    // CreateProcessA may write into the line, so it gets a copy of its own.
    char writableLine[COMMAND_CAPACITY];
    ClearStart(started);
    if (TextLength(commandLine) > LONGEST_COMMAND_LINE)
        return WINDOWS_FILENAME_EXCED_RANGE;
    CopyText(writableLine, sizeof writableLine, commandLine);

    OsHandle thread = OS_NO_HANDLE;
    // The started program's window is shown normally even when the launcher
    // was started minimised or hidden; inherited handles let a script that
    // redirected our output see the installer's too.
    if (!CreateProcessFor(writableLine, 1, CreationFlagsFor(started), workingDirectory,
                          OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &started->process, &thread,
                          &started->processId))
        return FailedStart(started);
    return FinishStart(started, thread);
}

unsigned long StartProcessWide(OsWideChar* commandLine, const OsWideChar* workingDirectory,
                               StartedProcess* started)
{
    ClearStart(started);
    OsHandle thread = OS_NO_HANDLE;
    if (!CreateProcessForWide(commandLine, 1, CreationFlagsFor(started), workingDirectory,
                              OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &started->process, &thread,
                              &started->processId))
        return FailedStart(started);
    return FinishStart(started, thread);
}

void LogStartOutcome(const char* label, const char* commandLine, const StartedProcess& started,
                     unsigned long startError)
{
    if (!RunLogIsOpen())
        return;
    if (startError == 0) {
        LogLine("%s started, process id %u", label, started.processId);
        return;
    }
    const unsigned long length = TextLength(commandLine);
    if (length > LONGEST_COMMAND_LINE)
        LogLine("%s not started: its command line has %u characters, more than %u", label,
                length, (unsigned long)LONGEST_COMMAND_LINE);
    else
        LogLineWithError(startError, "%s not started", label);
}

// "after 95.249 s " from the tick count, or nothing when the start was not
// timed. The unsigned difference stays right across the count's wrap.
static void FormatElapsed(const StartedProcess& started, char* dest, unsigned long capacity)
{
    dest[0] = '\0';
    if (!started.startCounted)
        return;
    const unsigned int milliseconds = ReadTickCount() - (unsigned int)started.startTick;
    const unsigned int fraction = milliseconds % 1000u;
    char digits[4] = {(char)('0' + fraction / 100u), (char)('0' + fraction / 10u % 10u),
                      (char)('0' + fraction % 10u), '\0'};
    FormatText(dest, capacity, "after %u.%s s ", (unsigned long)(milliseconds / 1000u),
               digits);
}

// Each step of a watched or limited wait.
static const unsigned long WAIT_STEP_MILLISECONDS = 1000;
// How long the processes ended at the limit get to go.
static const unsigned long ENDED_PROCESSES_MILLISECONDS = 10000;

// "12.345" seconds from a count of milliseconds.
static void FormatSeconds(char* dest, unsigned long capacity, unsigned long milliseconds)
{
    const unsigned long fraction = milliseconds % 1000u;
    char digits[4] = {(char)('0' + fraction / 100u), (char)('0' + fraction / 10u % 10u),
                      (char)('0' + fraction % 10u), '\0'};
    FormatText(dest, capacity, "%u.%s", milliseconds / 1000u, digits);
}

// The limit has passed: whatever the program and the programs it started
// wait for, it ends now, and the log says what they showed.
static void EndAtTimeLimit(const char* label, StartedProcess* started, unsigned long now)
{
    char ran[32];
    FormatSeconds(ran, sizeof ran, TicksBetween(started->startTick, now));
    LogLine("time limit passed: %s has run %s s", label, ran);
    LogWindowsAtTimeLimit(label, started->job);
    if (started->job != OS_NO_HANDLE) {
        unsigned long ids[OS_JOB_LIST_CAPACITY];
        unsigned long listed = 0;
        const unsigned long count = CountJobProcesses(started->job, ids, &listed);
        if (TerminateJob(started->job, TIME_LIMIT_EXIT_CODE))
            LogLine("time limit: %u processes of the run's job ended with exit code %u", count,
                    TIME_LIMIT_EXIT_CODE);
        else
            LogLineWithError(LastOsError(), "time limit: the run's job cannot be ended");
    } else if (TerminateOneProcess(started->process, TIME_LIMIT_EXIT_CODE)) {
        LogLine("time limit: %s ended alone with exit code %u; programs it started are not "
                "ended", label, TIME_LIMIT_EXIT_CODE);
    } else {
        LogLineWithError(LastOsError(), "time limit: %s cannot be ended", label);
    }
    if (WaitForObject(started->process, ENDED_PROCESSES_MILLISECONDS) != OS_WAIT_OBJECT_0)
        LogLine("time limit: %s had not gone %u s after it was ended", label,
                ENDED_PROCESSES_MILLISECONDS / 1000u);
}

// Waits in steps, so that the launcher can watch windows and keep the time
// limit. 1 when the limit passed and the program was ended.
static int WaitInSteps(const char* label, StartedProcess* started, unsigned long deadlineTick)
{
    WindowWatch watch;
    memset(&watch, 0, sizeof watch);
    const int watching = started->watchWindows;
    for (;;) {
        unsigned long step = WAIT_STEP_MILLISECONDS;
        if (deadlineTick != 0) {
            const unsigned long left = MillisecondsLeft(deadlineTick, ReadTickCount());
            if (left < step)
                step = left;
        }
        if (WaitForObject(started->process, step) != OS_WAIT_TIMEOUT)
            return 0;
        const unsigned long now = ReadTickCount();
        if (watching)
            WatchWindows(label, &watch, started->job, now);
        if (DeadlinePassed(deadlineTick, now)) {
            EndAtTimeLimit(label, started, now);
            return 1;
        }
    }
}

int WaitForProcessEnd(const char* label, StartedProcess* started, unsigned long deadlineTick,
                      unsigned long* exitCode)
{
    int endedAtLimit = 0;
    if (deadlineTick == 0 && !started->watchWindows)
        WaitForObject(started->process, OS_INFINITE);
    else
        endedAtLimit = WaitInSteps(label, started, deadlineTick);
    char elapsed[64] = "";
    if (RunLogIsOpen())
        FormatElapsed(*started, elapsed, sizeof elapsed);
    *exitCode = 0;
    const int known = GetProcessExitCode(started->process, exitCode);
    if (known)
        LogLine("%s ended %swith exit code %u", label, elapsed, *exitCode);
    else
        LogLineWithError(LastOsError(), "%s ended %sbut its exit code cannot be read", label,
                         elapsed);
    CloseOsHandle(started->process);
    started->process = OS_NO_HANDLE;
    if (!endedAtLimit)
        return known ? PROCESS_ENDED : PROCESS_EXIT_CODE_UNKNOWN;
    // Ended by us: its code is the limit's, even while it is still going.
    *exitCode = TIME_LIMIT_EXIT_CODE;
    return PROCESS_ENDED_AT_TIME_LIMIT;
}
