// After a successful installation, the profile's post-install commands run
// one after the other, each to its end.
#include "state/post_install.h"

#include <string.h>

#include "core/exit_codes.h"
#include "core/process_start.h"
#include "core/run_job.h"
#include "core/run_log.h"
#include "core/text_format.h"
#include "platform/platform.h"
#include "profile/profile.h"
#include "state/version_markers.h"

static const char STATUS_PATH_LAYOUT[] = "%s\\Novell\\ni\\data\\TessarinStatus.ini";
static const char STATUS_SECTION[] = "Tessarin";
static const char STATUS_KEY[] = "InstallStatus";
static const char STATUS_NOT_RECORDED[] = "0";
// Read only for the log: a value the file lacks comes back as this default
// and as the other, a value it holds comes back as itself both times.
static const char STATUS_OTHER_DEFAULT[] = "1";
static const char STATUS_SUCCESS = '1';
static const char COMMAND_DIRECTORY[] = ".";

// One look at the status file.
struct StatusFileState {
    int answered;        // the query said whether the file is there
    int exists;
    OsFileStamp stamp;   // when it exists
    unsigned long error; // when the query did not answer
};

static char StatusPath[TEXT_CAPACITY];
// How the file stood before this run's installer; not answered until noted.
static StatusFileState StatusBefore = {0, 0, {0, 0, 0, 0}, 0};

// A status path too long to compose would be another file.
static int ComposeStatusPath(void)
{
    return FormatText(StatusPath, sizeof StatusPath, STATUS_PATH_LAYOUT, CommonFilesDir);
}

static void LookAtStatusFile(StatusFileState* state)
{
    memset(state, 0, sizeof *state);
    if (GetFileStamp(StatusPath, &state->stamp)) {
        state->answered = 1;
        state->exists = 1;
        return;
    }
    state->error = LastOsError();
    state->answered =
        state->error == OS_ERROR_FILE_NOT_FOUND || state->error == OS_ERROR_PATH_NOT_FOUND;
}

void NoteStatusFileBeforeInstaller(void)
{
    memset(&StatusBefore, 0, sizeof StatusBefore);
    if (ComposeStatusPath())
        LookAtStatusFile(&StatusBefore);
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

static void LogStatusFile(const StatusFileState& after, const char* statusValue, int unchanged)
{
    if (!RunLogIsOpen())
        return;
    if (!after.answered) {
        LogLineWithError(after.error, "status file %s: cannot be looked at; %s=\"%s\"", StatusPath,
                         STATUS_KEY, statusValue);
        return;
    }
    if (!after.exists) {
        LogLine("status file %s: not found", StatusPath);
        return;
    }
    char otherRead[TEXT_CAPACITY];
    memset(otherRead, 0, sizeof otherRead);
    ReadProfileString(STATUS_SECTION, STATUS_KEY, STATUS_OTHER_DEFAULT, otherRead,
                      sizeof otherRead, StatusPath);
    otherRead[sizeof otherRead - 1] = '\0';
    char value[TEXT_CAPACITY + 32];
    if (strcmp(otherRead, statusValue) != 0)
        FormatText(value, sizeof value, "found, no %s value", STATUS_KEY);
    else
        FormatText(value, sizeof value, "%s=\"%s\"", STATUS_KEY, statusValue);

    char when[64];
    OsLocalTime written;
    if (!StatusBefore.answered) {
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
    LogLine("status file %s: %s, %s", StatusPath, value, when);
}

// Whether this run's installer recorded success, and the run's outcome.
static int InstallerRecordedSuccess(void)
{
    if (!ComposeStatusPath()) {
        LogLine("status file: its path would be too long: no success");
        EndRunWith(OUTCOME_NO_SUCCESS_RECORDED, 0);
        return 0;
    }
    StatusFileState after;
    LookAtStatusFile(&after);
    char statusValue[TEXT_CAPACITY];
    memset(statusValue, 0, sizeof statusValue);
    ReadProfileString(STATUS_SECTION, STATUS_KEY, STATUS_NOT_RECORDED, statusValue,
                      sizeof statusValue, StatusPath);
    statusValue[sizeof statusValue - 1] = '\0';
    const int unchanged = Unchanged(StatusBefore, after);
    LogStatusFile(after, statusValue, unchanged);
    // The note belongs to one installer's run.
    StatusBefore.answered = 0;

    const RunResult& run = TheRunResult;
    if (statusValue[0] != STATUS_SUCCESS) {
        LogLine("no success: %s does not begin with 1", STATUS_KEY);
        EndRunWith(OUTCOME_NO_SUCCESS_RECORDED, 0);
        return 0;
    }
    // An installer that failed and left the file as it was recorded nothing:
    // the success in it is an earlier run's.
    const int installerFailed = run.installerEnded && !IsSuccessOrRestartCode(run.installerExitCode);
    if (installerFailed && unchanged) {
        LogLine("no success: the installer ended with exit code %u and did not write the status "
                "file during this run, so its %s=\"%s\" is an earlier run's",
                run.installerExitCode, STATUS_KEY, statusValue);
        EndRunWith(OUTCOME_STALE_STATUS, 0);
        return 0;
    }
    if (unchanged)
        LogLine("success: %s begins with 1, though the file was not written during this run",
                STATUS_KEY);
    else
        LogLine("success: %s begins with 1", STATUS_KEY);
    if (run.installerEnded && run.installerExitCode == WINDOWS_SUCCESS_REBOOT_INITIATED)
        LogLine("the installer ended with exit code %u: a restart is already under way; the "
                "post-install commands run all the same", run.installerExitCode);
    EndRunWith(OUTCOME_SUCCESS, 0);
    return 1;
}

int RunPostInstallCommands(const RunLimit& limit)
{
    // Command lines are read whole: a cut one would run something else.
    char commandText[COMMAND_READ_CAPACITY];
    char keyName[TEXT_CAPACITY];
    ReadPostInstallCommand(1, commandText, sizeof commandText);
    if (!InstallerRecordedSuccess())
        return EXIT_STOPPED;
    if (commandText[0] != '\0' && DeadlinePassed(limit.deadlineTick, ReadTickCount())) {
        LogLine("time limit spent: no post-install command runs");
        return EXIT_CHAIN_DONE;
    }

    // Each key is read only once the previous command has ended, so a
    // command may still change the profile for the ones after it.
    unsigned long ran = 0;
    unsigned long endedNonZero = 0;
    unsigned long notStarted = 0;
    int number = 1;
    for (; commandText[0] != '\0'; ++number) {
        FormatPostInstallKey(number, keyName, sizeof keyName);
        if (DeadlinePassed(limit.deadlineTick, ReadTickCount())) {
            LogLine("time limit spent: %s and the commands after it do not run; the exit code "
                    "stays the installer's outcome", keyName);
            return EXIT_CHAIN_DONE;
        }
        LogLine("post-install %s: %s", keyName, commandText);
        StartedProcess command;
        memset(&command, 0, sizeof command);
        command.job = limit.job;
        command.deadlineTick = limit.deadlineTick;
        const unsigned long startError = StartProcess(commandText, COMMAND_DIRECTORY, &command);
        LogStartOutcome(keyName, commandText, command.process, command.processId, startError);
        if (command.process != OS_NO_HANDLE) {
            ++ran;
            unsigned long exitCode = 0;
            const int ended = WaitForProcessEnd(keyName, &command, limit.deadlineTick, &exitCode);
            if (ended == PROCESS_ENDED_AT_TIME_LIMIT) {
                LogLine("time limit passed during %s: no further post-install command runs; the "
                        "exit code stays the installer's outcome", keyName);
                return EXIT_CHAIN_DONE;
            }
            if (ended != PROCESS_EXIT_CODE_UNKNOWN && exitCode != 0)
                ++endedNonZero;
        } else {
            ++notStarted;
        }
        ReadPostInstallCommand(number + 1, commandText, sizeof commandText);
    }
    FormatPostInstallKey(number, keyName, sizeof keyName);
    LogLine("post-install chain done, %s is missing or empty: %u ran, %u of them ended with a "
            "non-zero exit code, %u could not be started",
            keyName, ran, endedNonZero, notStarted);
    return EXIT_CHAIN_DONE;
}
