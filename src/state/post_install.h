// The installer's status file and the post-install command chain.
#pragma once

// 0 after running the chain (an empty one too); 1 when the status file does
// not record success.
int RunPostInstallCommands(void);
