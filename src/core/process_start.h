// Starting the installer and the post-install commands, and waiting for them.
#pragma once

#include "platform/platform.h"

// Starts commandLine in workingDirectory, its window shown normally and the
// launcher's handles inherited. Returns the process handle, owned by the
// caller, and its id in *processId; or OS_NO_HANDLE when the start was
// refused (a line longer than Win32 accepts is refused without a try). After
// a refused try the thread's last error is CreateProcessA's.
OsHandle StartProcess(const char* commandLine, const char* workingDirectory,
                      unsigned long* processId);

// The same start with a UTF-16 command line, for arguments the ANSI code
// page cannot carry. commandLine is the caller's and must be writable
// (CreateProcessW may change it) and no longer than Win32 accepts. After a
// refused start the thread's last error is CreateProcessW's.
OsHandle StartProcessWide(OsWideChar* commandLine, const OsWideChar* workingDirectory,
                          unsigned long* processId);

// The Windows error of a start that StartProcess refused, read at once,
// before anything else can change it: ERROR_FILENAME_EXCED_RANGE for a line
// longer than Win32 accepts, else CreateProcessA's error (0 when it gave none).
unsigned long StartError(const char* commandLine);

// Logs how the start of commandLine under label went: started with its
// process id, refused as too long, or refused with startError.
void LogStartOutcome(const char* label, const char* commandLine, OsHandle process,
                     unsigned long processId, unsigned long startError);

// Waits for the started process to end, without a time limit, logs how long
// it ran and its exit code under label, and closes its handle. Returns 1 with
// the exit code in *exitCode, or 0 when it cannot be read.
int WaitForProcessEnd(const char* label, OsHandle process, unsigned long* exitCode);
