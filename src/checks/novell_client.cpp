// The network client must be installed; before 4.80 it only draws a warning.
#include "checks/novell_client.h"

#include "core/machine.h"
#include "log/run_log.h"
#include "text/text_format.h"
#include "platform/platform.h"
#include "profile/profile.h"

static const unsigned long LOWEST_GOOD_MAJOR = 4;
static const unsigned long LOWEST_GOOD_MINOR = 80;
// For the log only: four key names of up to 511 characters each.
static const unsigned long CLIENT_KEY_PATH_CAPACITY = 4 * TEXT_CAPACITY + 8;

// A registry view the probe reads: the access bit that selects it, and its name for the log.
struct RegistryView {
    unsigned long access;
    const char* name;
};

static const RegistryView VIEW_32_BIT = {0, "32-bit"};
static const RegistryView VIEW_64_BIT = {OS_KEY_WOW64_64KEY, "64-bit"};

// Reads a version number of at most 4 bytes, the first stored byte lowest, as
// a REG_DWORD lays it out; whatever the registry type. Shorter values leave
// the high bytes zero. Returns 0 when the value was not read.
static int ReadVersionNumber(OsKey versionKey, const char* valueName, const RegistryView& view,
                             unsigned long* number)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    unsigned long type = 0;
    unsigned long size = sizeof bytes;
    const long status = QueryRegistryValue(versionKey, valueName, &type, bytes, &size);
    if (status != OS_ERROR_SUCCESS) {
        LogLineWithError((unsigned long)status,
                         "network client: value %s not read in the %s registry view", valueName,
                         view.name);
        return 0;
    }
    *number = (unsigned long)bytes[0] | ((unsigned long)bytes[1] << 8) |
              ((unsigned long)bytes[2] << 16) | ((unsigned long)bytes[3] << 24);
    LogLine("network client: value %s = %u (type %u, %u bytes) in the %s registry view", valueName,
            *number, type, size, view.name);
    return 1;
}

// The six names the profile gives the version record.
struct ClientNames {
    char software[TEXT_CAPACITY];
    char vendor[TEXT_CAPACITY];
    char client[TEXT_CAPACITY];
    char version[TEXT_CAPACITY];
    char major[TEXT_CAPACITY];
    char minor[TEXT_CAPACITY];
};

// Opens name under parent for reading in view. Reading is all the probe does,
// and users without write rights on HKLM\SOFTWARE may still read it. keyPath
// is the parent's path for the log; it becomes the opened key's. *missing is
// set when the key is not there (rather than not open to us).
static int OpenForReading(OsKey parent, const char* name, const RegistryView& view, OsKey* key,
                          char* keyPath, unsigned long keyPathCapacity, int* missing)
{
    const long status = OpenRegistryKey(parent, name, OS_KEY_READ | view.access, key);
    if (status == (long)OS_ERROR_FILE_NOT_FOUND)
        *missing = 1;
    if (RunLogIsOpen()) {
        char parentPath[CLIENT_KEY_PATH_CAPACITY];
        FormatText(parentPath, sizeof parentPath, "%s", keyPath);
        FormatText(keyPath, keyPathCapacity, "%s\\%s", parentPath, name);
        if (status != OS_ERROR_SUCCESS)
            LogLineWithError((unsigned long)status,
                             "network client: key %s not opened in the %s registry view", keyPath,
                             view.name);
    }
    return status == OS_ERROR_SUCCESS;
}

// The version record in one registry view. *missing tells a key that is not
// there from one that would not open.
static int ProbeView(const ClientNames& names, const RegistryView& view, int* missing)
{
    char keyPath[CLIENT_KEY_PATH_CAPACITY] = "HKLM";
    OsKey softwareKey = OS_NO_KEY;
    OsKey vendorKey = OS_NO_KEY;
    OsKey clientKey = OS_NO_KEY;
    int clientOpen = 0;
    *missing = 0;
    if (OpenForReading(OS_HKEY_LOCAL_MACHINE, names.software, view, &softwareKey, keyPath,
                       sizeof keyPath, missing)) {
        if (OpenForReading(softwareKey, names.vendor, view, &vendorKey, keyPath, sizeof keyPath,
                           missing)) {
            clientOpen = OpenForReading(vendorKey, names.client, view, &clientKey, keyPath,
                                        sizeof keyPath, missing);
            CloseRegistryKey(vendorKey);
        }
        CloseRegistryKey(softwareKey);
    }
    if (!clientOpen)
        return CLIENT_NOT_FOUND;

    OsKey versionKey = OS_NO_KEY;
    if (!OpenForReading(clientKey, names.version, view, &versionKey, keyPath, sizeof keyPath,
                        missing)) {
        CloseRegistryKey(clientKey);
        return CLIENT_NOT_FOUND;
    }
    LogLine("network client: key %s opened in the %s registry view", keyPath, view.name);

    unsigned long major = 0;
    unsigned long minor = 0;
    const int majorRead = ReadVersionNumber(versionKey, names.major, view, &major);
    const int minorRead = ReadVersionNumber(versionKey, names.minor, view, &minor);
    int result = CLIENT_VERSION_LOW;
    if (majorRead && minorRead &&
        (major > LOWEST_GOOD_MAJOR || (major == LOWEST_GOOD_MAJOR && minor >= LOWEST_GOOD_MINOR)))
        result = CLIENT_OK;
    if (majorRead && minorRead)
        LogLine("network client: version %u.%u in the %s registry view, %s", major, minor,
                view.name, result == CLIENT_OK ? "4.80 or later" : "older than 4.80");
    else
        LogLine("network client: version unreadable in the %s registry view", view.name);

    CloseRegistryKey(versionKey);
    CloseRegistryKey(clientKey);
    return result;
}

int CheckNovellClient(void)
{
    ClientNames names;
    ReadProfileValue(KEY_SOFTWARE, names.software, sizeof names.software);
    ReadProfileValue(KEY_NOVELL, names.vendor, sizeof names.vendor);
    ReadProfileValue(KEY_NETWAREWORKSTATION, names.client, sizeof names.client);
    ReadProfileValue(KEY_NETWARE_CURRENT_VERSION, names.version, sizeof names.version);
    ReadProfileValue(KEY_NETWARE_MAJOR_VERSION, names.major, sizeof names.major);
    ReadProfileValue(KEY_NETWARE_MINOR_VERSION, names.minor, sizeof names.minor);

    int missing = 0;
    const int result = ProbeView(names, VIEW_32_BIT, &missing);
    // A 64-bit client registers in the 64-bit view, which a 32-bit program
    // on 64-bit Windows does not read by default: where the record is not in
    // ours, that view decides. A key that is there but closed to us decides
    // here, as on 32-bit Windows.
    if (result != CLIENT_NOT_FOUND || !missing || AskMachineKind().underWow64 != 1)
        return result;
    LogLine("network client: the record is missing from the 32-bit registry view; the 64-bit "
            "registry view is read");
    return ProbeView(names, VIEW_64_BIT, &missing);
}
