// Starting the installer and the post-install commands, and waiting for them.
#pragma once

#include "platform/platform.h"

// Starts commandLine in workingDirectory, its window shown normally and the
// launcher's handles inherited. Returns the process handle, owned by the
// caller, or OS_NO_HANDLE when the start was refused (a line longer than
// Win32 accepts is refused without a try). After a refused try the thread's
// last error is CreateProcessA's.
OsHandle StartProcess(const char* commandLine, const char* workingDirectory);

// Logs how the start of commandLine under label went: started, refused as too
// long, or refused with the Windows error (read at once, before anything
// else can change it).
void LogStartOutcome(const char* label, const char* commandLine, OsHandle process);

// Waits for the started process to end, without a time limit, logs its exit
// code under label and closes its handle.
void WaitForProcessEnd(const char* label, OsHandle process);
