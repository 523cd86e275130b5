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
static LogFormat Format = LOG_FORMAT_PLAIN;
static unsigned long MaxKilobytes = 0;
// CMTrace's time zone field: the minutes UTC is ahead of local time (UTC =
// local time + bias), signed, as Configuration Manager writes it ("-060" at
// UTC+01:00, "+300" at UTC-05:00).
static char BiasText[8];
// What opening the log found, made and did, said once the log is open; its
// path for the run's event.
static LogOpening Opening;
// Why there is none, for the run's event.
static char NoLogReason[3 * TEXT_CAPACITY];

// A line holds a whole command line with room for what is said about it.
static const unsigned long LOG_TEXT_CAPACITY = COMMAND_CAPACITY + 1024;
// ... and, in UTF-16, a whole UTF-16 command line beside it, each escaped
// unit as two.
static const unsigned long LOG_WIDE_CAPACITY = 2 * (LOG_TEXT_CAPACITY + COMMAND_CAPACITY);
// Its UTF-8, at most three bytes to a unit, with the stamp or CMTrace's fields.
static const unsigned long LOG_LINE_CAPACITY = 3 * LOG_WIDE_CAPACITY + 256;

// Why a log path was not used, by LogRefusal.
static const char* const REFUSAL_TEXTS[] = {
    "",
    "the name does not convert, expand or fit whole as a path",
    "it is a device path",
    "a folder on its path is a link or no folder",
    "the file is a link, a folder or a second name of another file",
    "it could not be opened",
};

// The refusal with its Windows error, where it has one.
static void DescribeRefusal(int refusal, unsigned long error, char* dest, unsigned long capacity)
{
    if (refusal != LOG_NOT_OPENED) {
        CopyText(dest, capacity, REFUSAL_TEXTS[refusal]);
        return;
    }
    char errorText[TEXT_CAPACITY + 32];
    DescribeWindowsError(error, errorText, sizeof errorText);
    FormatText(dest, capacity, "%s (%s)", REFUSAL_TEXTS[refusal], errorText);
}

static void AddToBatch(const char* line, unsigned long length);

// The log is open: its mark where this run made the file, then what was done
// to the file found there.
static void BeginRunLog(void)
{
    LogFile = Opening.file;
    LogProcessId = GetOwnProcessId();
    long bias = 0;
    long standardBias = 0;
    long daylightBias = 0;
    const unsigned long zone = QueryTimeZoneBiases(&bias, &standardBias, &daylightBias);
    bias += zone == OS_TIME_ZONE_ID_DAYLIGHT ? daylightBias
            : zone == OS_TIME_ZONE_ID_STANDARD ? standardBias
                                               : 0;
    BiasText[0] = bias < 0 ? '-' : '+';
    *PutDigits(BiasText + 1, (unsigned long)(bias < 0 ? -bias : bias), 3) = '\0';
    if (Opening.created)
        AddToBatch(LOG_UTF8_MARK, 3);
    if (Opening.setAside == LOG_KEPT)
        return;
    char why[64];
    if (Opening.setAside == LOG_SET_ASIDE_FULL)
        FormatText(why, sizeof why, "at or above LOG_MAX_KB=%u", MaxKilobytes);
    else
        CopyText(why, sizeof why, "not written in UTF-8 (an earlier version's log)");
    const unsigned long foundKilobytes = (unsigned long)(Opening.foundSize / 1024u);
    char after[TEXT_CAPACITY];
    if (Opening.setAsideError == 0) {
        FormatText(after, sizeof after, ": %u KB, %s; this file is begun", foundKilobytes, why);
        LogWideLine("log moved aside to ", Opening.asidePath, after);
    } else {
        LogLineWithError(Opening.setAsideError, "log not moved aside: %u KB, %s; appended to",
                         foundKilobytes, why);
    }
}

// Opens the log at Opening.path where that path could be made; LogRefusal.
static int OpenAtPath(int pathRefusal, unsigned long long maxBytes)
{
    if (pathRefusal != LOG_USED)
        return pathRefusal;
    OpenLogAt(&Opening, maxBytes);
    return Opening.refusal;
}

void OpenRunLog(const char* configuredName, unsigned long maxKilobytes, LogFormat format)
{
    Format = format;
    MaxKilobytes = maxKilobytes;
    NoLogReason[0] = '\0';
    memset(&Opening, 0, sizeof Opening);
    if (SameLetters(configuredName, "NONE")) {
        CopyText(NoLogReason, sizeof NoLogReason, "LOG_FILE=NONE");
        return;
    }
    const unsigned long long maxBytes = (unsigned long long)maxKilobytes * 1024u;
    char why[2 * TEXT_CAPACITY];
    char notUsed[TEXT_CAPACITY + sizeof why];
    notUsed[0] = '\0';
    if (configuredName[0] != '\0') {
        const int refusal = OpenAtPath(LogPathFromName(configuredName, Opening.path), maxBytes);
        if (refusal == LOG_USED) {
            BeginRunLog();
            return;
        }
        DescribeRefusal(refusal, Opening.error, why, sizeof why);
        FormatText(notUsed, sizeof notUsed, "LOG_FILE \"%s\" not used: %s", configuredName, why);
        memset(&Opening, 0, sizeof Opening);
    }
    // The default: where an administrator, a script or a collector looks, in
    // a folder other tools share.
    unsigned long elevated = 0;
    if (!GetProcessElevation(&elevated))
        elevated = 0;
    Opening.inheritAccess = 1;
    const int refusal =
        OpenAtPath(DefaultLogPath(elevated != 0, Opening.path, &Opening.error), maxBytes);
    if (refusal == LOG_USED) {
        BeginRunLog();
        if (notUsed[0] != '\0')
            LogLineOf(SEVERITY_WARNING, "%s; this run logs here", notUsed);
        return;
    }
    DescribeRefusal(refusal, Opening.error, why, sizeof why);
    char path[2 * TEXT_CAPACITY];
    CopyText(path, sizeof path, elevated ? "in the Windows folder" : "in the temporary folder");
    if (Opening.path[0] != 0 && ConvertToAnsi(0, Opening.path, path, sizeof path) == 0)
        path[0] = '\0';
    path[sizeof path - 1] = '\0';
    FormatText(NoLogReason, sizeof NoLogReason, "%s%sthe default log %s not used: %s", notUsed,
               notUsed[0] != '\0' ? "; " : "", path, why);
    memset(&Opening, 0, sizeof Opening);
}

void LogMadeFolder(void)
{
    if (Opening.madeFolder[0] == 0)
        return;
    char after[TEXT_CAPACITY];
    FormatText(after, sizeof after,
               Opening.inheritAccess ? ", with the folders below it, with the access list its "
                                       "parent passes on"
                                     : ", with the folders below it, for SYSTEM, Administrators "
                                       "and its owner (the account that made it)%s",
               Opening.madeOnShare ? ", and whom the share's folder lets in by inheritance"
                                   : " only");
    LogWideLine(Opening.madeOnShare ? "log folder made on a share: " : "log folder made: ",
                Opening.madeFolder, after);
}

int RunLogIsOpen(void)
{
    return LogFile != OS_NO_HANDLE;
}

const OsWideChar* RunLogPath(void)
{
    return LogFile != OS_NO_HANDLE ? Opening.path : nullptr;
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

// The line being made, in UTF-16, escaped.
static OsWideChar LogWide[LOG_WIDE_CAPACITY];

// Appends text at used, each line feed or carriage return as \n or \r;
// returns the new length.
static unsigned long AppendEscaped(unsigned long used, const OsWideChar* text)
{
    for (; *text != 0 && used + 2 < LOG_WIDE_CAPACITY; ++text) {
        if (*text == u'\n' || *text == u'\r') {
            LogWide[used++] = u'\\';
            LogWide[used++] = *text == u'\n' ? u'n' : u'r';
        } else {
            LogWide[used++] = *text;
        }
    }
    return used;
}

// The same for a text of the ANSI code page.
static unsigned long AppendAnsiEscaped(unsigned long used, const char* text)
{
    static OsWideChar wide[LOG_TEXT_CAPACITY];
    if (ConvertFromAnsi(0, text, wide, LOG_TEXT_CAPACITY) == 0)
        wide[0] = 0;
    wide[LOG_TEXT_CAPACITY - 1] = 0;
    return AppendEscaped(used, wide);
}

// Stamps the used units of LogWide and adds them as one line in UTF-8.
static void WriteLogLine(Severity severity, unsigned long used)
{
    static char line[LOG_LINE_CAPACITY];
    LogWide[used] = 0;
    OsLocalTime now;
    memset(&now, 0, sizeof now);
    GetLocalDateTime(&now);
    // "YYYY-MM-DD HH:MM:SS.mmm": the plain stamp, and CMTrace's pieces of it.
    char stamp[32];
    FormatDateTime(stamp, now, 1);
    char* at = line;
    const int cmtrace = Format == LOG_FORMAT_CMTRACE;
    FormatText(at, 64, cmtrace ? "<![LOG[" : "%s [%u] ", stamp, LogProcessId);
    at += TextLength(at);
    const int bytes = ConvertToUtf8(LogWide, at, (int)(line + LOG_LINE_CAPACITY - 256 - at));
    at += bytes > 0 ? bytes - 1 : 0;
    if (cmtrace) {
        stamp[4] = '\0';
        stamp[10] = '\0';
        FormatText(at, 256,
                   "]LOG]!><time=\"%s%s\" date=\"%s-%s\" component=\"setup\" context=\"\" "
                   "type=\"%u\" thread=\"%u\" file=\"\">",
                   stamp + 11, BiasText, stamp + 5, stamp, (unsigned long)severity, LogProcessId);
        at += TextLength(at);
    }
    *at++ = '\r';
    *at++ = '\n';
    AddToBatch(line, (unsigned long)(at - line));
}

// Formats the layout into LogText and writes it as one line.
static void LogFormatted(Severity severity, const char* layout, va_list arguments)
{
    FormatTextList(LogText, sizeof LogText, layout, arguments);
    WriteLogLine(severity, AppendAnsiEscaped(0, LogText));
}

void LogLine(const char* layout, ...)
{
    if (LogFile == OS_NO_HANDLE)
        return;
    va_list arguments;
    va_start(arguments, layout);
    LogFormatted(SEVERITY_INFORMATION, layout, arguments);
    va_end(arguments);
}

void LogLineOf(Severity severity, const char* layout, ...)
{
    if (LogFile == OS_NO_HANDLE)
        return;
    va_list arguments;
    va_start(arguments, layout);
    LogFormatted(severity, layout, arguments);
    va_end(arguments);
}

void LogWideLine(const char* before, const OsWideChar* wide, const char* after)
{
    if (LogFile == OS_NO_HANDLE)
        return;
    unsigned long used = AppendAnsiEscaped(0, before);
    used = AppendEscaped(used, wide);
    WriteLogLine(SEVERITY_INFORMATION, AppendAnsiEscaped(used, after));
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
    WriteLogLine(SEVERITY_ERROR, AppendAnsiEscaped(0, LogText));
}

void CloseRunLog(void)
{
    // Each run's reason is its own.
    NoLogReason[0] = '\0';
    if (LogFile == OS_NO_HANDLE)
        return;
    FlushRunLog();
    CloseOsHandle(LogFile);
    LogFile = OS_NO_HANDLE;
}
