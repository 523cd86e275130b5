// The run log: what an unattended run leaves behind for whoever has to find
// out, on one machine of a thousand, why it ended as it did.
#pragma once

// Opens the log named by configuredName, a text of the ANSI code page: it is
// converted to UTF-16, its environment variables expanded, / taken for \, and
// a relative name taken from the current folder. The file is appended to and
// shared, so that a reader or another run may have it open. It is created
// when missing, and so are its missing folders below an existing drive root
// or share, each with an access list of its own (SYSTEM, Administrators and
// the folder's owner; protected on a local disk, inheriting on a share).
// Every folder on the way is opened from the root down and held until the
// file is open. A junction or symbolic link anywhere on the way or as the
// file, a file with a second hard link, a \\?\ or \\.\ name, a name that does
// not convert or expand whole, an empty name, or a log that cannot be
// opened mean no log: nothing else changes.
void OpenRunLog(const char* configuredName);

// Logs the outermost folder OpenRunLog made for the log and who may use it;
// nothing when it made none.
void LogMadeFolder(void);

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
