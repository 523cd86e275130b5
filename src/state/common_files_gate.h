// Whether the installer's status file can be found at all.
#pragma once

// 1 when CommonFilesDir is known. Without it the status file would be read
// from the current drive's root, where any user can plant a success: the run
// stops before the installer starts (logged, the run's outcome set), since a
// machine changed but reported failed is the worse end. Returns 0 then.
int CommonFilesDirAllowsRun(void);
