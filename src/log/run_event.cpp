// An event per run, under a source registered once; an unregistered source
// still reports, its text shown beside "the description cannot be found".
#include "log/run_event.h"

#include <string.h>

#include "log/run_log.h"
#include "platform/platform.h"
#include "text/byte_text.h"
#include "text/capacities.h"
#include "text/wide_text.h"

static const char EVENT_MESSAGE_FILE[] = "%SystemRoot%\\System32\\EventCreate.exe";
// Error, warning and information.
static const unsigned long EVENT_TYPES_SUPPORTED = 7;
static const unsigned long EVENT_CUSTOM_SOURCE = 1;

// The source's name in UTF-16, as the calls want it.
static void WideSourceName(OsWideChar* dest, unsigned long capacity)
{
    memset(dest, 0, capacity * sizeof dest[0]);
    ConvertFromAnsi(0, EVENT_SOURCE_NAME, dest, (int)capacity);
    dest[capacity - 1] = 0;
}

void RegisterRunEventSource(void)
{
    OsKey key = OS_NO_KEY;
    if (OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, EVENT_SOURCE_KEY, OS_KEY_READ, &key) ==
        OS_ERROR_SUCCESS) {
        CloseRegistryKey(key);
        return;
    }
    unsigned long elevated = 0;
    if (!GetProcessElevation(&elevated) || !elevated)
        return;
    int created = 0;
    long status =
        CreateRegistryKey(OS_HKEY_LOCAL_MACHINE, EVENT_SOURCE_KEY, OS_KEY_SET_VALUE, &key, &created);
    if (status != OS_ERROR_SUCCESS) {
        LogLineWithError((unsigned long)status, "event source %s cannot be registered",
                         EVENT_SOURCE_NAME);
        return;
    }
    // Another run made it between the look and the make: its values stand.
    if (created) {
        status = SetRegistryValue(key, "EventMessageFile", OS_REG_EXPAND_SZ,
                                  (const unsigned char*)EVENT_MESSAGE_FILE,
                                  sizeof EVENT_MESSAGE_FILE);
        if (status == OS_ERROR_SUCCESS)
            status = SetRegistryValue(key, "TypesSupported", OS_REG_DWORD,
                                      (const unsigned char*)&EVENT_TYPES_SUPPORTED, 4);
        if (status == OS_ERROR_SUCCESS)
            status = SetRegistryValue(key, "CustomSource", OS_REG_DWORD,
                                      (const unsigned char*)&EVENT_CUSTOM_SOURCE, 4);
    }
    CloseRegistryKey(key);
    if (status != OS_ERROR_SUCCESS)
        LogLineWithError((unsigned long)status, "event source %s: its values cannot be written",
                         EVENT_SOURCE_NAME);
    else if (created)
        LogLine("event source %s registered: HKLM\\%s", EVENT_SOURCE_NAME, EVENT_SOURCE_KEY);
}

// Appends the ANSI text at used, converted whole or not at all; returns the new length.
static unsigned long AppendAnsi(OsWideChar* dest, unsigned long capacity, unsigned long used,
                                const char* text)
{
    const int converted = ConvertFromAnsi(0, text, dest + used, (int)(capacity - used));
    dest[capacity - 1] = 0;
    if (converted <= 0) {
        dest[used] = 0;
        return used;
    }
    return used + WideLength(dest + used);
}

void ReportRunEvent(unsigned long eventId, Severity severity, const char* lastLine)
{
    // The last line, a line break, and the log's path or why there is none.
    OsWideChar text[3 * TEXT_CAPACITY + WIDE_PATH_CAPACITY + 80];
    const unsigned long capacity = sizeof text / sizeof text[0];
    memset(text, 0, sizeof text);
    unsigned long used = AppendAnsi(text, capacity, 0, lastLine);
    text[used++] = u'\r';
    text[used++] = u'\n';
    const OsWideChar* path = RunLogPath();
    if (path != nullptr) {
        const unsigned long length = WideLength(path);
        memcpy(text + used, path, length * sizeof path[0]);
        used += length;
    } else {
        used = AppendAnsi(text, capacity, used, "no log: ");
        used = AppendAnsi(text, capacity, used, WhyNoRunLog());
    }
    text[used] = 0;
    OsWideChar source[64];
    WideSourceName(source, sizeof source / sizeof source[0]);
    const unsigned short osType = severity == SEVERITY_INFORMATION ? OS_EVENTLOG_INFORMATION_TYPE
                                  : severity == SEVERITY_WARNING   ? OS_EVENTLOG_WARNING_TYPE
                                                                   : OS_EVENTLOG_ERROR_TYPE;
    if (!ReportOneEvent(source, osType, eventId, text))
        LogLineWithError(LastOsError(), "event %u not reported to the Application log", eventId);
}
