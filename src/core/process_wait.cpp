// The one way the launcher waits for a program it started.
#include "core/process_wait.h"

#include <string.h>

#include "core/exit_codes.h"
#include "core/run_job.h"
#include "core/ticks.h"
#include "core/window_report.h"
#include "log/run_log.h"
#include "text/text_format.h"

// How long the processes ended at the limit get to go.
static const unsigned long ENDED_PROCESSES_MILLISECONDS = 10000;

int EndedWithSuccessCode(const ProcessEnd& end)
{
    return end.state == PROCESS_ENDED && IsSuccessOrRestartCode(end.exitCode);
}

// "after 95.249 s " since the start, or nothing when the start was not timed.
static void FormatElapsed(const StartedProcess& started, char* dest, unsigned long capacity)
{
    dest[0] = '\0';
    if (!started.startCounted)
        return;
    char seconds[32];
    FormatSeconds(seconds, sizeof seconds, MillisecondsSince(started.startTick));
    FormatText(dest, capacity, "after %s s ", seconds);
}

// The limit has passed: whatever the program and the programs it started
// wait for, it ends now, and the log says what they showed.
static void EndAtTimeLimit(const char* label, StartedProcess* started, unsigned long now)
{
    char ran[32];
    FormatSeconds(ran, sizeof ran, TicksBetween(started->startTick, now));
    LogLine("time limit passed: %s has run %s s", label, ran);
    LogWindowsAtTimeLimit(label, &started->family);
    if (started->job != OS_NO_HANDLE) {
        unsigned long ids[OS_JOB_LIST_CAPACITY];
        unsigned long listed = 0;
        const unsigned long count = CountJobProcesses(started->job, ids, &listed);
        char names[TEXT_CAPACITY];
        FormatProcessNames(ids, listed, names, sizeof names);
        if (TerminateJob(started->job, TIME_LIMIT_EXIT_CODE))
            LogLine("time limit: %u processes of the run's job ended with exit code %u: %s", count,
                    TIME_LIMIT_EXIT_CODE, names);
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
static int WaitInSteps(const char* label, StartedProcess* started)
{
    WindowWatch watch;
    memset(&watch, 0, sizeof watch);
    for (;;) {
        // What the last look logged is on disk before the next step.
        FlushRunLog();
        const unsigned long step = NextWaitStep(started->deadlineTick, ReadTickCount());
        if (WaitForObject(started->process, step) != OS_WAIT_TIMEOUT)
            return 0;
        const unsigned long now = ReadTickCount();
        if (started->watchWindows)
            WatchWindows(label, &watch, &started->family, now);
        if (DeadlinePassed(started->deadlineTick, now)) {
            EndAtTimeLimit(label, started, now);
            return 1;
        }
    }
}

ProcessEnd WaitForProcessEnd(const char* label, StartedProcess* started)
{
    int endedByLimit = 0;
    FlushRunLog();
    if (started->deadlineTick == 0 && !started->watchWindows)
        WaitForObject(started->process, OS_INFINITE);
    else
        endedByLimit = WaitInSteps(label, started);
    char elapsed[64] = "";
    if (RunLogIsOpen())
        FormatElapsed(*started, elapsed, sizeof elapsed);
    ProcessEnd end = {PROCESS_EXIT_CODE_UNKNOWN, 0};
    if (GetProcessExitCode(started->process, &end.exitCode)) {
        end.state = PROCESS_ENDED;
        // A program that ended with a code other than 0 is worth a look.
        LogLineOf(end.exitCode != 0 ? SEVERITY_WARNING : SEVERITY_INFORMATION,
                  "%s ended %swith exit code %u", label, elapsed, end.exitCode);
    } else {
        end.exitCode = 0;
        LogLineWithError(LastOsError(), "%s ended %sbut its exit code cannot be read", label,
                         elapsed);
    }
    CloseOsHandle(started->process);
    started->process = OS_NO_HANDLE;
    if (endedByLimit)
        end.state = PROCESS_ENDED_BY_LIMIT;
    return end;
}
