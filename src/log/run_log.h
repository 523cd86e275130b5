// The run log: what an unattended run leaves behind for whoever has to find
// out, on one machine of a thousand, why it ended as it did.
#pragma once

#include "platform/platform.h"

// Opens the log named by configuredName (see OpenLogPath); without one,
// nothing else changes.
void OpenRunLog(const char* configuredName);

// Logs the outermost folder OpenRunLog made for the log and who may use it;
// nothing when it made none.
void LogMadeFolder(void);

// Non-zero while a log is open.
int RunLogIsOpen(void);

// The open log's full path in UTF-16; nullptr without a log.
const OsWideChar* RunLogPath(void);

// Why there is no log: "LOG_FILE is empty", "LOG_FILE "..." could not be
// used", or, before the profile was read, "the profile was not read".
const char* WhyNoRunLog(void);

// Adds one line, stamped with the local time and the process id, to the
// batch that the next FlushRunLog writes. The layout is FormatText's; each
// line feed or carriage return in the text is written as \n or \r, so one
// call is one line. Nothing happens without a log.
void LogLine(const char* layout, ...);

// Writes the lines logged so far: before every wait, so that a run ended
// while it waits (an engine's limit) leaves every line it had logged.
void FlushRunLog(void);

// The same line followed by " (Windows error N: <the system's text>)".
void LogLineWithError(unsigned long windowsError, const char* layout, ...);

// Closes the log; later lines go nowhere.
void CloseRunLog(void);
