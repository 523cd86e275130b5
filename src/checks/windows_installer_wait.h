// Another installation holding Windows Installer makes the product's
// installer fail with 1618 after the markers are gone: with
// [GENERAL] WAIT_FOR_WINDOWS_INSTALLER the launcher waits for it first.
#pragma once

// Right before the installer starts. With seconds 0 asks nothing and
// returns 1. Else tests once a second, for up to seconds, whether another
// installation holds Windows Installer: 1 once it is free, 0 when it stayed
// busy (logged, the run's outcome set).
int WindowsInstallerAllowsRun(unsigned long seconds);
