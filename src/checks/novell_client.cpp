// The network client must be installed; before 4.80 it only draws a warning.
#include "checks/novell_client.h"

#include "launcher/messages.h"
#include "platform/platform.h"

static const unsigned long LOWEST_GOOD_MAJOR = 4;
static const unsigned long LOWEST_GOOD_MINOR = 80;

// Reads a version number of at most 4 bytes, the first stored byte lowest, as
// a REG_DWORD lays it out; whatever the registry type. Shorter values leave
// the high bytes zero. Returns 0 when the value was not read.
static int ReadVersionNumber(OsKey versionKey, const char* valueName, unsigned long* number)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    unsigned long type = 0;
    unsigned long size = sizeof bytes;
    if (QueryRegistryValue(versionKey, valueName, &type, bytes, &size) != OS_ERROR_SUCCESS)
        return 0;
    *number = (unsigned long)bytes[0] | ((unsigned long)bytes[1] << 8) |
              ((unsigned long)bytes[2] << 16) | ((unsigned long)bytes[3] << 24);
    return 1;
}

// Opens name under parent for reading. Reading is all the probe does, and
// users without write rights on HKLM\SOFTWARE may still read it.
static int OpenForReading(OsKey parent, const char* name, OsKey* key)
{
    return OpenRegistryKey(parent, name, OS_KEY_READ, key) == OS_ERROR_SUCCESS;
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

    OsKey softwareKey = OS_NO_KEY;
    OsKey vendorKey = OS_NO_KEY;
    OsKey clientKey = OS_NO_KEY;
    int clientOpen = 0;
    if (OpenForReading(OS_HKEY_LOCAL_MACHINE, softwareName, &softwareKey)) {
        if (OpenForReading(softwareKey, vendorName, &vendorKey)) {
            clientOpen = OpenForReading(vendorKey, clientName, &clientKey);
            CloseRegistryKey(vendorKey);
        }
        CloseRegistryKey(softwareKey);
    }
    if (!clientOpen)
        return CLIENT_NOT_FOUND;

    OsKey versionKey = OS_NO_KEY;
    if (!OpenForReading(clientKey, versionName, &versionKey)) {
        CloseRegistryKey(clientKey);
        return CLIENT_NOT_FOUND;
    }

    unsigned long major = 0;
    unsigned long minor = 0;
    const int majorRead = ReadVersionNumber(versionKey, majorName, &major);
    const int minorRead = ReadVersionNumber(versionKey, minorName, &minor);
    int result = CLIENT_VERSION_LOW;
    if (majorRead && minorRead &&
        (major > LOWEST_GOOD_MAJOR || (major == LOWEST_GOOD_MAJOR && minor >= LOWEST_GOOD_MINOR)))
        result = CLIENT_OK;

    CloseRegistryKey(versionKey);
    CloseRegistryKey(clientKey);
    return result;
}

int NovellClientAllowsRun(const char* abortText)
{
    const int client = CheckNovellClient();
    if (client == CLIENT_OK)
        return 1;
    if (client == CLIENT_VERSION_LOW) {
        ShowProfileMessage(KEY_NOVELL_VERSION_INVALID, "%s\n\n", "");
        return 1;
    }
    ShowProfileMessage(KEY_NOVELL_NOT_EXIST, "%s\n\n%s\n", abortText);
    return 0;
}
