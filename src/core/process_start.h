// Starting the installer and the post-install commands.
#pragma once

#include "core/started_programs.h"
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
    ProgramFamily family;        // it and what it starts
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

// The same start of programText (a text of the code page), a blank and
// arguments, as one UTF-16 line: for arguments the code page cannot carry.
// A line longer than Win32 accepts is refused without a try
// (ERROR_FILENAME_EXCED_RANGE); the other errors are CreateProcessW's.
unsigned long StartProcessWithWideArguments(const char* programText, const OsWideChar* arguments,
                                            const char* workingDirectory,
                                            StartedProcess* started);

// Logs how the start of commandLine under label went: started with its
// process id, refused as too long, or refused with startError.
void LogStartOutcome(const char* label, const char* commandLine, const StartedProcess& started,
                     unsigned long startError);
