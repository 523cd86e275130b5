// The installer reports success in its status file; the record counts only
// when it is this run's.
#include "state/status_record.h"

#include <string.h>

#include "text/byte_text.h"
#include "log/run_log.h"
#include "text/text_format.h"

static const char STATUS_PATH_LAYOUT[] = "%s\\Novell\\ni\\data\\TessarinStatus.ini";
static const char STATUS_SECTION[] = "Tessarin";
static const char STATUS_KEY[] = "InstallStatus";
static const char STATUS_NOT_RECORDED[] = "0";
// Read only for the log: a value the file lacks comes back as this default
// and as the other, a value it holds comes back as itself both times.
static const char STATUS_OTHER_DEFAULT[] = "1";
static const char STATUS_SUCCESS = '1';

// A status path too long to compose would be another file.
static int ComposeStatusPath(const char* commonFilesDir, char statusPath[TEXT_CAPACITY])
{
    return FormatText(statusPath, TEXT_CAPACITY, STATUS_PATH_LAYOUT, commonFilesDir);
}

static StatusFileState LookAtStatusFile(const char* statusPath)
{
    StatusFileState state;
    memset(&state, 0, sizeof state);
    if (GetFileStamp(statusPath, &state.stamp)) {
        state.answered = 1;
        state.exists = 1;
        return state;
    }
    state.error = LastOsError();
    state.answered =
        state.error == OS_ERROR_FILE_NOT_FOUND || state.error == OS_ERROR_PATH_NOT_FOUND;
    return state;
}

StatusFileState NoteStatusFileBeforeInstaller(const char* commonFilesDir)
{
    char statusPath[TEXT_CAPACITY];
    if (ComposeStatusPath(commonFilesDir, statusPath))
        return LookAtStatusFile(statusPath);
    StatusFileState unknown;
    memset(&unknown, 0, sizeof unknown);
    return unknown;
}

// Equal in presence, size, creation and last write: never compared with
// the clock, which may have moved.
static int Unchanged(const StatusFileState& before, const StatusFileState& after)
{
    if (!before.answered || !after.answered || before.exists != after.exists)
        return 0;
    return !after.exists || (before.stamp.size == after.stamp.size &&
                             before.stamp.creationTime == after.stamp.creationTime &&
                             before.stamp.lastWriteTime == after.stamp.lastWriteTime);
}

static void LogStatusFile(const char* statusPath, const StatusFileState& before,
                          const StatusFileState& after, const char* statusValue, int unchanged)
{
    if (!RunLogIsOpen())
        return;
    if (!after.answered) {
        LogLineWithError(after.error, "status file %s: cannot be looked at; %s=\"%s\"", statusPath,
                         STATUS_KEY, statusValue);
        return;
    }
    if (!after.exists) {
        LogLine("status file %s: not found", statusPath);
        return;
    }
    char otherRead[TEXT_CAPACITY];
    memset(otherRead, 0, sizeof otherRead);
    ReadProfileString(STATUS_SECTION, STATUS_KEY, STATUS_OTHER_DEFAULT, otherRead,
                      sizeof otherRead, statusPath);
    otherRead[sizeof otherRead - 1] = '\0';
    char value[TEXT_CAPACITY + 32];
    if (CompareText(otherRead, statusValue) != 0)
        FormatText(value, sizeof value, "found, no %s value", STATUS_KEY);
    else
        FormatText(value, sizeof value, "%s=\"%s\"", STATUS_KEY, statusValue);

    char when[64];
    OsLocalTime written;
    if (!before.answered) {
        FormatText(when, sizeof when, "its state before this run is unknown");
    } else if (!unchanged) {
        FormatText(when, sizeof when, "written during this run");
    } else if (FileTimeToLocalDateTime(after.stamp.lastWriteTime, &written)) {
        char stamp[32];
        FormatDateTime(stamp, written, 0);
        FormatText(when, sizeof when, "last written %s, before this run started", stamp);
    } else {
        FormatText(when, sizeof when, "not written during this run");
    }
    LogLine("status file %s: %s, %s", statusPath, value, when);
}

StepVerdict CheckStatusFileCanBeFound(const char* commonFilesDir)
{
    if (commonFilesDir[0] != '\0')
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    LogLineOf(SEVERITY_ERROR,
              "installer not started: the common files directory is unknown, so whether the "
              "installer succeeded could not be read from its status file");
    return VerdictOf(OUTCOME_NO_COMMON_FILES, 0, nullptr);
}

StepVerdict JudgeStatusRecord(const char* commonFilesDir, const StatusFileState& before,
                              const ProcessEnd& installer)
{
    // An installer the time limit ended that recorded nothing of this run is
    // the limit's cut, whatever else the file says.
    const int cut = installer.state == PROCESS_ENDED_BY_LIMIT;
    const RunOutcome noSuccess = cut ? OUTCOME_INSTALLER_CUT : OUTCOME_NO_SUCCESS_RECORDED;
    const RunOutcome staleSuccess = cut ? OUTCOME_INSTALLER_CUT : OUTCOME_STALE_STATUS;
    char statusPath[TEXT_CAPACITY];
    if (!ComposeStatusPath(commonFilesDir, statusPath)) {
        LogLine("status file: its path would be too long: no success");
        return VerdictOf(noSuccess, 0, nullptr);
    }
    const StatusFileState after = LookAtStatusFile(statusPath);
    char statusValue[TEXT_CAPACITY];
    memset(statusValue, 0, sizeof statusValue);
    ReadProfileString(STATUS_SECTION, STATUS_KEY, STATUS_NOT_RECORDED, statusValue,
                      sizeof statusValue, statusPath);
    statusValue[sizeof statusValue - 1] = '\0';
    const int unchanged = Unchanged(before, after);
    LogStatusFile(statusPath, before, after, statusValue, unchanged);

    // The line above has the value, the last line the outcome.
    if (statusValue[0] != STATUS_SUCCESS)
        return VerdictOf(after.answered && !after.exists && !cut ? OUTCOME_NO_STATUS_FILE
                                                                  : noSuccess,
                         0, nullptr);
    // An installer that failed and left the file as it was recorded nothing:
    // the success in it is an earlier run's. One whose exit code cannot be
    // read is not known to have failed.
    const int installerFailed =
        cut || (installer.state == PROCESS_ENDED && !EndedWithSuccessCode(installer));
    if (installerFailed && unchanged) {
        LogLineOf(SEVERITY_ERROR,
                  "no success: the installer ended with exit code %u and did not write the "
                  "status file during this run, so its %s=\"%s\" is an earlier run's",
                installer.exitCode, STATUS_KEY, statusValue);
        return VerdictOf(staleSuccess, 0, nullptr);
    }
    if (unchanged)
        LogLine("success: %s begins with 1, though the file was not written during this run",
                STATUS_KEY);
    else
        LogLine("success: %s begins with 1", STATUS_KEY);
    if (installer.state == PROCESS_ENDED &&
        installer.exitCode == WINDOWS_SUCCESS_REBOOT_INITIATED)
        LogLine("the installer ended with exit code %u: a restart is already under way; the "
                "post-install commands run all the same", installer.exitCode);
    return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
}
