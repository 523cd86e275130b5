// The exit code of a run in either mode, and its reason in plain words.
#include "launcher/exit_policy.h"

#include "core/text_format.h"

// [GENERAL] EXIT_CODES: this value, in any letter case, asks for Windows error codes.
static const char DETAILED_EXIT_CODES[] = "DETAILED";

int WantsDetailedExitCodes(const char* value)
{
    return SameLetters(value, DETAILED_EXIT_CODES);
}

static int InstallerEndedWith(const RunResult& result, unsigned long code)
{
    return result.installerEnded && result.installerExitCode == code;
}

static unsigned long DetailedCodeOf(const RunResult& result)
{
    switch (result.outcome) {
    case OUTCOME_SUCCESS:
        if (InstallerEndedWith(result, WINDOWS_SUCCESS_REBOOT_REQUIRED))
            return WINDOWS_SUCCESS_REBOOT_REQUIRED;
        if (InstallerEndedWith(result, WINDOWS_SUCCESS_REBOOT_INITIATED))
            return WINDOWS_SUCCESS_REBOOT_INITIATED;
        return WINDOWS_SUCCESS;
    case OUTCOME_TEMPLATE_NOT_OPENED:
        return result.windowsCode != 0 ? result.windowsCode : WINDOWS_FILE_NOT_FOUND;
    case OUTCOME_TEMPLATE_READ_ONLY: return WINDOWS_FILE_READ_ONLY;
    case OUTCOME_TOO_FEW_COLOURS: return WINDOWS_CTX_BAD_VIDEO_MODE;
    case OUTCOME_CLIENT_NOT_INSTALLED: return WINDOWS_INSTALL_PREREQUISITE_FAILED;
    case OUTCOME_RECURSION:
    case OUTCOME_BAD_SETTING: return WINDOWS_BAD_CONFIGURATION;
    case OUTCOME_SETUP_RUNNING:
    case OUTCOME_INSTALLER_BUSY: return WINDOWS_INSTALL_ALREADY_RUNNING;
    case OUTCOME_NO_COMMON_FILES: return WINDOWS_INSTALL_FAILURE;
    case OUTCOME_TIME_LIMIT_PASSED: return WINDOWS_TIMEOUT;
    case OUTCOME_INSTALLER_NOT_STARTED: return result.windowsCode;
    case OUTCOME_NO_SUCCESS_RECORDED:
    case OUTCOME_STALE_STATUS:
        return result.installerEnded ? result.installerExitCode : WINDOWS_INSTALL_FAILURE;
    }
    return WINDOWS_INSTALL_FAILURE;
}

unsigned long ExitCodeOf(const RunResult& result, int detailed)
{
    if (!detailed)
        return result.outcome == OUTCOME_SUCCESS ? EXIT_CHAIN_DONE : EXIT_STOPPED;
    const unsigned long code = DetailedCodeOf(result);
    // An engine would count a failure that leaves as 0, 1707, 3010 or 1641
    // as done, or restart the machine for it.
    if (result.outcome != OUTCOME_SUCCESS && IsSuccessOrRestartCode(code))
        return WINDOWS_INSTALL_FAILURE;
    // A caller polling GetExitCodeProcess would read 259 as "still running".
    if (code == WINDOWS_STILL_ACTIVE)
        return WINDOWS_INSTALL_FAILURE;
    return code;
}

const char* ReasonOf(const RunResult& result)
{
    switch (result.outcome) {
    case OUTCOME_SUCCESS:
        if (InstallerEndedWith(result, WINDOWS_SUCCESS_REBOOT_REQUIRED))
            return "success, restart required";
        if (InstallerEndedWith(result, WINDOWS_SUCCESS_REBOOT_INITIATED))
            return "success, restart already started by the installer";
        return "success";
    case OUTCOME_TEMPLATE_NOT_OPENED: return "template cannot be opened";
    case OUTCOME_TEMPLATE_READ_ONLY: return "template is read-only";
    case OUTCOME_TOO_FEW_COLOURS: return "too few colours";
    case OUTCOME_CLIENT_NOT_INSTALLED: return "network client not installed";
    case OUTCOME_RECURSION: return "installer stands on the launcher's own command line";
    case OUTCOME_INSTALLER_NOT_STARTED: return "installer could not be started";
    case OUTCOME_NO_SUCCESS_RECORDED: return "installer recorded no success";
    case OUTCOME_STALE_STATUS:
        return "installer failed and did not write its status file; the success there is an "
               "earlier run's";
    case OUTCOME_BAD_SETTING: return "a setting is not a whole number of seconds";
    case OUTCOME_SETUP_RUNNING: return "another setup.exe holds the run; nothing was done";
    case OUTCOME_INSTALLER_BUSY:
        return "Windows Installer was busy with another installation; the engine may retry";
    case OUTCOME_NO_COMMON_FILES:
        return "common files directory unknown, so the installer's success could not be read";
    case OUTCOME_TIME_LIMIT_PASSED: return "the time limit passed before the installer could start";
    }
    return "installer recorded no success";
}
