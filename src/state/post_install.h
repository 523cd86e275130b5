// The post-install command chain.
#pragma once

#include "core/run_job.h"

// What the chain did.
struct ChainResult {
    unsigned long ran;            // commands started
    unsigned long endedNonZero;   // of those, ended by themselves with a code other than 0
    unsigned long notStarted;     // commands that could not be started
    int cutAt;                    // the command the time limit ended or kept from
                                  // starting (Command<cutAt>), 0 when it cut none
    int cutWhileRunning;          // Command<cutAt> had started and was ended
};

// Runs the chain after the installer recorded success: commandText holds
// Command1 as read once the installer had ended, and its capacity bytes are
// reused for Command2, ... each read once the one before it has ended, until
// the first missing or empty one. A command that cannot be started is passed
// over; exit codes are logged. Each command runs in limit's job; once the
// limit has passed no command starts, and the running one is ended.
// watchWindows: log windows nobody can answer.
ChainResult RunPostInstallCommands(char* commandText, unsigned long capacity,
                                   const RunLimit& limit, int watchWindows);
