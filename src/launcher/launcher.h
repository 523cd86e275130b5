// The launch sequence.
#pragma once

#include "platform/platform.h"

// Exit codes of the launcher.
#define EXIT_CHAIN_DONE 0
#define EXIT_STOPPED 1

// Runs the whole launch once with the argument text; returns the exit code.
int RunLauncher(const char* argumentText);

// Sets LanguageSection to the system default language identifier in decimal.
void FormatLanguageSection(void);

// Starts commandLine in workingDirectory, its window shown normally. Returns
// the process handle, owned by the caller, or OS_NO_HANDLE when the start was
// refused (a line longer than Win32 accepts is refused without a try).
OsHandle StartProcess(const char* commandLine, const char* workingDirectory);
