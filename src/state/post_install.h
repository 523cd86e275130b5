// The installer's status file and the post-install command chain.
#pragma once

// Notes how the status file stands (there or not, size, creation and last
// write) right before the installer starts, so that after it a record this
// run wrote can be told from one an earlier run left.
void NoteStatusFileBeforeInstaller(void);

#include "core/run_job.h"

// After the installer has ended: 0 after running the chain (an empty one
// too); 1 when the status file does not record success, or records only an
// earlier run's success while the installer ended with a failure. Sets the
// run's outcome either way. Each command runs in limit's job; once the
// limit has passed no command starts, and the running one is ended: the
// outcome stays the installer's.
int RunPostInstallCommands(const RunLimit& limit);
