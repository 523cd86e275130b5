// The one way the launcher starts a program.
#include "core/process_start.h"

#include <string.h>

#include "text/byte_text.h"
#include "text/capacities.h"
#include "core/exit_codes.h"
#include "log/run_log.h"
#include "text/wide_text.h"

// The program joins the job before it runs a single instruction.
static unsigned long JoinJobAndResume(StartedProcess* started, OsHandle thread)
{
    if (!AssignToJob(started->job, started->process)) {
        const unsigned long error = LastOsError();
        // Windows 7 and Server 2008 R2 give a process one job only: a
        // launcher an engine runs in a job of its own gets access denied.
        LogLineWithError(error, "the started program cannot join the run's job%s: the time limit "
                                "ends the program alone, not the programs it starts",
                         error == OS_ERROR_ACCESS_DENIED
                             ? ", setup.exe already runs in a job that takes no other"
                             : "");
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
    BeginFamily(&started->family, started->job, started->processId, started->process);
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

unsigned long StartProcessWithWideArguments(const char* programText, const OsWideChar* arguments,
                                            const char* workingDirectory,
                                            StartedProcess* started)
{
    ClearStart(started);
    // The program text and the directory come from the profile and the
    // launcher in the code page: they convert whole.
    OsWideChar line[COMMAND_CAPACITY];
    OsWideChar directory[WIDE_PATH_CAPACITY];
    memset(line, 0, sizeof line);
    memset(directory, 0, sizeof directory);
    const int programLength = ConvertFromAnsi(0, programText, line, COMMAND_CAPACITY) - 1;
    line[COMMAND_CAPACITY - 1] = 0;
    const int directoryLength =
        ConvertFromAnsi(0, workingDirectory, directory, WIDE_PATH_CAPACITY) - 1;
    directory[WIDE_PATH_CAPACITY - 1] = 0;
    const unsigned long argumentsLength = WideLength(arguments);
    if (programLength < 0 || directoryLength < 0 ||
        (unsigned long)programLength + 1 + argumentsLength > LONGEST_COMMAND_LINE)
        return WINDOWS_FILENAME_EXCED_RANGE;
    line[programLength] = u' ';
    memcpy(line + programLength + 1, arguments, (argumentsLength + 1) * sizeof(OsWideChar));
    OsHandle thread = OS_NO_HANDLE;
    if (!CreateProcessForWide(line, 1, CreationFlagsFor(started), directory,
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
        LogLineOf(SEVERITY_WARNING, "%s not started: its command line has %u characters, more than %u",
                  label, length, (unsigned long)LONGEST_COMMAND_LINE);
    else
        LogLineWithError(startError, "%s not started", label);
}

