// The run log: what an unattended run leaves behind for whoever has to find
// out, on one machine of a thousand, why it ended as it did.
#pragma once

// Opens the log named by configuredName, after expanding its environment
// variables; a relative name is taken from launcherDirectory. The file is
// appended to (created when missing; folders never are) and shared, so that
// a reader or another run may have it open. An empty name, or a log that
// cannot be opened, means no log: nothing else changes.
void OpenRunLog(const char* configuredName, const char* launcherDirectory);

// Non-zero while a log is open.
int RunLogIsOpen(void);

// Writes one line, stamped with the local time and the process id, at once:
// a run that is killed leaves what it had done. The layout is FormatText's;
// each line feed or carriage return in the text is written as \n or \r, so
// one call is one line. Nothing happens without a log.
void LogLine(const char* layout, ...);

// Closes the log; later lines go nowhere.
void CloseRunLog(void);
