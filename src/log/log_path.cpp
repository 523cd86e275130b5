// The log's path: walked from its root down, each folder held and checked,
// so that no link can send the log elsewhere between the look and the open.
#include "log/log_path.h"

#include <string.h>

#include "text/byte_text.h"
#include "text/wide_text.h"

// Room to see whether an expanded name fits WIDE_PATH_CAPACITY.
static const unsigned long WIDE_EXPANSION_CAPACITY = 2 * TEXT_CAPACITY;

static const OsWideChar LOG_PATH_BACKSLASH = u'\\';

// A drive root's type is asked when a folder is to be made below it.
static const int DRIVE_TYPE_NOT_ASKED = -1;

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
static int MakeFolder(const OsWideChar* path, int* onShare, LogOpening* opening)
{
    if (*onShare == DRIVE_TYPE_NOT_ASKED) {
        // The drive's root: the path up to its first backslash after "C:".
        OsWideChar root[4] = {path[0], path[1], LOG_PATH_BACKSLASH, 0};
        *onShare = GetDriveTypeOf(root) == OS_DRIVE_REMOTE;
    }
    const char* access = opening->inheritAccess ? nullptr
                         : *onShare    ? SHARE_FOLDER_ACCESS
                                       : LOCAL_FOLDER_ACCESS;
    if (!CreateFolderWithAccessWide(path, access))
        return LastOsError() == OS_ERROR_ALREADY_EXISTS;
    if (opening->madeFolder[0] == 0) {
        memcpy(opening->madeFolder, path, (WideLength(path) + 1) * sizeof path[0]);
        opening->madeOnShare = *onShare;
    }
    return 1;
}

// Opens one folder of the way and keeps its handle in held; LOG_USED, or
// why not. A missing folder below the root is made first.
static int HoldFolder(const OsWideChar* path, int isRoot, int mayMake, int* onShare,
                      OsHandle* held, unsigned long* heldCount, LogOpening* opening)
{
    OsHandle folder = OpenFolder(path);
    unsigned long error = LastOsError();
    if (folder == OS_INVALID_HANDLE && mayMake &&
        (error == OS_ERROR_FILE_NOT_FOUND || error == OS_ERROR_PATH_NOT_FOUND)) {
        if (MakeFolder(path, onShare, opening))
            folder = OpenFolder(path);
        error = LastOsError();
    }
    if (folder == OS_INVALID_HANDLE) {
        opening->error = error;
        return LOG_NOT_OPENED;
    }
    held[(*heldCount)++] = folder;
    return IsHeldFolderPlain(folder, path, isRoot) ? LOG_USED : LOG_LINK_ON_PATH;
}

// Opens every folder on path's way from its root down and keeps each handle
// in held, making the missing ones below a root; LOG_USED, or why not. A
// relative path without a root has nothing to make folders below.
static int HoldFolders(OsWideChar* path, OsHandle* held, unsigned long* heldCount,
                       LogOpening* opening)
{
    const unsigned long rootLength = WidePathRootLength(path);
    int onShare = 0;
    unsigned long at = 1;
    if (rootLength > 0) {
        const OsWideChar afterRoot = path[rootLength];
        path[rootLength] = 0;
        const int refusal = HoldFolder(path, 1, 0, &onShare, held, heldCount, opening);
        // Asked only where a folder is to be made: the drive type costs a
        // round trip to the mount manager.
        onShare = rootLength > 3 ? 1 : DRIVE_TYPE_NOT_ASKED;
        path[rootLength] = afterRoot;
        if (refusal != LOG_USED)
            return refusal;
        at = rootLength;
    }
    for (; path[at] != 0; ++at) {
        // A run of backslashes names one folder.
        if (path[at] != LOG_PATH_BACKSLASH || path[at - 1] == LOG_PATH_BACKSLASH)
            continue;
        path[at] = 0;
        // Without a root a folder that is missing is not made: it stops the walk.
        const int refusal =
            HoldFolder(path, 0, rootLength > 0, &onShare, held, heldCount, opening);
        path[at] = LOG_PATH_BACKSLASH;
        if (refusal != LOG_USED)
            return refusal;
    }
    return LOG_USED;
}

// Append-only access: each line lands at the end even while other runs write
// to the same file ("write operations will not overwrite existing data if
// this flag is specified without FILE_WRITE_DATA", MSDN, File Access Rights
// Constants); reading its first bytes moves no line. A share that lets the
// machine append but not read (a drop box) still takes the log, unread and
// so never moved aside. A link planted as the file itself is opened as what
// it is, not followed, and a file with a second name (a hard link) may be
// another one's: neither is written.
static OsHandle OpenForAppending(LogOpening* opening)
{
    OsHandle file = OS_INVALID_HANDLE;
    unsigned long error = 0;
    for (unsigned long access = OS_FILE_APPEND_DATA | OS_FILE_READ_DATA;; access = OS_FILE_APPEND_DATA) {
        file = OpenFileHandleWide(opening->path, access,
                                  OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE | OS_FILE_SHARE_DELETE,
                                  OS_OPEN_ALWAYS, OS_FILE_FLAG_OPEN_REPARSE_POINT);
        error = LastOsError();
        opening->readable = access != OS_FILE_APPEND_DATA;
        if (file != OS_INVALID_HANDLE || error != OS_ERROR_ACCESS_DENIED || !opening->readable)
            break;
    }
    if (file == OS_INVALID_HANDLE) {
        opening->refusal = LOG_NOT_OPENED;
        opening->error = error;
        return file;
    }
    opening->created = error != OS_ERROR_ALREADY_EXISTS;
    unsigned long attributes = 0;
    unsigned long links = 0;
    if (!GetHandleFileInfo(file, &attributes, &links) ||
        (attributes & (OS_FILE_ATTRIBUTE_DIRECTORY | OS_FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        links > 1) {
        CloseOsHandle(file);
        opening->refusal = LOG_FILE_NOT_PLAIN;
        return OS_INVALID_HANDLE;
    }
    return file;
}

// Why the file found at the log's path is to be moved aside: its size and
// its first bytes.
static int WhyToSetAside(OsHandle file, LogOpening* opening, unsigned long long maxBytes)
{
    char start[4] = {0, 0, 0, 0};
    unsigned long read = 0;
    unsigned long long size = 0;
    if (opening->created || !opening->readable || !GetHandleFileSize(file, &size) || size == 0 ||
        !ReadFileBytes(file, start, 3, &read))
        return LOG_KEPT;
    opening->foundSize = size;
    if (maxBytes != 0 && size >= maxBytes)
        return LOG_SET_ASIDE_FULL;
    return read < 3 || memcmp(start, LOG_UTF8_MARK, 3) != 0 ? LOG_SET_ASIDE_NOT_UTF8 : LOG_KEPT;
}

// The name a full log moves to: its .log ending as .lo_, else .lo_ added.
static int AsidePathOf(const OsWideChar* path, OsWideChar aside[WIDE_PATH_CAPACITY])
{
    const unsigned long length = WideLength(path);
    if (length + 5 > WIDE_PATH_CAPACITY)
        return 0;
    memcpy(aside, path, (length + 1) * sizeof path[0]);
    const int endsInLog = length > 4 && aside[length - 4] == u'.' &&
                          (aside[length - 3] | 0x20) == u'l' && (aside[length - 2] | 0x20) == u'o' &&
                          (aside[length - 1] | 0x20) == u'g';
    if (endsInLog) {
        aside[length - 1] = u'_';
        return 1;
    }
    static const OsWideChar ASIDE_ENDING[] = u".lo_";
    memcpy(aside + length, ASIDE_ENDING, sizeof ASIDE_ENDING);
    return 1;
}

// Moves the file at the log's path aside. The handle lets others read only:
// where another run (or another computer) holds it for writing the open is
// refused, and the file stays.
static void SetAside(LogOpening* opening)
{
    opening->setAsideError = OS_ERROR_FILENAME_EXCED_RANGE;
    if (!AsidePathOf(opening->path, opening->asidePath))
        return;
    const OsHandle file = OpenFileHandleWide(opening->path, OS_DELETE, OS_FILE_SHARE_READ,
                                             OS_OPEN_EXISTING, OS_FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == OS_INVALID_HANDLE) {
        opening->setAsideError = LastOsError();
        return;
    }
    opening->setAsideError = RenameFileByHandle(file, opening->asidePath) ? 0 : LastOsError();
    CloseOsHandle(file);
}

int DefaultLogPath(int elevated, OsWideChar path[WIDE_PATH_CAPACITY], unsigned long* error)
{
    static const OsWideChar SYSTEM_LOG[] = u"\\Logs\\Software\\nissetup.log";
    static const OsWideChar ACCOUNT_LOG[] = u"nissetup.log";
    memset(path, 0, WIDE_PATH_CAPACITY * sizeof path[0]);
    const unsigned long folder = elevated ? GetWindowsFolderWide(path, WIDE_PATH_CAPACITY)
                                          : GetTempFolderWide(path, WIDE_PATH_CAPACITY);
    path[WIDE_PATH_CAPACITY - 1] = 0;
    const OsWideChar* name = elevated ? SYSTEM_LOG : ACCOUNT_LOG;
    const unsigned long used = WideLength(path);
    const unsigned long length = WideLength(name);
    if (folder == 0 || folder >= WIDE_PATH_CAPACITY || used == 0 ||
        used + length >= WIDE_PATH_CAPACITY) {
        *error = folder == 0 ? LastOsError() : OS_ERROR_FILENAME_EXCED_RANGE;
        path[0] = 0;
        return LOG_NOT_OPENED;
    }
    memcpy(path + used, name, (length + 1) * sizeof name[0]);
    return LOG_USED;
}

// The log's full path from its name as the profile gives it, in UTF-16.
int LogPathFromName(const char* configuredName, OsWideChar path[WIDE_PATH_CAPACITY])
{
    memset(path, 0, WIDE_PATH_CAPACITY * sizeof path[0]);
    // A name longer than a text may be was cut by its read: another file.
    if (configuredName[0] == '\0' || TextLength(configuredName) > LONGEST_LOG_NAME)
        return LOG_NAME_UNUSABLE;
    // A byte that is no character of the code page would name another file.
    OsWideChar name[WIDE_PATH_CAPACITY];
    memset(name, 0, sizeof name);
    if (ConvertFromAnsi(OS_MB_ERR_INVALID_CHARS, configuredName, name, WIDE_PATH_CAPACITY) == 0)
        return LOG_NAME_UNUSABLE;
    name[WIDE_PATH_CAPACITY - 1] = 0;
    // Terminated before and after the call and measured here.
    OsWideChar expanded[WIDE_EXPANSION_CAPACITY];
    memset(expanded, 0, sizeof expanded);
    const unsigned long needed = ExpandEnvironmentWide(name, expanded, WIDE_EXPANSION_CAPACITY);
    expanded[WIDE_EXPANSION_CAPACITY - 1] = 0;
    unsigned long length = WideLength(expanded);
    // A name that does not expand whole would be another file.
    if (needed == 0 || needed > WIDE_EXPANSION_CAPACITY || length >= WIDE_PATH_CAPACITY)
        return LOG_NAME_UNUSABLE;
    // The system takes / for \: so does the walk, or C:/link/... would pass it.
    for (unsigned long at = 0; at < length; ++at)
        if (expanded[at] == u'/')
            expanded[at] = LOG_PATH_BACKSLASH;
    unsigned long used = 0;
    if (IsRelativePath(expanded)) {
        // Relative names are the current folder's, which is the launcher's.
        const unsigned long folder = GetCurrentDirWide(WIDE_PATH_CAPACITY, path);
        path[WIDE_PATH_CAPACITY - 1] = 0;
        used = WideLength(path);
        if (folder == 0 || folder >= WIDE_PATH_CAPACITY || used == 0)
            return LOG_NAME_UNUSABLE;
        if (path[used - 1] != LOG_PATH_BACKSLASH)
            path[used++] = LOG_PATH_BACKSLASH;
    }
    if (used + length >= WIDE_PATH_CAPACITY)
        return LOG_NAME_UNUSABLE;
    memcpy(path + used, expanded, (length + 1) * sizeof expanded[0]);
    return IsDevicePath(path) ? LOG_DEVICE_NAME : LOG_USED;
}

void OpenLogAt(LogOpening* opening, unsigned long long maxBytes)
{
    opening->file = OS_INVALID_HANDLE;
    // Every folder on the way stays open until the file is: none can be
    // swapped for a link between the look and the open.
    OsHandle held[WIDE_PATH_CAPACITY];
    unsigned long heldCount = 0;
    opening->refusal = HoldFolders(opening->path, held, &heldCount, opening);
    if (opening->refusal == LOG_USED)
        opening->file = OpenForAppending(opening);
    if (opening->file != OS_INVALID_HANDLE) {
        opening->setAside = WhyToSetAside(opening->file, opening, maxBytes);
        if (opening->setAside != LOG_KEPT) {
            // Its own handle is a writer's too: closed before the move, and
            // the file at the path opened again, the new one or, where it
            // did not move, the same.
            CloseOsHandle(opening->file);
            SetAside(opening);
            opening->file = OpenForAppending(opening);
        }
    }
    while (heldCount > 0)
        CloseOsHandle(held[--heldCount]);
}
