// The log's path: walked from its root down, each folder held and checked,
// so that no link can send the log elsewhere between the look and the open.
#include "log/log_path.h"

#include <string.h>

#include "text/byte_text.h"
#include "text/wide_text.h"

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
static int MakeFolder(const OsWideChar* path, int onShare, LogFolderMade* made)
{
    if (!CreateFolderWithAccessWide(path, onShare ? SHARE_FOLDER_ACCESS : LOCAL_FOLDER_ACCESS))
        return LastOsError() == OS_ERROR_ALREADY_EXISTS;
    if (made->name[0] == '\0') {
        ConvertToAnsi(0, path, made->name, sizeof made->name);
        made->name[sizeof made->name - 1] = '\0';
        made->onShare = onShare;
    }
    return 1;
}

// Opens every folder on path's way from its root down and keeps each handle
// in held, making the missing ones below a root; 0 when one cannot be opened
// or made, or is not a plain folder.
static int HoldFolders(OsWideChar* path, OsHandle* held, unsigned long* heldCount,
                       LogFolderMade* made)
{
    const unsigned long rootLength = WidePathRootLength(path);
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
            MakeFolder(path, onShare, made))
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

OsHandle OpenLogPath(const char* configuredName, LogFolderMade* made,
                     OsWideChar path[WIDE_PATH_CAPACITY])
{
    made->name[0] = '\0';
    made->onShare = 0;
    if (!LogPathOf(configuredName, path)) {
        path[0] = 0;
        return OS_INVALID_HANDLE;
    }
    // Every folder on the way stays open until the file is: none can be
    // swapped for a link between the look and the open.
    OsHandle held[WIDE_PATH_CAPACITY];
    unsigned long heldCount = 0;
    OsHandle file = OS_INVALID_HANDLE;
    if (HoldFolders(path, held, &heldCount, made))
        file = OpenForAppending(path);
    while (heldCount > 0)
        CloseOsHandle(held[--heldCount]);
    return file;
}
