// Where the run log goes: its name as the profile gives it turned into a full
// UTF-16 path, the folders on the way walked and held, and the file opened.
#pragma once

#include "platform/platform.h"
#include "text/capacities.h"

// The outermost folder the open made for the log, as the code page spells it
// (room for two bytes to each UTF-16 unit of a path), and whether it stands
// on a share; an empty name when it made none.
struct LogFolderMade {
    char name[2 * TEXT_CAPACITY];
    int onShare;
};

// Opens the log named by configuredName, a text of the ANSI code page: it is
// converted to UTF-16, its environment variables expanded, / taken for \, and
// a relative name taken from the current folder. The file is opened to be
// appended to and shared, so that a reader or another run may have it open.
// It is created when missing, and so are its missing folders below an
// existing drive root or share, each with an access list of its own (SYSTEM,
// Administrators and the folder's owner; protected on a local disk,
// inheriting on a share). Every folder on the way is opened from the root
// down and held until the file is open. A junction or symbolic link anywhere
// on the way or as the file, a file with a second hard link, a device name
// (\\?\, \\.\), a name that does not convert or expand whole, an empty name, or a
// log that cannot be opened give OS_INVALID_HANDLE. The full path goes to
// path, empty where none was made.
OsHandle OpenLogPath(const char* configuredName, LogFolderMade* made,
                     OsWideChar path[WIDE_PATH_CAPACITY]);
