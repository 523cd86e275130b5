// Whether the installer's status file can be found at all.
#pragma once

#include "core/exit_codes.h"

// Goes on when CommonFilesDir is known. Without it the status file would be
// read from the current drive's root, where any user can plant a success:
// OUTCOME_NO_COMMON_FILES (logged), so that the run stops before the
// installer starts, since a machine changed but reported failed is the
// worse end.
StepVerdict CheckCommonFilesDir(void);
