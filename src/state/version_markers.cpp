// The network client's installer skips a package whose ".ver" marker is
// left from an earlier installation; removing the markers of the packages we
// carry makes it install them afresh.
#include "state/version_markers.h"

#include <string.h>

#include "text/byte_text.h"
#include "log/run_log.h"
#include "text/text_format.h"
#include "platform/platform.h"

char CommonFilesDir[TEXT_CAPACITY];

static const char WINDOWS_VERSION_KEY[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
static const char COMMON_FILES_VALUE[] = "CommonFilesDir";
// Relative: the launcher's own directory is current by now.
static const char PACKAGE_PATTERN[] = ".\\install\\zip\\*.zip";
static const char MARKER_DIRECTORY_LAYOUT[] = "%s\\Novell\\ni";
static const char MARKER_EXTENSION[] = ".ver";

// Fills CommonFilesDir from the registry; leaves it empty and returns 0 when
// the value is missing, unreadable or too long for it.
static int ReadCommonFilesDir(void)
{
    OsKey key = OS_NO_KEY;
    const long opened = OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, WINDOWS_VERSION_KEY, OS_KEY_READ, &key);
    if (opened != OS_ERROR_SUCCESS) {
        LogLineWithError((unsigned long)opened,
                         "common files directory unknown, no markers removed: HKLM\\%s not opened",
                         WINDOWS_VERSION_KEY);
        return 0;
    }
    unsigned long type = 0;
    unsigned long size = sizeof CommonFilesDir;
    const long status =
        QueryRegistryValue(key, COMMON_FILES_VALUE, &type, (unsigned char*)CommonFilesDir, &size);
    CloseRegistryKey(key);
    // Any type is taken as text up to its first zero byte; a value with no
    // zero byte inside the buffer is too long to be taken at all.
    if (status != OS_ERROR_SUCCESS || FindByteWithin(CommonFilesDir, sizeof CommonFilesDir, '\0') == nullptr) {
        CommonFilesDir[0] = '\0';
        if (status == OS_ERROR_SUCCESS)
            LogLine("common files directory unknown, no markers removed: value %s has no "
                    "terminator in %u bytes", COMMON_FILES_VALUE, (unsigned long)sizeof CommonFilesDir);
        else
            LogLineWithError((unsigned long)status,
                             "common files directory unknown, no markers removed: value %s not read",
                             COMMON_FILES_VALUE);
        return 0;
    }
    LogLine("common files directory: %s", CommonFilesDir);
    return 1;
}

// Deletes the marker of one package entry. A marker path that would not fit
// is passed over: a cut path would name another file.
static void RemoveMarkerOf(const char* markerDirectory, const char* entryName)
{
    char markerName[TEXT_CAPACITY];
    char markerPath[TEXT_CAPACITY];
    FormatText(markerName, sizeof markerName, "%s", entryName);
    char* firstDot = FindByteInText(markerName, '.');
    if (firstDot == nullptr)
        return;
    // The entry name holds at most 259 characters, so ".ver" always fits.
    memcpy(firstDot, MARKER_EXTENSION, sizeof MARKER_EXTENSION);
    if (!FormatText(markerPath, sizeof markerPath, "%s\\%s", markerDirectory, markerName)) {
        LogLine("package %s: marker path too long, passed over", entryName);
        return;
    }
    if (DeleteFileAt(markerPath)) {
        LogLine("marker deleted: %s", markerPath);
        return;
    }
    // A marker that is not there is the usual case, not a failure.
    const unsigned long error = LastOsError();
    if (error == OS_ERROR_FILE_NOT_FOUND || error == OS_ERROR_PATH_NOT_FOUND)
        LogLine("marker absent: %s", markerPath);
    else
        LogLineWithError(error, "marker not deleted: %s", markerPath);
}

void RemoveVersionMarkers(void)
{
    memset(CommonFilesDir, 0, sizeof CommonFilesDir);
    if (!ReadCommonFilesDir())
        return;

    char markerDirectory[TEXT_CAPACITY];
    if (!FormatText(markerDirectory, sizeof markerDirectory, MARKER_DIRECTORY_LAYOUT, CommonFilesDir)) {
        LogLine("marker directory too long: no markers removed");
        return;
    }

    char entryName[OS_FIND_NAME_CAPACITY];
    OsHandle search = FindFirstEntry(PACKAGE_PATTERN, entryName);
    if (search == OS_INVALID_HANDLE) {
        LogLineWithError(LastOsError(), "packages: none found as %s", PACKAGE_PATTERN);
        return;
    }
    do {
        entryName[sizeof entryName - 1] = '\0';
        RemoveMarkerOf(markerDirectory, entryName);
    } while (FindNextEntry(search, entryName));
    // Left open, the search would hold install\zip open for the whole run.
    CloseFind(search);
}
