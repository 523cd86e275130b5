// The installer's status file and the post-install command chain.
#pragma once

// Notes how the status file stands (there or not, size, creation and last
// write) right before the installer starts, so that after it a record this
// run wrote can be told from one an earlier run left.
void NoteStatusFileBeforeInstaller(void);

// After the installer has ended: 0 after running the chain (an empty one
// too); 1 when the status file does not record success, or records only an
// earlier run's success while the installer ended with a failure. Sets the
// run's outcome either way.
int RunPostInstallCommands(void);
