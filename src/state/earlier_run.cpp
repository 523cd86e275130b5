// One run's installer at a time: the guard's mutex dies with a setup.exe an
// engine ends, its installer does not.
#include "state/earlier_run.h"

#include <string.h>

#include "core/started_programs.h"
#include "log/run_log.h"
#include "text/byte_text.h"
#include "text/capacities.h"
#include "text/path_text.h"
#include "text/text_format.h"

static const char SETUP_ID_VALUE[] = "SetupProcessId";
static const char INSTALLER_ID_VALUE[] = "InstallerProcessId";
static const char INSTALLER_CREATED_VALUE[] = "InstallerCreated";
static const char INSTALLER_VALUE[] = "Installer";
static const char KEY_SHOWN[] = "HKLM\\" EARLIER_RUN_KEY;

struct EarlierRecord {
    unsigned long setupId;
    KnownProcess installer;
    char installerText[TEXT_CAPACITY];
};

// A value of exactly its type and size; anything else reads as absent.
static int ReadFixedValue(OsKey key, const char* name, unsigned long type, void* data,
                          unsigned long size)
{
    unsigned long gotType = 0;
    unsigned long gotSize = size;
    return QueryRegistryValue(key, name, &gotType, (unsigned char*)data, &gotSize) ==
               OS_ERROR_SUCCESS &&
           gotType == type && gotSize == size;
}

// 1 when a record is there, read into *record (an unreadable part as 0).
static int ReadRecord(EarlierRecord* record)
{
    memset(record, 0, sizeof *record);
    OsKey key = OS_NO_KEY;
    if (OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, EARLIER_RUN_KEY,
                        OS_KEY_READ | OS_KEY_WOW64_64KEY, &key) != OS_ERROR_SUCCESS)
        return 0;
    if (!ReadFixedValue(key, SETUP_ID_VALUE, OS_REG_DWORD, &record->setupId, 4))
        record->setupId = 0;
    if (!ReadFixedValue(key, INSTALLER_ID_VALUE, OS_REG_DWORD, &record->installer.id, 4))
        record->installer.id = 0;
    if (!ReadFixedValue(key, INSTALLER_CREATED_VALUE, OS_REG_QWORD, &record->installer.created,
                        8))
        record->installer.created = 0;
    unsigned long type = 0;
    unsigned long size = sizeof record->installerText - 1;
    if (QueryRegistryValue(key, INSTALLER_VALUE, &type, (unsigned char*)record->installerText,
                           &size) != OS_ERROR_SUCCESS ||
        type != OS_REG_SZ)
        size = 0;
    record->installerText[size < sizeof record->installerText ? size
                                                              : sizeof record->installerText - 1] =
        '\0';
    // A name that did not fit its buffer, or no name: the log says so.
    if (record->installerText[0] == '\0')
        CopyText(record->installerText, sizeof record->installerText, "(name unreadable)");
    CloseRegistryKey(key);
    return 1;
}

StepVerdict CheckEarlierRunsInstaller(void)
{
    EarlierRecord record;
    if (!ReadRecord(&record))
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    const KnownProcessState installer = LookAtKnownProcess(record.installer);
    // One closed to this run may be it: a second installer beside it is the worse end.
    if (installer == KNOWN_UNSEEN) {
        LogLineWithError(OS_ERROR_ACCESS_DENIED, "an earlier run's installer %s (process id %u) "
                                                 "cannot be looked at: taken as still running; "
                                                 "nothing is removed or started",
                         record.installerText, record.installer.id);
        return VerdictOf(OUTCOME_EARLIER_INSTALLER_RUNNING, WINDOWS_INSTALL_ALREADY_RUNNING, "");
    }
    if (installer == KNOWN_RUNNING) {
        OsLocalTime started;
        memset(&started, 0, sizeof started);
        FileTimeToLocalDateTime(record.installer.created, &started);
        // The day is today or close to it: the clock time is what tells it.
        char stamp[32];
        FormatDateTime(stamp, started, 0);
        const char* clock = FindByteInText(stamp, ' ');
        LogLineOf(SEVERITY_WARNING,
                  "an earlier run's installer %s (process id %u, started %s) is still running: "
                  "nothing is removed or started",
                record.installerText, record.installer.id, clock != nullptr ? clock + 1 : stamp);
        return VerdictOf(OUTCOME_EARLIER_INSTALLER_RUNNING, WINDOWS_INSTALL_ALREADY_RUNNING, "");
    }
    LogLine("the earlier run of setup.exe (process id %u) ended without recording its end; its "
            "installer %s has ended: its record %s is removed",
            record.setupId, record.installerText, KEY_SHOWN);
    RemoveRunningInstallerRecord();
    return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
}

int RecordRunningInstaller(const char* programText, unsigned long processId, OsHandle process)
{
    unsigned long long created = 0;
    if (!GetProcessCreationTime(process, &created)) {
        LogLineWithError(LastOsError(), "the installer's start time cannot be read: the next "
                                        "run cannot see it running");
        return 0;
    }
    OsKey key = OS_NO_KEY;
    long status = CreateVolatileRegistryKey(OS_HKEY_LOCAL_MACHINE, EARLIER_RUN_KEY,
                                            OS_KEY_SET_VALUE | OS_KEY_WOW64_64KEY, &key);
    if (status == OS_ERROR_SUCCESS) {
        const unsigned long setupId = GetOwnProcessId();
        // A long program text is named by its start, cut on a whole character.
        char installer[TEXT_CAPACITY];
        if (!FormatText(installer, sizeof installer, "%s", programText) &&
            EndsInLoneLeadByte(installer))
            installer[TextLength(installer) - 1] = '\0';
        status = SetRegistryValue(key, SETUP_ID_VALUE, OS_REG_DWORD,
                                  (const unsigned char*)&setupId, 4);
        if (status == OS_ERROR_SUCCESS)
            status = SetRegistryValue(key, INSTALLER_ID_VALUE, OS_REG_DWORD,
                                      (const unsigned char*)&processId, 4);
        if (status == OS_ERROR_SUCCESS)
            status = SetRegistryValue(key, INSTALLER_CREATED_VALUE, OS_REG_QWORD,
                                      (const unsigned char*)&created, 8);
        if (status == OS_ERROR_SUCCESS)
            status = SetRegistryValue(key, INSTALLER_VALUE, OS_REG_SZ,
                                      (const unsigned char*)installer,
                                      TextLength(installer) + 1);
        CloseRegistryKey(key);
        if (status != OS_ERROR_SUCCESS)
            DeleteRegistryKey(OS_HKEY_LOCAL_MACHINE, EARLIER_RUN_KEY, OS_KEY_WOW64_64KEY);
    }
    if (status != OS_ERROR_SUCCESS) {
        LogLineWithError((unsigned long)status, "the installer's record %s cannot be written: "
                                                "the next run cannot see it running",
                         KEY_SHOWN);
        return 0;
    }
    return 1;
}

void RemoveRunningInstallerRecord(void)
{
    const long status =
        DeleteRegistryKey(OS_HKEY_LOCAL_MACHINE, EARLIER_RUN_KEY, OS_KEY_WOW64_64KEY);
    if (status != OS_ERROR_SUCCESS && status != (long)OS_ERROR_FILE_NOT_FOUND)
        LogLineWithError((unsigned long)status, "the installer's record %s cannot be removed",
                         KEY_SHOWN);
}
