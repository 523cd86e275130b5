// After a successful installation, the profile's post-install commands run
// one after the other, each to its end.
#include "state/post_install.h"

#include "core/process_start.h"
#include "core/run_log.h"
#include "profile/profile.h"

static const char COMMAND_DIRECTORY[] = ".";

void RunPostInstallCommands(char* commandText, unsigned long capacity)
{
    char keyName[TEXT_CAPACITY];

    // Each key is read only once the previous command has ended, so a
    // command may still change the profile for the ones after it.
    unsigned long ran = 0;
    unsigned long endedNonZero = 0;
    unsigned long notStarted = 0;
    int number = 1;
    for (; commandText[0] != '\0'; ++number) {
        FormatPostInstallKey(number, keyName, sizeof keyName);
        LogLine("post-install %s: %s", keyName, commandText);
        StartedProcess command;
        const unsigned long startError = StartProcess(commandText, COMMAND_DIRECTORY, &command);
        LogStartOutcome(keyName, commandText, command, startError);
        if (startError == 0) {
            ++ran;
            unsigned long exitCode = 0;
            if (WaitForProcessEnd(keyName, &command, 0, &exitCode) && exitCode != 0)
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
