// The floor for a launcher of this kind: the one display query no such
// launcher can skip, then the installer started and waited for. No profile,
// no registry, no markers, no template, no post-install commands.
#include "start_installer.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    DEVMODEA mode;
    ZeroMemory(&mode, sizeof mode);
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS, &mode);
    return StartInstallerAndWait();
}
