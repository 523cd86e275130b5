// After a successful installation, the profile's post-install commands run
// one after the other, each to its end or to the run's time limit.
#include "state/post_install.h"

#include <string.h>

#include "core/process_wait.h"
#include "core/run_job.h"
#include "core/ticks.h"
#include "log/run_log.h"
#include "profile/profile.h"

static const char COMMAND_DIRECTORY[] = ".";

// The time limit stops the chain at Command<number>: kept from starting, or
// ended while it ran.
static ChainResult CutAt(ChainResult chain, int number, int ended)
{
    char keyName[TEXT_CAPACITY];
    FormatPostInstallKey(number, keyName, sizeof keyName);
    LogLineOf(SEVERITY_WARNING, "time limit %s %s: %s the commands after it do not run",
            ended ? "passed during" : "spent before", keyName,
            ended ? "it was ended, and" : "it and");
    chain.cutAt = number;
    chain.cutWhileRunning = ended;
    return chain;
}

ChainResult RunPostInstallCommands(char* commandText, unsigned long capacity,
                                   const RunLimit& limit, int watchWindows)
{
    ChainResult chain;
    memset(&chain, 0, sizeof chain);
    char keyName[TEXT_CAPACITY];
    // Each key is read only once the previous command has ended, so a
    // command may still change the profile for the ones after it.
    int number = 1;
    for (; commandText[0] != '\0'; ++number) {
        FormatPostInstallKey(number, keyName, sizeof keyName);
        if (DeadlinePassed(limit.deadlineTick, ReadTickCount()))
            return CutAt(chain, number, 0);
        LogLine("post-install %s: %s", keyName, commandText);
        StartedProcess command;
        command.job = limit.job;
        command.deadlineTick = limit.deadlineTick;
        command.watchWindows = watchWindows;
        const unsigned long startError = StartProcess(commandText, COMMAND_DIRECTORY, &command);
        LogStartOutcome(keyName, commandText, command, startError);
        if (startError == 0) {
            ++chain.ran;
            const ProcessEnd end = WaitForProcessEnd(keyName, &command);
            if (end.state == PROCESS_ENDED_BY_LIMIT)
                return CutAt(chain, number, 1);
            if (end.state == PROCESS_ENDED && end.exitCode != 0)
                ++chain.endedNonZero;
        } else {
            ++chain.notStarted;
        }
        ReadPostInstallCommand(number + 1, commandText, capacity);
    }
    FormatPostInstallKey(number, keyName, sizeof keyName);
    LogLine("post-install chain done, %s is missing or empty: %u ran, %u of them ended with a "
            "non-zero exit code, %u could not be started",
            keyName, chain.ran, chain.endedNonZero, chain.notStarted);
    return chain;
}
