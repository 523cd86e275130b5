// One run at a time on a machine: every copy of the launcher, whatever set it
// stands in, shares the version markers and the status file.
#pragma once

// Takes the machine's run guard, before anything is removed or read. 1 to go
// on: taken (an abandoned guard counts as free), or not to be had (a guard of
// an owner that is not SYSTEM, Administrators or this account is a squat and
// is passed over; the log says so). 0 when another setup.exe holds it: the
// SETUP_RUNNING box has been reported and the run's outcome set.
int TakeRunGuard(void);

// Gives the guard back, if taken: at the very end of the run, after its log.
void ReleaseRunGuard(void);
