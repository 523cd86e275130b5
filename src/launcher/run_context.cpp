// Who, where and on what a run happens: what an administrator needs first to
// explain one machine's log among thousands.
#include "launcher/run_context.h"

#include <string.h>

#include "text/byte_text.h"
#include "text/capacities.h"
#include "core/machine.h"
#include "log/run_log.h"
#include "text/text_format.h"
#include "platform/platform.h"

static const char UNKNOWN[] = "unknown";
static const char WINDOWS_NT_KEY[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
static const char UPDATE_REVISION_VALUE[] = "UBR";

// Calls that fill a text with an in/out size: terminated and measured here.
static void NameOrUnknown(int (*query)(char*, unsigned long*), char* dest, unsigned long capacity)
{
    memset(dest, 0, capacity);
    unsigned long size = capacity - 1;
    if (!query(dest, &size))
        FormatText(dest, capacity, "%s", UNKNOWN);
    dest[capacity - 1] = '\0';
}

static void LogAccount(void)
{
    char user[TEXT_CAPACITY];
    char sid[TEXT_CAPACITY];
    NameOrUnknown(GetUserNameText, user, sizeof user);
    memset(sid, 0, sizeof sid);
    if (!GetProcessUserSidText(sid, sizeof sid))
        FormatText(sid, sizeof sid, "%s", UNKNOWN);
    sid[sizeof sid - 1] = '\0';
    LogLine("account: %s, SID %s", user, sid);
}

// The update revision stands in the registry only (Windows 10 and later); the
// 64-bit view, where there is one, is the system's own.
static int ReadUpdateRevision(unsigned long* revision)
{
    OsKey key = OS_NO_KEY;
    if (OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, WINDOWS_NT_KEY, OS_KEY_READ | OS_KEY_WOW64_64KEY,
                        &key) != OS_ERROR_SUCCESS)
        return 0;
    unsigned char bytes[4] = {0, 0, 0, 0};
    unsigned long type = 0;
    unsigned long size = sizeof bytes;
    const long status = QueryRegistryValue(key, UPDATE_REVISION_VALUE, &type, bytes, &size);
    CloseRegistryKey(key);
    if (status != OS_ERROR_SUCCESS || size != sizeof bytes)
        return 0;
    *revision = (unsigned long)bytes[0] | ((unsigned long)bytes[1] << 8) |
                ((unsigned long)bytes[2] << 16) | ((unsigned long)bytes[3] << 24);
    return 1;
}

static void LogWindowsVersion(void)
{
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long build = 0;
    if (QueryWindowsVersion(&major, &minor, &build) != 1) {
        LogLine("Windows: %s", UNKNOWN);
        return;
    }
    unsigned long revision = 0;
    if (ReadUpdateRevision(&revision))
        LogLine("Windows: version %u.%u, build %u, update revision %u", major, minor, build,
                revision);
    else
        LogLine("Windows: version %u.%u, build %u, update revision %s", major, minor, build,
                UNKNOWN);
}

static void LogMachine(void)
{
    const MachineKind machine = AskMachineKind();
    LogLine("architecture: %s; %s", machine.architecture,
            machine.underWow64 == 1   ? "setup.exe runs under WoW64 and reads the 32-bit registry "
                                        "view (SOFTWARE is WOW6432Node)"
            : machine.underWow64 == 0 ? "setup.exe runs natively and reads the system's registry "
                                        "view"
                                      : "whether setup.exe runs under WoW64 is unknown");
}

static void LogUtcOffset(void)
{
    long bias = 0;
    long standardBias = 0;
    long daylightBias = 0;
    const unsigned long zone = QueryTimeZoneBiases(&bias, &standardBias, &daylightBias);
    if (zone == OS_TIME_ZONE_ID_INVALID) {
        LogLine("local time: offset from UTC %s", UNKNOWN);
        return;
    }
    // UTC = local time + bias, so the local time is UTC - bias.
    long total = bias;
    if (zone == OS_TIME_ZONE_ID_STANDARD)
        total += standardBias;
    else if (zone == OS_TIME_ZONE_ID_DAYLIGHT)
        total += daylightBias;
    const long offset = -total;
    const unsigned long magnitude = (unsigned long)(offset < 0 ? -offset : offset);
    const unsigned long hours = magnitude / 60u % 100u;
    const char hoursAndMinutes[6] = {(char)('0' + hours / 10u), (char)('0' + hours % 10u), ':',
                                     (char)('0' + magnitude % 60u / 10u),
                                     (char)('0' + magnitude % 10u), '\0'};
    LogLine("local time: UTC%s%s", offset < 0 ? "-" : "+", hoursAndMinutes);
}

// Where Windows notes a restart it still needs: servicing, Windows Update,
// files to be replaced at the next start. All in the system's own (64-bit) view.
struct RestartSign {
    const char* key;
    const char* value;   // nullptr: the key's presence is the sign
    const char* name;
};
static const RestartSign RESTART_SIGNS[] = {
    {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending",
     nullptr, "Component Based Servicing"},
    {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired",
     nullptr, "Windows Update"},
    {"SYSTEM\\CurrentControlSet\\Control\\Session Manager", "PendingFileRenameOperations",
     "PendingFileRenameOperations"},
};
// A multi-string of one empty string (two zero bytes) lists no file.
static const unsigned long EMPTY_MULTI_STRING_SIZE = 2;

// 1 when the sign is there; 0 when not, or not readable.
static int RestartSignShows(const RestartSign& sign)
{
    OsKey key = OS_NO_KEY;
    if (OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, sign.key, OS_KEY_READ | OS_KEY_WOW64_64KEY, &key) !=
        OS_ERROR_SUCCESS)
        return 0;
    int shows = 1;
    if (sign.value != nullptr) {
        unsigned char bytes[EMPTY_MULTI_STRING_SIZE + 1];
        memset(bytes, 0, sizeof bytes);
        unsigned long type = 0;
        unsigned long size = sizeof bytes;
        const long status = QueryRegistryValue(key, sign.value, &type, bytes, &size);
        // More than the room: files are listed.
        shows = status == OS_ERROR_MORE_DATA ||
                (status == OS_ERROR_SUCCESS && size <= sizeof bytes &&
                 (size > EMPTY_MULTI_STRING_SIZE || bytes[0] != 0));
    }
    CloseRegistryKey(key);
    return shows;
}

static void LogRestartPending(void)
{
    char signs[TEXT_CAPACITY];
    unsigned long used = 0;
    signs[0] = '\0';
    for (const RestartSign& sign : RESTART_SIGNS) {
        if (!RestartSignShows(sign))
            continue;
        FormatText(signs + used, sizeof signs - used, used == 0 ? "%s" : ", %s", sign.name);
        used += TextLength(signs + used);
    }
    if (signs[0] != '\0')
        LogLine("restart pending: yes (%s)", signs);
    else
        LogLine("restart pending: no");
}

void LogRunContext(void)
{
    if (!RunLogIsOpen())
        return;
    char computer[TEXT_CAPACITY];
    NameOrUnknown(GetComputerNameText, computer, sizeof computer);
    LogLine("computer: %s", computer);
    LogAccount();

    unsigned long session = 0;
    if (GetOwnSessionId(&session))
        LogLine("session: %u", session);
    else
        LogLine("session: %s", UNKNOWN);
    unsigned long elevated = 0;
    if (GetProcessElevation(&elevated))
        LogLine("elevated: %s", elevated ? "yes" : "no");
    else
        LogLine("elevated: %s", UNKNOWN);

    LogWindowsVersion();
    LogMachine();
    LogLine("languages: system %u, user %u; ANSI code page %u",
            (unsigned long)GetSystemLanguageId(), (unsigned long)GetUserLanguageId(),
            GetAnsiCodePage());
    LogUtcOffset();
    LogRestartPending();
}
