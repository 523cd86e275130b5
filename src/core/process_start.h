// Starting the installer and the post-install commands, and waiting for them.
#pragma once

#include "platform/platform.h"

// A started program, as the wait needs it. The caller sets job,
// deadlineTick and watchWindows; a start fills the rest.
struct StartedProcess {
    OsHandle process;            // owned by the caller until the wait closes it
    unsigned long processId;
    unsigned long startTick;     // GetTickCount when it started
    OsHandle job;                // the run's job it belongs to, or OS_NO_HANDLE
    unsigned long deadlineTick;  // when the run's time limit passes, 0 for none
    int startCounted;            // the start was timed, for the log's running time
    int watchWindows;            // log windows nobody can answer (a hidden station, a log)
};

// Starts commandLine in workingDirectory, its window shown normally and the
// launcher's handles inherited. With a job the program is created
// suspended, joins the job and is then resumed, so that everything it starts
// belongs to the job too. A program that cannot join (a launcher already in
// a job on Windows 7) runs alone, started->job then OS_NO_HANDLE, and the log
// says so. Returns 0 with the rest of *started filled; else the Windows
// error, with started->process OS_NO_HANDLE: ERROR_FILENAME_EXCED_RANGE for
// a line longer than Win32 accepts (refused without a try), CreateProcessA's
// error, or ERROR_INSTALL_FAILURE where it failed without giving one.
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

// What WaitForProcessEnd returns.
#define PROCESS_EXIT_CODE_UNKNOWN 0
#define PROCESS_ENDED 1
#define PROCESS_ENDED_AT_TIME_LIMIT 2

// Waits for the started process to end, logs how long it ran and its exit
// code under label, and closes its handle. Without a deadline (0) and
// without a window watch the wait is one wait without end; else it waits in
// steps of a second, logs windows nobody can answer, and at deadlineTick
// ends the job (the process alone without one) with exit code 1460, logs
// what it showed, and gives its processes 10 seconds to go. Returns
// PROCESS_ENDED or PROCESS_ENDED_AT_TIME_LIMIT with the exit code in
// *exitCode (1460 for one ended at the limit), or PROCESS_EXIT_CODE_UNKNOWN.
int WaitForProcessEnd(const char* label, StartedProcess* started, unsigned long deadlineTick,
                      unsigned long* exitCode);
