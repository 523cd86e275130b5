// Only the installer's start and the wait: what a process start costs here,
// for comparison with the display query.
#include "start_installer.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return StartInstallerAndWait();
}
