// The run log: what an unattended run leaves behind for whoever has to find
// out, on one machine of a thousand, why it ended as it did.
#pragma once

// Opens the log named by configuredName, after expanding its environment
// variables; a relative name is taken from launcherDirectory. The file is
// appended to and shared, so that a reader or another run may have it open.
// It is created when missing, and so are its missing folders below an
// existing drive root or share, each with an access list of its own (SYSTEM,
// Administrators and the account that runs setup.exe). A path that holds a reparse point (a junction or a
// symbolic link), a name that does not expand whole, an empty name, or a log
// that cannot be opened mean no log: nothing else changes.
void OpenRunLog(const char* configuredName, const char* launcherDirectory);

// The outermost folder OpenRunLog made for the log, or the empty text.
const char* RunLogMadeFolder(void);

// Non-zero while a log is open.
int RunLogIsOpen(void);

// Writes one line, stamped with the local time and the process id, at once:
// a run that is killed leaves what it had done. The layout is FormatText's;
// each line feed or carriage return in the text is written as \n or \r, so
// one call is one line. Nothing happens without a log.
void LogLine(const char* layout, ...);

// The same line followed by " (Windows error N: <the system's text>)".
void LogLineWithError(unsigned long windowsError, const char* layout, ...);

// Closes the log; later lines go nowhere.
void CloseRunLog(void);
