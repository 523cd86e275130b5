// After a successful installation, the profile's post-install commands run
// one after the other, each to its end.
#include "state/post_install.h"

#include "core/exit_codes.h"
#include "core/process_start.h"
#include "core/run_log.h"
#include "core/text_format.h"
#include "profile/profile.h"
#include "state/version_markers.h"

static const char STATUS_PATH_LAYOUT[] = "%s\\Novell\\ni\\data\\TessarinStatus.ini";
static const char STATUS_SECTION[] = "Tessarin";
static const char STATUS_KEY[] = "InstallStatus";
static const char STATUS_NOT_RECORDED[] = "0";
static const char STATUS_SUCCESS = '1';
static const char COMMAND_DIRECTORY[] = ".";

// The installer records its outcome in its status file; only a first
// character "1" is success. A status path too long to compose would be
// another file, so it counts as no success.
static int InstallerRecordedSuccess(void)
{
    char statusPath[TEXT_CAPACITY];
    char statusValue[TEXT_CAPACITY];
    if (!FormatText(statusPath, sizeof statusPath, STATUS_PATH_LAYOUT, CommonFilesDir)) {
        LogLine("status file: its path would be too long: no success");
        return 0;
    }
    ReadProfileString(STATUS_SECTION, STATUS_KEY, STATUS_NOT_RECORDED, statusValue,
                      sizeof statusValue, statusPath);
    const int success = statusValue[0] == STATUS_SUCCESS;
    LogLine("status file %s: %s=\"%s\", %s", statusPath, STATUS_KEY, statusValue,
            success ? "success" : "no success");
    return success;
}

int RunPostInstallCommands(void)
{
    // Command lines are read whole: a cut one would run something else.
    char commandText[COMMAND_CAPACITY];
    char keyName[TEXT_CAPACITY];
    ReadPostInstallCommand(1, commandText, sizeof commandText);
    if (!InstallerRecordedSuccess())
        return EXIT_STOPPED;

    // Each key is read only once the previous command has ended, so a
    // command may still change the profile for the ones after it.
    int number = 1;
    for (; commandText[0] != '\0'; ++number) {
        FormatPostInstallKey(number, keyName, sizeof keyName);
        LogLine("post-install %s: %s", keyName, commandText);
        OsHandle command = StartProcess(commandText, COMMAND_DIRECTORY);
        LogStartOutcome(keyName, commandText, command);
        if (command != OS_NO_HANDLE)
            WaitForProcessEnd(keyName, command);
        ReadPostInstallCommand(number + 1, commandText, sizeof commandText);
    }
    FormatPostInstallKey(number, keyName, sizeof keyName);
    LogLine("post-install chain done: %s is missing or empty", keyName);
    return EXIT_CHAIN_DONE;
}
