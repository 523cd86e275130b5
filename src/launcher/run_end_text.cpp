// The last line is what an administrator reads first: it names the code
// that decided, and says so where the installer and the status file disagree.
#include "launcher/run_end_text.h"

#include "core/capacities.h"
#include "core/text_format.h"
#include "core/windows_error.h"
#include "launcher/exit_policy.h"

static void FormatFailureEnd(const RunResult& result, unsigned long exitCode, char* dest,
                             unsigned long capacity)
{
    const char* reason = ReasonOf(result);
    if (result.installerEndedAtTimeLimit) {
        FormatText(dest, capacity, "%s; the time limit ended the installer with exit code %u",
                   reason, result.installerExitCode);
        return;
    }
    if (result.installerExitCode == WINDOWS_STILL_ACTIVE && exitCode == WINDOWS_INSTALL_FAILURE) {
        FormatText(dest, capacity, "%s; the installer ended with %u, which a caller would read "
                                   "as still running, so %u instead",
                   reason, WINDOWS_STILL_ACTIVE, WINDOWS_INSTALL_FAILURE);
        return;
    }
    if (exitCode != result.installerExitCode) {
        FormatText(dest, capacity, "%s", reason);
        return;
    }
    if (exitCode == WINDOWS_INSTALL_ALREADY_RUNNING) {
        FormatText(dest, capacity, "%s; the installer ended with %u: another installation was "
                                   "in progress; the engine may retry",
                   reason, exitCode);
        return;
    }
    char described[TEXT_CAPACITY];
    DescribeWindowsError(exitCode, described, sizeof described);
    FormatText(dest, capacity, "%s; it is the installer's own exit code (%s)", reason, described);
}

void FormatRunEnd(const RunResult& result, unsigned long exitCode, int detailed, char* dest,
                  unsigned long capacity)
{
    const int installerStopped = result.outcome == OUTCOME_NO_SUCCESS_RECORDED ||
                                 result.outcome == OUTCOME_STALE_STATUS;
    if (result.outcome == OUTCOME_SUCCESS && result.installerEnded &&
        !IsSuccessOrRestartCode(result.installerExitCode)) {
        FormatText(dest, capacity, "%s, though the installer ended with %u%s",
                   "success recorded in the status file", result.installerExitCode,
                   result.installerEndedAtTimeLimit
                       ? ", ended by the time limit; no post-install command ran"
                       : "");
    } else if (detailed && installerStopped && result.installerEnded) {
        FormatFailureEnd(result, exitCode, dest, capacity);
    } else if (installerStopped && result.installerEndedAtTimeLimit) {
        FormatText(dest, capacity, "%s; the time limit ended the installer", ReasonOf(result));
    } else {
        FormatText(dest, capacity, "%s", ReasonOf(result));
    }
}
