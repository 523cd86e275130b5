// The one way the launcher starts a program.
#include "core/process_start.h"

#include <string.h>

#include "core/capacities.h"
#include "core/exit_codes.h"
#include "core/run_log.h"
#include "core/text_format.h"

// When the running process started, for the log: one process runs at a time.
static unsigned long long StartCount = 0;
static int StartCounted = 0;

OsHandle StartProcess(const char* commandLine, const char* workingDirectory,
                      unsigned long* processId)
{
    // CreateProcessA may write into the line, so it gets a copy of its own.
    char writableLine[COMMAND_CAPACITY];
    *processId = 0;
    if (strlen(commandLine) > LONGEST_COMMAND_LINE)
        return OS_NO_HANDLE;
    strcpy(writableLine, commandLine);

    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    // The started program's window is shown normally even when the launcher
    // was started minimised or hidden; inherited handles let a script that
    // redirected our output see the installer's too.
    if (!CreateProcessFor(writableLine, 1, OS_NORMAL_PRIORITY_CLASS, workingDirectory,
                          OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &process, &thread, processId))
        return OS_NO_HANDLE;
    CloseOsHandle(thread);
    StartCounted = RunLogIsOpen() && ReadMonotonicCounter(&StartCount);
    return process;
}

OsHandle StartProcessWide(OsWideChar* commandLine, const OsWideChar* workingDirectory,
                          unsigned long* processId)
{
    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    *processId = 0;
    if (!CreateProcessForWide(commandLine, 1, OS_NORMAL_PRIORITY_CLASS, workingDirectory,
                              OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &process, &thread, processId))
        return OS_NO_HANDLE;
    CloseOsHandle(thread);
    StartCounted = RunLogIsOpen() && ReadMonotonicCounter(&StartCount);
    return process;
}

unsigned long StartError(const char* commandLine)
{
    if (strlen(commandLine) > LONGEST_COMMAND_LINE)
        return WINDOWS_FILENAME_EXCED_RANGE;
    return LastOsError();
}

void LogStartOutcome(const char* label, const char* commandLine, OsHandle process,
                     unsigned long processId, unsigned long startError)
{
    if (!RunLogIsOpen())
        return;
    if (process != OS_NO_HANDLE) {
        LogLine("%s started, process id %u", label, processId);
        return;
    }
    const unsigned long length = (unsigned long)strlen(commandLine);
    if (length > LONGEST_COMMAND_LINE)
        LogLine("%s not started: its command line has %u characters, more than %u", label,
                length, (unsigned long)LONGEST_COMMAND_LINE);
    else
        LogLineWithError(startError, "%s not started", label);
}

// "after 95.249 s " from the monotonic counter, or nothing when it cannot say.
static void FormatElapsed(char* dest, unsigned long capacity)
{
    dest[0] = '\0';
    unsigned long long now = 0;
    unsigned long long frequency = 0;
    if (!StartCounted || !ReadMonotonicCounter(&now) || !ReadMonotonicFrequency(&frequency) ||
        frequency == 0 || now < StartCount)
        return;
    const unsigned long long milliseconds = (now - StartCount) / frequency * 1000u +
                                            (now - StartCount) % frequency * 1000u / frequency;
    const unsigned long fraction = (unsigned long)(milliseconds % 1000u);
    char digits[4] = {(char)('0' + fraction / 100u), (char)('0' + fraction / 10u % 10u),
                      (char)('0' + fraction % 10u), '\0'};
    FormatText(dest, capacity, "after %u.%s s ", (unsigned long)(milliseconds / 1000u), digits);
}

int WaitForProcessEnd(const char* label, OsHandle process, unsigned long* exitCode)
{
    WaitForObject(process, OS_INFINITE);
    char elapsed[64] = "";
    if (RunLogIsOpen())
        FormatElapsed(elapsed, sizeof elapsed);
    *exitCode = 0;
    const int known = GetProcessExitCode(process, exitCode);
    if (known)
        LogLine("%s ended %swith exit code %u", label, elapsed, *exitCode);
    else
        LogLineWithError(LastOsError(), "%s ended %sbut its exit code cannot be read", label,
                         elapsed);
    CloseOsHandle(process);
    return known;
}
