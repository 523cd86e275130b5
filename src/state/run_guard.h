// One run at a time on a machine: every copy of the launcher, whatever set it
// stands in, shares the version markers and the status file.
#pragma once

#include "core/exit_codes.h"
#include "platform/platform.h"

// Takes the machine's run guard, before anything is removed or read, into
// *guard. Goes on when taken (an abandoned guard counts as free) or not to be
// had (*guard OS_NO_HANDLE: a guard of an owner that is not SYSTEM,
// Administrators or this account is a squat and is passed over; the log says
// so). OUTCOME_SETUP_RUNNING when another setup.exe holds it.
StepVerdict TakeRunGuard(OsHandle* guard);

// Gives the guard back, if taken: at the very end of the run, after its log.
void ReleaseRunGuard(OsHandle guard);
