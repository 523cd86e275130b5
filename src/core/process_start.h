// Starting the installer and the post-install commands, and waiting for them.
#pragma once

#include "platform/platform.h"

// One started program, from its start to the end of its wait.
struct StartedProcess {
    OsHandle process;            // owned until WaitForProcessEnd closes it
    unsigned long processId;
    unsigned long startTick;     // the tick count at the start, when counted
    OsHandle job;                // not yet made: OS_NO_HANDLE
    unsigned long deadlineTick;  // not yet kept: 0
    int startCounted;            // the start was timed, for the log's running time
};

// Starts commandLine in workingDirectory, its window shown normally and the
// launcher's handles inherited, and fills *started. Returns 0 when it
// started; else the Windows error, with started->process OS_NO_HANDLE:
// ERROR_FILENAME_EXCED_RANGE for a line longer than Win32 accepts (refused
// without a try), CreateProcessA's error, or ERROR_INSTALL_FAILURE where
// CreateProcessA failed without giving one.
unsigned long StartProcess(const char* commandLine, const char* workingDirectory,
                           StartedProcess* started);

// The same start with a UTF-16 command line, for arguments the ANSI code
// page cannot carry. commandLine is the caller's and must be writable
// (CreateProcessW may change it) and no longer than Win32 accepts; the
// errors are CreateProcessW's.
unsigned long StartProcessWide(OsWideChar* commandLine, const OsWideChar* workingDirectory,
                               StartedProcess* started);

// Logs how the start of commandLine under label went: started with its
// process id, refused as too long, or refused with startError.
void LogStartOutcome(const char* label, const char* commandLine, const StartedProcess& started,
                     unsigned long startError);

// Waits for the started process to end (deadlineTick 0: without a time limit,
// the only wait kept so far), logs how long it ran and its exit code under
// label, and closes its handle. Returns 1 with the exit code in *exitCode, or
// 0 when it cannot be read.
int WaitForProcessEnd(const char* label, StartedProcess* started, unsigned long deadlineTick,
                      unsigned long* exitCode);
