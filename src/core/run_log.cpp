// The run log's writer.
#include "core/run_log.h"

#include <stdarg.h>
#include <string.h>

#include "core/byte_text.h"
#include "core/capacities.h"
#include "core/path_text.h"
#include "core/text_format.h"
#include "core/windows_error.h"
#include "platform/platform.h"

static OsHandle LogFile = OS_INVALID_HANDLE;
static unsigned long LogProcessId = 0;
// The outermost folder made for the log, said once the log is open.
static char MadeFolder[TEXT_CAPACITY];

// A line holds a whole command line with room for what is said about it.
static const unsigned long LOG_TEXT_CAPACITY = COMMAND_CAPACITY + 1024;
// "YYYY-MM-DD HH:MM:SS.mmm [pid] ", each escaped byte as two, CR LF.
static const unsigned long LOG_LINE_CAPACITY = 64 + 2 * LOG_TEXT_CAPACITY + 2;
// Room to see whether an expanded name fits TEXT_CAPACITY: the count
// ExpandEnvironmentStringsA returns is not a byte count on every system.
static const unsigned long EXPANSION_CAPACITY = 2 * TEXT_CAPACITY;

// Folders made for the log: the launcher runs as SYSTEM, and a user who may
// create folders where the log goes (C:\, C:\ProgramData) must not be able
// to read or redirect what it writes there. On a share SYSTEM and
// Administrators are the server's own, so the account that runs setup.exe
// (the computer's account, for SYSTEM) is let in as well, or it could not
// write the log into the folder it has just made.
static const char LOG_FOLDER_ACCESS[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
static const char LOG_FOLDER_OWN_ACCESS[] = "(A;OICI;FA;;;%s)";

static int IsRelativePath(const char* path)
{
    if (path[0] == '\\' || path[0] == '/')
        return 0;                       // rooted, or a UNC path
    return !(path[0] != '\0' && path[1] == ':');   // no drive
}

static int IsReparsePoint(unsigned long attributes)
{
    return attributes != OS_INVALID_FILE_ATTRIBUTES &&
           (attributes & OS_FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Where the folders below path's root begin: a path rooted at the current
// drive (\\Logs\\...) has an empty root and a backslash first.
static char* FirstBelowRoot(char* path, unsigned long rootLength)
{
    return path + rootLength + (path[rootLength] == '\\' ? 1 : 0);
}

// Non-zero when a folder of path below its root, or the file itself, is a
// junction or a symbolic link: a privileged writer must not follow one that
// somebody planted on the way. Missing folders end the look.
static int PathCrossesReparsePoint(char* path, unsigned long rootLength)
{
    for (char* at = (char*)NextBackslash(FirstBelowRoot(path, rootLength)); at != nullptr;
         at = (char*)NextBackslash(at + 1)) {
        *at = '\0';
        const unsigned long attributes = GetFileAttributesOf(path);
        *at = '\\';
        if (attributes == OS_INVALID_FILE_ATTRIBUTES)
            return 0;
        if (IsReparsePoint(attributes))
            return 1;
    }
    return IsReparsePoint(GetFileAttributesOf(path));
}

// Makes the missing folders of path's folder, below its root. 0 when one
// could not be made, or a part of the way is a file.
static int MakeMissingFolders(char* path, unsigned long rootLength)
{
    char access[TEXT_CAPACITY];
    char ownSid[TEXT_CAPACITY];
    memset(ownSid, 0, sizeof ownSid);
    const int ownKnown = GetProcessUserSidText(ownSid, sizeof ownSid);
    ownSid[sizeof ownSid - 1] = '\0';
    FormatText(access, sizeof access, "%s", LOG_FOLDER_ACCESS);
    if (ownKnown && ownSid[0] != '\0') {
        const unsigned long length = TextLength(access);
        FormatText(access + length, sizeof access - length, LOG_FOLDER_OWN_ACCESS, ownSid);
    }
    for (char* at = (char*)NextBackslash(FirstBelowRoot(path, rootLength)); at != nullptr;
         at = (char*)NextBackslash(at + 1)) {
        *at = '\0';
        const unsigned long attributes = GetFileAttributesOf(path);
        int usable = attributes != OS_INVALID_FILE_ATTRIBUTES &&
                     (attributes & OS_FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (attributes == OS_INVALID_FILE_ATTRIBUTES) {
            usable = CreateFolderWithAccess(path, access);
            if (usable && MadeFolder[0] == '\0')
                FormatText(MadeFolder, sizeof MadeFolder, "%s", path);
        }
        *at = '\\';
        if (!usable)
            return 0;
    }
    return 1;
}

static OsHandle OpenForAppending(const char* path)
{
    // Append-only access: each line lands at the end even while other runs
    // write to the same file. A reparse point planted as the file itself is
    // opened as what it is, not followed.
    return OpenFileHandle(path, OS_FILE_APPEND_DATA,
                          OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE | OS_FILE_SHARE_DELETE,
                          OS_OPEN_ALWAYS, OS_FILE_FLAG_OPEN_REPARSE_POINT);
}

void OpenRunLog(const char* configuredName, const char* launcherDirectory)
{
    // A name longer than a text may be was cut by its read: another file.
    if (configuredName[0] == '\0' || TextLength(configuredName) > LONGEST_LOG_NAME)
        return;
    // Terminated before and after the call and measured here.
    char expanded[EXPANSION_CAPACITY];
    memset(expanded, 0, sizeof expanded);
    const unsigned long needed = ExpandEnvironment(configuredName, expanded, sizeof expanded);
    expanded[sizeof expanded - 1] = '\0';
    // A name that does not expand whole would be another file.
    if (needed == 0 || needed > sizeof expanded || TextLength(expanded) >= TEXT_CAPACITY)
        return;
    char path[TEXT_CAPACITY];
    const char* layout = IsRelativePath(expanded) ? "%s\\%s" : "%s";
    if (!FormatText(path, sizeof path, layout,
                    IsRelativePath(expanded) ? launcherDirectory : expanded, expanded))
        return;
    const unsigned long rootLength = PathRootLength(path);
    if (PathCrossesReparsePoint(path, rootLength))
        return;
    MadeFolder[0] = '\0';
    OsHandle file = OpenForAppending(path);
    if (file == OS_INVALID_HANDLE && LastOsError() == OS_ERROR_PATH_NOT_FOUND && rootLength > 0 &&
        MakeMissingFolders(path, rootLength))
        file = OpenForAppending(path);
    if (file == OS_INVALID_HANDLE)
        return;
    unsigned long attributes = 0;
    if (!GetHandleAttributes(file, &attributes) || IsReparsePoint(attributes)) {
        CloseOsHandle(file);
        return;
    }
    LogFile = file;
    LogProcessId = GetOwnProcessId();
}

const char* RunLogMadeFolder(void)
{
    return MadeFolder;
}

int RunLogIsOpen(void)
{
    return LogFile != OS_INVALID_HANDLE;
}

static char LogText[LOG_TEXT_CAPACITY];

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
    unsigned long written = 0;
    WriteFileBytes(LogFile, line, (unsigned long)(at - line), &written);
}

void LogLine(const char* layout, ...)
{
    if (LogFile == OS_INVALID_HANDLE)
        return;
    va_list arguments;
    va_start(arguments, layout);
    FormatTextList(LogText, sizeof LogText, layout, arguments);
    va_end(arguments);
    WriteLogText();
}

void LogLineWithError(unsigned long windowsError, const char* layout, ...)
{
    if (LogFile == OS_INVALID_HANDLE)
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
    if (LogFile == OS_INVALID_HANDLE)
        return;
    CloseOsHandle(LogFile);
    LogFile = OS_INVALID_HANDLE;
}
