// The run log: what an unattended run leaves behind for whoever has to find
// out, on one machine of a thousand, why it ended as it did.
#pragma once

#include "platform/platform.h"

// A line's weight, and an outcome's: CMTrace's types, and the event's type.
// A query for errors finds failures, not what an engine retries.
enum Severity {
    SEVERITY_INFORMATION = 1,   // success, with or without a restart
    SEVERITY_WARNING = 2,       // a box passed over, a failure an engine retries, ...
    SEVERITY_ERROR = 3,         // a line that stops the run or carries a Windows error
};

// How the lines are written: "YYYY-MM-DD HH:MM:SS.mmm [pid] text", or
// CMTrace's layout, which Configuration Manager's and Intune's readers show
// with each line's severity.
enum LogFormat {
    LOG_FORMAT_PLAIN,
    LOG_FORMAT_CMTRACE,
};

// The size cap when LOG_MAX_KB is not given.
#define DEFAULT_LOG_MAX_KB 1024ul

// Opens the run's log, in UTF-8: the one configuredName names (see
// LogPathFromName), else the default one (see DefaultLogPath; elevated or
// not as the token says); "NONE" in any letter case: none. A name that is
// refused or cannot be opened sends the run to the default log, whose first
// lines say why. A log found at or above maxKilobytes (0: no cap), or one of
// an earlier version (no UTF-8 mark), is moved aside first, and the new
// file's first line says so.
void OpenRunLog(const char* configuredName, unsigned long maxKilobytes, LogFormat format);

// Logs the outermost folder OpenRunLog made for the log and who may use it;
// nothing when it made none.
void LogMadeFolder(void);

// Non-zero while a log is open.
int RunLogIsOpen(void);

// The open log's full path in UTF-16; nullptr without a log.
const OsWideChar* RunLogPath(void);

// Why there is no log, for the run's event ("LOG_FILE=NONE", why neither the
// named nor the default log could be used), or, before the profile was read,
// "the profile was not read".
const char* WhyNoRunLog(void);

// Adds one line, stamped with the local time and the process id, to the
// batch that the next FlushRunLog writes. The layout is FormatText's; each
// line feed or carriage return in the text is written as \n or \r, so one
// call is one line. Nothing happens without a log. A line of information.
void LogLine(const char* layout, ...);

// The same, of the given weight.
void LogLineOf(Severity severity, const char* layout, ...);

// One line of the ANSI text before, the UTF-16 text wide whole (its own
// folder, the arguments: what the code page cannot spell is not lost), and
// the ANSI text after.
void LogWideLine(const char* before, const OsWideChar* wide, const char* after);

// Writes the lines logged so far: before every wait, so that a run ended
// while it waits (an engine's limit) leaves every line it had logged.
void FlushRunLog(void);

// The same line followed by " (Windows error N: <the system's text>)", an
// error line.
void LogLineWithError(unsigned long windowsError, const char* layout, ...);

// Closes the log; later lines go nowhere.
void CloseRunLog(void);
