// The network client must be installed; before 4.80 it only draws a warning.
#include "checks/novell_client.h"

#include "core/machine.h"
#include "core/run_log.h"
#include "core/text_format.h"
#include "platform/platform.h"
#include "profile/profile.h"

static const unsigned long LOWEST_GOOD_MAJOR = 4;
static const unsigned long LOWEST_GOOD_MINOR = 80;
// For the log only: four key names of up to 511 characters each.
static const unsigned long CLIENT_KEY_PATH_CAPACITY = 4 * TEXT_CAPACITY + 8;

// Reads a version number of at most 4 bytes, the first stored byte lowest, as
// a REG_DWORD lays it out; whatever the registry type. Shorter values leave
// the high bytes zero. Returns 0 when the value was not read.
static int ReadVersionNumber(OsKey versionKey, const char* valueName, unsigned long* number)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    unsigned long type = 0;
    unsigned long size = sizeof bytes;
    const long status = QueryRegistryValue(versionKey, valueName, &type, bytes, &size);
    if (status != OS_ERROR_SUCCESS) {
        LogLineWithError((unsigned long)status, "network client: value %s not read", valueName);
        return 0;
    }
    *number = (unsigned long)bytes[0] | ((unsigned long)bytes[1] << 8) |
              ((unsigned long)bytes[2] << 16) | ((unsigned long)bytes[3] << 24);
    LogLine("network client: value %s = %u (type %u, %u bytes)", valueName, *number, type, size);
    return 1;
}

// For a key missing from the 32-bit view that a 32-bit program reads on
// 64-bit Windows: whether it stands in the 64-bit view instead, where an
// installer of the other bitness would have put it. Tells only; decides
// nothing, so the machine is asked only here, when there is a log to tell.
static void LogOtherRegistryView(const char* keyPath)
{
    static const char HKLM_PREFIX[] = "HKLM\\";
    if (AskMachineKind().underWow64 != 1)
        return;
    OsKey key = OS_NO_KEY;
    const long status = OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, keyPath + sizeof HKLM_PREFIX - 1,
                                        OS_KEY_READ | OS_KEY_WOW64_64KEY, &key);
    if (status == OS_ERROR_SUCCESS) {
        CloseRegistryKey(key);
        LogLine("network client: key %s is missing from the 32-bit registry view; it exists in "
                "the 64-bit registry view, which a 32-bit program does not read",
                keyPath);
    } else {
        LogLine("network client: key %s is missing from the 32-bit registry view and from the "
                "64-bit registry view", keyPath);
    }
}

// Opens name under parent for reading. Reading is all the probe does, and
// users without write rights on HKLM\SOFTWARE may still read it. keyPath is
// the parent's path for the log; it becomes the opened key's.
static int OpenForReading(OsKey parent, const char* name, OsKey* key, char* keyPath,
                          unsigned long keyPathCapacity)
{
    const long status = OpenRegistryKey(parent, name, OS_KEY_READ, key);
    if (RunLogIsOpen()) {
        char parentPath[CLIENT_KEY_PATH_CAPACITY];
        FormatText(parentPath, sizeof parentPath, "%s", keyPath);
        FormatText(keyPath, keyPathCapacity, "%s\\%s", parentPath, name);
        if (status != OS_ERROR_SUCCESS)
            LogLineWithError((unsigned long)status, "network client: key %s not opened", keyPath);
        if (status == (long)OS_ERROR_FILE_NOT_FOUND)
            LogOtherRegistryView(keyPath);
    }
    return status == OS_ERROR_SUCCESS;
}

int CheckNovellClient(void)
{
    char softwareName[TEXT_CAPACITY];
    char vendorName[TEXT_CAPACITY];
    char clientName[TEXT_CAPACITY];
    char versionName[TEXT_CAPACITY];
    char majorName[TEXT_CAPACITY];
    char minorName[TEXT_CAPACITY];
    ReadProfileValue(KEY_SOFTWARE, softwareName, sizeof softwareName);
    ReadProfileValue(KEY_NOVELL, vendorName, sizeof vendorName);
    ReadProfileValue(KEY_NETWAREWORKSTATION, clientName, sizeof clientName);
    ReadProfileValue(KEY_NETWARE_CURRENT_VERSION, versionName, sizeof versionName);
    ReadProfileValue(KEY_NETWARE_MAJOR_VERSION, majorName, sizeof majorName);
    ReadProfileValue(KEY_NETWARE_MINOR_VERSION, minorName, sizeof minorName);

    char keyPath[CLIENT_KEY_PATH_CAPACITY] = "HKLM";
    OsKey softwareKey = OS_NO_KEY;
    OsKey vendorKey = OS_NO_KEY;
    OsKey clientKey = OS_NO_KEY;
    int clientOpen = 0;
    if (OpenForReading(OS_HKEY_LOCAL_MACHINE, softwareName, &softwareKey, keyPath, sizeof keyPath)) {
        if (OpenForReading(softwareKey, vendorName, &vendorKey, keyPath, sizeof keyPath)) {
            clientOpen = OpenForReading(vendorKey, clientName, &clientKey, keyPath, sizeof keyPath);
            CloseRegistryKey(vendorKey);
        }
        CloseRegistryKey(softwareKey);
    }
    if (!clientOpen)
        return CLIENT_NOT_FOUND;

    OsKey versionKey = OS_NO_KEY;
    if (!OpenForReading(clientKey, versionName, &versionKey, keyPath, sizeof keyPath)) {
        CloseRegistryKey(clientKey);
        return CLIENT_NOT_FOUND;
    }
    LogLine("network client: key %s opened", keyPath);

    unsigned long major = 0;
    unsigned long minor = 0;
    const int majorRead = ReadVersionNumber(versionKey, majorName, &major);
    const int minorRead = ReadVersionNumber(versionKey, minorName, &minor);
    int result = CLIENT_VERSION_LOW;
    if (majorRead && minorRead &&
        (major > LOWEST_GOOD_MAJOR || (major == LOWEST_GOOD_MAJOR && minor >= LOWEST_GOOD_MINOR)))
        result = CLIENT_OK;
    if (majorRead && minorRead)
        LogLine("network client: version %u.%u, %s", major, minor,
                result == CLIENT_OK ? "4.80 or later" : "older than 4.80");
    else
        LogLine("network client: version unreadable");

    CloseRegistryKey(versionKey);
    CloseRegistryKey(clientKey);
    return result;
}
