// The display's colour depth.
#pragma once

#include "core/exit_codes.h"

// The colour-depth step: OUTCOME_TOO_FEW_COLOURS for 4 bits per pixel or
// fewer (a query that writes nothing reads as 4), else OUTCOME_SUCCESS.
// Passed over where nobodySeesTheStation (a service's station, session 0
// since Windows Vista); with unattended set, also where the display does not
// answer.
StepVerdict CheckColorDepth(int nobodySeesTheStation, int unattended);
