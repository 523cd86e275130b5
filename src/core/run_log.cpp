// The run log's writer.
#include "core/run_log.h"

#include <stdarg.h>
#include <string.h>

#include "core/capacities.h"
#include "core/text_format.h"
#include "platform/platform.h"

static OsHandle LogFile = OS_INVALID_HANDLE;
static unsigned long LogProcessId = 0;

// A line holds a whole command line with room for what is said about it.
static const unsigned long LOG_TEXT_CAPACITY = COMMAND_CAPACITY + 1024;
// "YYYY-MM-DD HH:MM:SS.mmm [pid] ", each escaped byte as two, CR LF.
static const unsigned long LOG_LINE_CAPACITY = 64 + 2 * LOG_TEXT_CAPACITY + 2;

static int IsRelativePath(const char* path)
{
    if (path[0] == '\\' || path[0] == '/')
        return 0;                       // rooted, or a UNC path
    return !(path[0] != '\0' && path[1] == ':');   // no drive
}

void OpenRunLog(const char* configuredName, const char* launcherDirectory)
{
    if (configuredName[0] == '\0')
        return;
    char expanded[TEXT_CAPACITY];
    const unsigned long needed = ExpandEnvironment(configuredName, expanded, sizeof expanded);
    // A name that does not expand whole would be another file.
    if (needed == 0 || needed > sizeof expanded)
        return;
    char path[TEXT_CAPACITY];
    const char* name = expanded;
    if (IsRelativePath(expanded)) {
        if (!FormatText(path, sizeof path, "%s\\%s", launcherDirectory, expanded))
            return;
        name = path;
    }
    // Append-only access: each line lands at the end even while other runs
    // write to the same file.
    LogFile = OpenFileHandle(name, OS_FILE_APPEND_DATA,
                             OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE | OS_FILE_SHARE_DELETE,
                             OS_OPEN_ALWAYS);
    if (LogFile != OS_INVALID_HANDLE)
        LogProcessId = GetOwnProcessId();
}

int RunLogIsOpen(void)
{
    return LogFile != OS_INVALID_HANDLE;
}

// Writes value in decimal with exactly width digits.
static char* PutDigits(char* at, unsigned long value, int width)
{
    for (int place = width - 1; place >= 0; --place) {
        at[place] = (char)('0' + value % 10u);
        value /= 10u;
    }
    return at + width;
}

void LogLine(const char* layout, ...)
{
    if (LogFile == OS_INVALID_HANDLE)
        return;
    static char text[LOG_TEXT_CAPACITY];
    static char line[LOG_LINE_CAPACITY];
    va_list arguments;
    va_start(arguments, layout);
    FormatTextList(text, sizeof text, layout, arguments);
    va_end(arguments);

    OsLocalTime now;
    memset(&now, 0, sizeof now);
    GetLocalDateTime(&now);
    char* at = line;
    at = PutDigits(at, now.year, 4);
    *at++ = '-';
    at = PutDigits(at, now.month, 2);
    *at++ = '-';
    at = PutDigits(at, now.day, 2);
    *at++ = ' ';
    at = PutDigits(at, now.hour, 2);
    *at++ = ':';
    at = PutDigits(at, now.minute, 2);
    *at++ = ':';
    at = PutDigits(at, now.second, 2);
    *at++ = '.';
    at = PutDigits(at, now.milliseconds, 3);
    FormatText(at, 32, " [%u] ", LogProcessId);
    at += strlen(at);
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
    unsigned long written = 0;
    WriteFileBytes(LogFile, line, (unsigned long)(at - line), &written);
}

void CloseRunLog(void)
{
    if (LogFile == OS_INVALID_HANDLE)
        return;
    CloseOsHandle(LogFile);
    LogFile = OS_INVALID_HANDLE;
}
