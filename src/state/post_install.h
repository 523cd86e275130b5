// The post-install command chain.
#pragma once

#include "core/run_job.h"

// Runs the chain after the installer recorded success: commandText holds
// Command1 as read once the installer had ended, and its capacity bytes are
// reused for Command2, ... each read once the one before it has ended, until the first
// missing or empty one. A command that cannot be started is passed over;
// exit codes are logged and change nothing. Each command runs in limit's
// job; once the limit has passed no command starts, and the running one is
// ended: the run's outcome stays the installer's. watchWindows: log windows
// nobody can answer.
void RunPostInstallCommands(char* commandText, unsigned long capacity, const RunLimit& limit,
                            int watchWindows);
