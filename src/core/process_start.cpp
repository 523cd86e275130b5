// The one way the launcher starts a program.
#include "core/process_start.h"

#include <string.h>

#include "core/capacities.h"
#include "core/run_log.h"

OsHandle StartProcess(const char* commandLine, const char* workingDirectory)
{
    // CreateProcessA may write into the line, so it gets a copy of its own.
    char writableLine[COMMAND_CAPACITY];
    if (strlen(commandLine) > LONGEST_COMMAND_LINE)
        return OS_NO_HANDLE;
    strcpy(writableLine, commandLine);

    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    unsigned long processId = 0;
    // The started program's window is shown normally even when the launcher
    // was started minimised or hidden; inherited handles let a script that
    // redirected our output see the installer's too.
    if (!CreateProcessFor(writableLine, 1, OS_NORMAL_PRIORITY_CLASS, workingDirectory,
                          OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &process, &thread, &processId))
        return OS_NO_HANDLE;
    CloseOsHandle(thread);
    return process;
}

void LogStartOutcome(const char* label, const char* commandLine, OsHandle process)
{
    if (!RunLogIsOpen())
        return;
    if (process != OS_NO_HANDLE) {
        LogLine("%s started", label);
        return;
    }
    const unsigned long length = (unsigned long)strlen(commandLine);
    if (length > LONGEST_COMMAND_LINE)
        LogLine("%s not started: its command line has %u characters, more than %u", label,
                length, (unsigned long)LONGEST_COMMAND_LINE);
    else
        LogLine("%s not started (Windows error %u)", label, LastOsError());
}

void WaitForProcessEnd(const char* label, OsHandle process)
{
    WaitForObject(process, OS_INFINITE);
    if (RunLogIsOpen()) {
        unsigned long exitCode = 0;
        if (GetProcessExitCode(process, &exitCode))
            LogLine("%s ended with exit code %u", label, exitCode);
        else
            LogLine("%s ended; its exit code cannot be read (Windows error %u)", label,
                    LastOsError());
    }
    CloseOsHandle(process);
}
