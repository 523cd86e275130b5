// The run log's writer: stamped lines, written in batches.
#include "log/run_log.h"

#include <stdarg.h>
#include <string.h>

#include "text/byte_text.h"
#include "text/capacities.h"
#include "text/text_format.h"
#include "log/log_path.h"
#include "log/windows_error.h"
#include "platform/platform.h"

// OS_NO_HANDLE while no log is open: a file that opened is never 0, and a
// zero start keeps the variable out of the file's initialised data.
static OsHandle LogFile = OS_NO_HANDLE;
static unsigned long LogProcessId = 0;
// The outermost folder made for the log, said once the log is open.
static LogFolderMade MadeFolder;
// The open log's full path, or why there is none, for the run's event.
static OsWideChar LogPath[WIDE_PATH_CAPACITY];
static char NoLogReason[TEXT_CAPACITY + 64];

// A line holds a whole command line with room for what is said about it.
static const unsigned long LOG_TEXT_CAPACITY = COMMAND_CAPACITY + 1024;
// "YYYY-MM-DD HH:MM:SS.mmm [pid] ", each escaped byte as two, CR LF.
static const unsigned long LOG_LINE_CAPACITY = 64 + 2 * LOG_TEXT_CAPACITY + 2;
void OpenRunLog(const char* configuredName)
{
    const OsHandle file = OpenLogPath(configuredName, &MadeFolder, LogPath);
    if (file == OS_INVALID_HANDLE) {
        LogPath[0] = 0;
        if (configuredName[0] == '\0')
            CopyText(NoLogReason, sizeof NoLogReason, "LOG_FILE is empty");
        else
            FormatText(NoLogReason, sizeof NoLogReason, "LOG_FILE \"%s\" could not be used",
                       configuredName);
        return;
    }
    LogFile = file;
    LogProcessId = GetOwnProcessId();
}

void LogMadeFolder(void)
{
    if (MadeFolder.name[0] == '\0')
        return;
    LogLine("log folder made%s: %s, with the folders below it, for SYSTEM, Administrators and "
            "its owner (the account that made it)%s",
            MadeFolder.onShare ? " on a share" : "", MadeFolder.name,
            MadeFolder.onShare ? ", and whom the share's folder lets in by inheritance" : " only");
}

int RunLogIsOpen(void)
{
    return LogFile != OS_NO_HANDLE;
}

const OsWideChar* RunLogPath(void)
{
    return LogFile != OS_NO_HANDLE ? LogPath : nullptr;
}

const char* WhyNoRunLog(void)
{
    return NoLogReason[0] != '\0' ? NoLogReason : "the profile was not read";
}

static char LogText[LOG_TEXT_CAPACITY];

// Lines wait here until the next wait of the run, or its end: one write
// where there were forty. Each write is at most this long.
static const unsigned long LOG_BATCH_CAPACITY = 64 * 1024;
static char LogBatch[LOG_BATCH_CAPACITY];
static unsigned long LogBatchUsed = 0;

// Writes count bytes in writes of at most a batch each.
static void WriteLogBytes(const char* bytes, unsigned long count)
{
    while (count > 0) {
        const unsigned long piece = count < LOG_BATCH_CAPACITY ? count : LOG_BATCH_CAPACITY;
        unsigned long written = 0;
        if (!WriteFileBytes(LogFile, bytes, piece, &written))
            return;
        bytes += piece;
        count -= piece;
    }
}

void FlushRunLog(void)
{
    if (LogFile == OS_NO_HANDLE || LogBatchUsed == 0)
        return;
    WriteLogBytes(LogBatch, LogBatchUsed);
    LogBatchUsed = 0;
}

// A line joins the batch; one that does not fit goes after what is there.
static void AddToBatch(const char* line, unsigned long length)
{
    if (LogBatchUsed + length > LOG_BATCH_CAPACITY)
        FlushRunLog();
    if (length > LOG_BATCH_CAPACITY) {
        WriteLogBytes(line, length);
        return;
    }
    memcpy(LogBatch + LogBatchUsed, line, length);
    LogBatchUsed += length;
}

// Stamps LogText and writes it as one line.
static void WriteLogText(void)
{
    static char line[LOG_LINE_CAPACITY];
    const char* text = LogText;

    OsLocalTime now;
    memset(&now, 0, sizeof now);
    GetLocalDateTime(&now);
    char* at = line;
    FormatDateTime(at, now, 1);
    at += TextLength(at);
    FormatText(at, 32, " [%u] ", LogProcessId);
    at += TextLength(at);
    for (const char* from = text; *from != '\0'; ++from) {
        if (*from == '\n' || *from == '\r') {
            *at++ = '\\';
            *at++ = *from == '\n' ? 'n' : 'r';
        } else {
            *at++ = *from;
        }
    }
    *at++ = '\r';
    *at++ = '\n';
    AddToBatch(line, (unsigned long)(at - line));
}

void LogLine(const char* layout, ...)
{
    if (LogFile == OS_NO_HANDLE)
        return;
    va_list arguments;
    va_start(arguments, layout);
    FormatTextList(LogText, sizeof LogText, layout, arguments);
    va_end(arguments);
    WriteLogText();
}

void LogLineWithError(unsigned long windowsError, const char* layout, ...)
{
    if (LogFile == OS_NO_HANDLE)
        return;
    // The system's text may fill TEXT_CAPACITY itself: room for the number too,
    // so that it is never cut, inside a character least of all.
    char error[TEXT_CAPACITY + 32];
    DescribeWindowsError(windowsError, error, sizeof error);
    va_list arguments;
    va_start(arguments, layout);
    FormatTextList(LogText, sizeof LogText, layout, arguments);
    va_end(arguments);
    const unsigned long length = TextLength(LogText);
    FormatText(LogText + length, sizeof LogText - length, " (%s)", error);
    WriteLogText();
}

void CloseRunLog(void)
{
    if (LogFile == OS_NO_HANDLE)
        return;
    FlushRunLog();
    CloseOsHandle(LogFile);
    LogFile = OS_NO_HANDLE;
}
