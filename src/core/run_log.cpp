// The run log's writer.
#include "core/run_log.h"

#include <stdarg.h>
#include <string.h>

#include "core/byte_text.h"
#include "core/capacities.h"
#include "core/text_format.h"
#include "core/wide_text.h"
#include "core/windows_error.h"
#include "platform/platform.h"

// OS_NO_HANDLE while no log is open: a file that opened is never 0, and a
// zero start keeps the variable out of the file's initialised data.
static OsHandle LogFile = OS_NO_HANDLE;
static unsigned long LogProcessId = 0;
// The outermost folder made for the log, as the code page spells it (room
// for two bytes to each UTF-16 unit of a path), and whether it stands on a
// share; said once the log is open.
static char MadeFolder[2 * TEXT_CAPACITY];
static int MadeOnShare;

// A line holds a whole command line with room for what is said about it.
static const unsigned long LOG_TEXT_CAPACITY = COMMAND_CAPACITY + 1024;
// "YYYY-MM-DD HH:MM:SS.mmm [pid] ", each escaped byte as two, CR LF.
static const unsigned long LOG_LINE_CAPACITY = 64 + 2 * LOG_TEXT_CAPACITY + 2;
// Room to see whether an expanded name fits WIDE_PATH_CAPACITY.
static const unsigned long WIDE_EXPANSION_CAPACITY = 2 * TEXT_CAPACITY;

static const OsWideChar LOG_PATH_BACKSLASH = u'\\';

// Folders made for the log: the launcher runs as SYSTEM, and a user who may
// create folders where the log goes (C:\, C:\ProgramData) must not be able
// to read or redirect what it writes there. Owner Rights (S-1-3-4) stands
// for whoever made the folder, not for the token's user: on a share the
// machine arrives as its computer account, which owns what it makes there.
// On a local disk nothing is inherited; on a share the entries the share's
// folder passes on (a help desk's read group) stay.
static const char LOCAL_FOLDER_ACCESS[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-3-4)";
static const char SHARE_FOLDER_ACCESS[] = "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-3-4)";

static int IsRelativePath(const OsWideChar* path)
{
    if (path[0] == LOG_PATH_BACKSLASH)
        return 0;                       // rooted, or a UNC path
    return !(path[0] != 0 && path[1] == u':');   // no drive
}

// \\?\ and \\.\ (and the NT spelling \??\) pass names to the system
// unchecked and unchanged: no walk could say what they reach.
static int IsDevicePath(const OsWideChar* path)
{
    return path[0] == LOG_PATH_BACKSLASH && (path[1] == LOG_PATH_BACKSLASH || path[1] == u'?') &&
           (path[2] == u'?' || path[2] == u'.') && path[3] == LOG_PATH_BACKSLASH;
}

// The length of path's root with its backslash: 3 for "C:\...", the length
// of "\\server\share\" for a share; 0 for a path rooted at the current drive
// or relative to a drive's current folder.
static unsigned long RootLength(const OsWideChar* path)
{
    if (path[0] != 0 && path[1] == u':' && path[2] == LOG_PATH_BACKSLASH)
        return 3;
    if (path[0] != LOG_PATH_BACKSLASH || path[1] != LOG_PATH_BACKSLASH)
        return 0;
    unsigned long at = 2;
    for (int part = 0; part < 2; ++part) {
        const unsigned long first = at;
        while (path[at] != 0 && path[at] != LOG_PATH_BACKSLASH)
            ++at;
        if (at == first || path[at] == 0)
            return 0;
        ++at;
    }
    return at;
}

static int IsPlainFolder(unsigned long attributes)
{
    return attributes != OS_INVALID_FILE_ATTRIBUTES &&
           (attributes & (OS_FILE_ATTRIBUTE_DIRECTORY | OS_FILE_ATTRIBUTE_REPARSE_POINT)) ==
               OS_FILE_ATTRIBUTE_DIRECTORY;
}

// A folder held open this way cannot be renamed, moved or swapped for a
// link until the log is open; the flags open the entry itself, never what a
// link points at.
static OsHandle OpenFolder(const OsWideChar* path)
{
    return OpenFileHandleWide(path, OS_FILE_LIST_DIRECTORY | OS_FILE_TRAVERSE,
                              OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE, OS_OPEN_EXISTING,
                              OS_FILE_FLAG_BACKUP_SEMANTICS | OS_FILE_FLAG_OPEN_REPARSE_POINT);
}

// A folder and no junction or link: by its handle, as Windows tells it, and
// below the root by its path too, where Wine alone tells it (Wine calls
// every drive's root a link by path).
static int IsHeldFolderPlain(OsHandle folder, const OsWideChar* path, int isRoot)
{
    unsigned long attributes = 0;
    unsigned long links = 0;
    return GetHandleFileInfo(folder, &attributes, &links) && IsPlainFolder(attributes) &&
           (isRoot || IsPlainFolder(GetFileAttributesOfWide(path)));
}

// Makes the missing folder path on the way to the log. One that another run
// made meanwhile is as good.
static int MakeFolder(const OsWideChar* path, int onShare)
{
    if (!CreateFolderWithAccessWide(path, onShare ? SHARE_FOLDER_ACCESS : LOCAL_FOLDER_ACCESS))
        return LastOsError() == OS_ERROR_ALREADY_EXISTS;
    if (MadeFolder[0] == '\0') {
        ConvertToAnsi(0, path, MadeFolder, sizeof MadeFolder);
        MadeFolder[sizeof MadeFolder - 1] = '\0';
        MadeOnShare = onShare;
    }
    return 1;
}

// Opens every folder on path's way from its root down and keeps each handle
// in held, making the missing ones below a root; 0 when one cannot be opened
// or made, or is not a plain folder.
static int HoldFolders(OsWideChar* path, OsHandle* held, unsigned long* heldCount)
{
    const unsigned long rootLength = RootLength(path);
    int onShare = 0;
    unsigned long at = 1;
    if (rootLength > 0) {
        const OsWideChar afterRoot = path[rootLength];
        path[rootLength] = 0;
        const OsHandle root = OpenFolder(path);
        int plain = root != OS_INVALID_HANDLE;
        if (plain) {
            held[(*heldCount)++] = root;
            plain = IsHeldFolderPlain(root, path, 1);
            onShare = rootLength > 3 || GetDriveTypeOf(path) == OS_DRIVE_REMOTE;
        }
        path[rootLength] = afterRoot;
        if (!plain)
            return 0;
        at = rootLength;
    }
    for (; path[at] != 0; ++at) {
        // A run of backslashes names one folder.
        if (path[at] != LOG_PATH_BACKSLASH || path[at - 1] == LOG_PATH_BACKSLASH)
            continue;
        path[at] = 0;
        OsHandle folder = OpenFolder(path);
        const unsigned long error = LastOsError();
        if (folder == OS_INVALID_HANDLE && rootLength > 0 &&
            (error == OS_ERROR_FILE_NOT_FOUND || error == OS_ERROR_PATH_NOT_FOUND) &&
            MakeFolder(path, onShare))
            folder = OpenFolder(path);
        int plain = folder != OS_INVALID_HANDLE;
        if (plain) {
            held[(*heldCount)++] = folder;
            plain = IsHeldFolderPlain(folder, path, 0);
        }
        path[at] = LOG_PATH_BACKSLASH;
        if (!plain)
            return 0;
    }
    return 1;
}

// Append-only access: each line lands at the end even while other runs write
// to the same file. A link planted as the file itself is opened as what it
// is, not followed, and a file with a second name (a hard link) may be
// another one's: neither is written.
static OsHandle OpenForAppending(const OsWideChar* path)
{
    OsHandle file = OpenFileHandleWide(path, OS_FILE_APPEND_DATA,
                                       OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE | OS_FILE_SHARE_DELETE,
                                       OS_OPEN_ALWAYS, OS_FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == OS_INVALID_HANDLE)
        return file;
    unsigned long attributes = 0;
    unsigned long links = 0;
    if (!GetHandleFileInfo(file, &attributes, &links) ||
        (attributes & (OS_FILE_ATTRIBUTE_DIRECTORY | OS_FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        links > 1) {
        CloseOsHandle(file);
        return OS_INVALID_HANDLE;
    }
    return file;
}

// The log's full path from its name as the profile gives it, in UTF-16; 0
// when it does not convert, expand or fit whole, or is a device path.
static int LogPathOf(const char* configuredName, OsWideChar path[WIDE_PATH_CAPACITY])
{
    // A name longer than a text may be was cut by its read: another file.
    if (configuredName[0] == '\0' || TextLength(configuredName) > LONGEST_LOG_NAME)
        return 0;
    // A byte that is no character of the code page would name another file.
    OsWideChar name[WIDE_PATH_CAPACITY];
    memset(name, 0, sizeof name);
    if (ConvertFromAnsi(OS_MB_ERR_INVALID_CHARS, configuredName, name, WIDE_PATH_CAPACITY) == 0)
        return 0;
    name[WIDE_PATH_CAPACITY - 1] = 0;
    // Terminated before and after the call and measured here.
    OsWideChar expanded[WIDE_EXPANSION_CAPACITY];
    memset(expanded, 0, sizeof expanded);
    const unsigned long needed = ExpandEnvironmentWide(name, expanded, WIDE_EXPANSION_CAPACITY);
    expanded[WIDE_EXPANSION_CAPACITY - 1] = 0;
    unsigned long length = WideLength(expanded);
    // A name that does not expand whole would be another file.
    if (needed == 0 || needed > WIDE_EXPANSION_CAPACITY || length >= WIDE_PATH_CAPACITY)
        return 0;
    // The system takes / for \: so does the walk, or C:/link/... would pass it.
    for (unsigned long at = 0; at < length; ++at)
        if (expanded[at] == u'/')
            expanded[at] = LOG_PATH_BACKSLASH;
    memset(path, 0, WIDE_PATH_CAPACITY * sizeof path[0]);
    unsigned long used = 0;
    if (IsRelativePath(expanded)) {
        // Relative names are the current folder's, which is the launcher's.
        const unsigned long folder = GetCurrentDirWide(WIDE_PATH_CAPACITY, path);
        path[WIDE_PATH_CAPACITY - 1] = 0;
        used = WideLength(path);
        if (folder == 0 || folder >= WIDE_PATH_CAPACITY || used == 0)
            return 0;
        if (path[used - 1] != LOG_PATH_BACKSLASH)
            path[used++] = LOG_PATH_BACKSLASH;
    }
    if (used + length >= WIDE_PATH_CAPACITY)
        return 0;
    memcpy(path + used, expanded, (length + 1) * sizeof expanded[0]);
    return !IsDevicePath(path);
}

void OpenRunLog(const char* configuredName)
{
    MadeFolder[0] = '\0';
    OsWideChar path[WIDE_PATH_CAPACITY];
    if (!LogPathOf(configuredName, path))
        return;
    // Every folder on the way stays open until the file is: none can be
    // swapped for a link between the look and the open.
    OsHandle held[WIDE_PATH_CAPACITY];
    unsigned long heldCount = 0;
    OsHandle file = OS_INVALID_HANDLE;
    if (HoldFolders(path, held, &heldCount))
        file = OpenForAppending(path);
    while (heldCount > 0)
        CloseOsHandle(held[--heldCount]);
    if (file == OS_INVALID_HANDLE)
        return;
    LogFile = file;
    LogProcessId = GetOwnProcessId();
}

void LogMadeFolder(void)
{
    if (MadeFolder[0] == '\0')
        return;
    if (MadeOnShare)
        LogLine("log folder made on a share: %s, with the folders below it, for SYSTEM, "
                "Administrators and its owner (the account that made it), and whom the share's "
                "folder lets in by inheritance", MadeFolder);
    else
        LogLine("log folder made: %s, with the folders below it, for SYSTEM, Administrators and "
                "its owner (the account that made it) only", MadeFolder);
}

int RunLogIsOpen(void)
{
    return LogFile != OS_NO_HANDLE;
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
    CloseOsHandle(LogFile);
    LogFile = OS_NO_HANDLE;
}
