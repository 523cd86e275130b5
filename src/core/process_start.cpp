// The one way the launcher starts a program.
#include "core/process_start.h"

#include <string.h>

#include "core/byte_text.h"
#include "core/capacities.h"
#include "core/exit_codes.h"
#include "core/run_log.h"
#include "core/text_format.h"

unsigned long StartProcess(const char* commandLine, const char* workingDirectory,
                           StartedProcess* started)
{
    // CreateProcessA may write into the line, so it gets a copy of its own.
    char writableLine[COMMAND_CAPACITY];
    memset(started, 0, sizeof *started);
    started->process = OS_NO_HANDLE;
    started->job = OS_NO_HANDLE;
    if (TextLength(commandLine) > LONGEST_COMMAND_LINE)
        return WINDOWS_FILENAME_EXCED_RANGE;
    CopyText(writableLine, sizeof writableLine, commandLine);

    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    // The started program's window is shown normally even when the launcher
    // was started minimised or hidden; inherited handles let a script that
    // redirected our output see the installer's too.
    if (!CreateProcessFor(writableLine, 1, OS_NORMAL_PRIORITY_CLASS, workingDirectory,
                          OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &process, &thread,
                          &started->processId)) {
        // Read at once, before anything else can change it.
        const unsigned long error = LastOsError();
        started->processId = 0;
        return error != 0 ? error : WINDOWS_INSTALL_FAILURE;
    }
    CloseOsHandle(thread);
    started->process = process;
    started->startCounted = RunLogIsOpen();
    if (started->startCounted)
        started->startTick = ReadTickCount();
    return 0;
}

unsigned long StartProcessWide(OsWideChar* commandLine, const OsWideChar* workingDirectory,
                               StartedProcess* started)
{
    OsHandle thread = OS_NO_HANDLE;
    memset(started, 0, sizeof *started);
    started->process = OS_NO_HANDLE;
    started->job = OS_NO_HANDLE;
    if (!CreateProcessForWide(commandLine, 1, OS_NORMAL_PRIORITY_CLASS, workingDirectory,
                              OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &started->process, &thread,
                              &started->processId)) {
        const unsigned long error = LastOsError();
        started->process = OS_NO_HANDLE;
        started->processId = 0;
        return error != 0 ? error : WINDOWS_INSTALL_FAILURE;
    }
    CloseOsHandle(thread);
    started->startCounted = RunLogIsOpen();
    if (started->startCounted)
        started->startTick = ReadTickCount();
    return 0;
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

int WaitForProcessEnd(const char* label, StartedProcess* started, unsigned long deadlineTick,
                      unsigned long* exitCode)
{
    (void)deadlineTick;
    WaitForObject(started->process, OS_INFINITE);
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
    return known;
}
