// Where the run log goes: its name as the profile gives it, or the default,
// turned into a full UTF-16 path, the folders on the way walked and held, a
// full log moved aside, and the file opened.
#pragma once

#include "platform/platform.h"
#include "text/capacities.h"

// The bytes a log of this version begins with: the UTF-8 mark.
#define LOG_UTF8_MARK "\xEF\xBB\xBF"

// Why a log path is not used.
enum LogRefusal {
    LOG_USED = 0,
    LOG_NAME_UNUSABLE,    // it does not convert, expand or fit whole
    LOG_DEVICE_NAME,      // \\?\ or \\.\: passed on unchecked by the system
    LOG_LINK_ON_PATH,     // a folder on the way is a link, or no folder
    LOG_FILE_NOT_PLAIN,   // the file is a link, a folder, or has a second name
    LOG_NOT_OPENED        // a folder or the file cannot be opened or made
};

// Why the file found there was to be moved aside before the run's lines.
enum LogSetAside {
    LOG_KEPT = 0,
    LOG_SET_ASIDE_FULL,       // at or above the size cap
    LOG_SET_ASIDE_NOT_UTF8    // no UTF-8 mark: an earlier version's ANSI log
};

// What opening the log found and did.
struct LogOpening {
    int inheritAccess;             // set by the caller: folders made take their parent's list
    OsHandle file;                 // OS_INVALID_HANDLE when refused
    int refusal;                   // LogRefusal
    unsigned long error;           // the Windows error of LOG_NOT_OPENED
    int created;                   // this open made the file: its UTF-8 mark is ours to write
    int readable;                  // its first bytes can be read (not a drop box's)
    int setAside;                  // LogSetAside
    unsigned long setAsideError;   // 0: moved to asidePath; else it stays and is appended to
    unsigned long long foundSize;  // the size of the file found
    OsWideChar madeFolder[WIDE_PATH_CAPACITY];   // the outermost folder made, or empty
    int madeOnShare;
    OsWideChar path[WIDE_PATH_CAPACITY];
    OsWideChar asidePath[WIDE_PATH_CAPACITY];
};

// The log's full path from its name as the profile gives it, a text of the
// ANSI code page: converted to UTF-16, its environment variables expanded, /
// taken for \, a relative name taken from the current folder. LOG_USED, or
// LOG_NAME_UNUSABLE (empty, too long, a byte that is no character, a
// variable that does not expand whole) or LOG_DEVICE_NAME.
int LogPathFromName(const char* configuredName, OsWideChar path[WIDE_PATH_CAPACITY]);

// The default log: "Logs\Software\nissetup.log" in the system's Windows
// folder for an elevated run, "nissetup.log" in the account's temporary
// folder for any other. LOG_USED, or LOG_NOT_OPENED with an empty path and
// the Windows error in *error where the folder is unknown or too long.
int DefaultLogPath(int elevated, OsWideChar path[WIDE_PATH_CAPACITY], unsigned long* error);

// Opens the log at opening->path to be appended to and shared, so that a
// reader or another run may have it open. It is created when missing, and so
// are its missing folders below an existing drive root or share: with an
// access list of their own (SYSTEM, Administrators and the folder's owner;
// protected on a local disk, inheriting on a share), or, with
// opening->inheritAccess, the one their parent passes on. Every folder on the way is
// opened from the root down and held until the file is open. A file found at
// or above maxBytes (0: no cap), or one without the UTF-8 mark, is first
// renamed to its .lo_ name, replacing an older one, through a handle that
// lets others only read, so that no writer holds it while it moves.
void OpenLogAt(LogOpening* opening, unsigned long long maxBytes);
