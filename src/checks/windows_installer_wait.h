// Another installation holding Windows Installer makes the product's
// installer fail with 1618 after the markers are gone: with
// [GENERAL] WAIT_FOR_WINDOWS_INSTALLER the launcher waits for it first.
#pragma once

#include "core/exit_codes.h"

// Right before the installer starts. With seconds 0 asks nothing and goes
// on. Else tests once a second, for up to seconds, whether another
// installation holds Windows Installer: goes on once it is free,
// OUTCOME_INSTALLER_BUSY (logged) when it stayed busy. The wait ends at
// deadlineTick (0: none), the run's time limit, at the latest: then
// OUTCOME_TIME_LIMIT_PASSED.
StepVerdict WaitForWindowsInstaller(unsigned long seconds, unsigned long deadlineTick);
