// After a successful installation, the profile's post-install commands run
// one after the other, each to its end or to the run's time limit.
#include "state/post_install.h"

#include "core/process_start.h"
#include "core/run_job.h"
#include "core/run_log.h"
#include "profile/profile.h"

static const char COMMAND_DIRECTORY[] = ".";

void RunPostInstallCommands(char* commandText, unsigned long capacity, const RunLimit& limit,
                            int watchWindows)
{
    char keyName[TEXT_CAPACITY];
    if (commandText[0] != '\0' && DeadlinePassed(limit.deadlineTick, ReadTickCount())) {
        LogLine("time limit spent: no post-install command runs");
        return;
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
            return;
        }
        LogLine("post-install %s: %s", keyName, commandText);
        StartedProcess command;
        command.job = limit.job;
        command.deadlineTick = limit.deadlineTick;
        command.watchWindows = watchWindows;
        const unsigned long startError = StartProcess(commandText, COMMAND_DIRECTORY, &command);
        LogStartOutcome(keyName, commandText, command, startError);
        if (startError == 0) {
            ++ran;
            unsigned long exitCode = 0;
            const int ended = WaitForProcessEnd(keyName, &command, limit.deadlineTick, &exitCode);
            if (ended == PROCESS_ENDED_AT_TIME_LIMIT) {
                LogLine("time limit passed during %s: no further post-install command runs; the "
                        "exit code stays the installer's outcome", keyName);
                return;
            }
            if (ended != PROCESS_EXIT_CODE_UNKNOWN && exitCode != 0)
                ++endedNonZero;
        } else {
            ++notStarted;
        }
        ReadPostInstallCommand(number + 1, commandText, capacity);
    }
    FormatPostInstallKey(number, keyName, sizeof keyName);
    LogLine("post-install chain done, %s is missing or empty: %u ran, %u of them ended with a "
            "non-zero exit code, %u could not be started",
            keyName, ran, endedNonZero, notStarted);
}
