// plain_box.exe [/protect]: the control for the planted-DLL test. It shows
// one message box, as setup.exe does when the client is missing. Plain, its
// DLL search is the default one, so a uxtheme.dll planted beside it is taken
// when the box loads uxtheme. With /protect it first limits late loads to
// the system folder, as a protected program does.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    if (std::strstr(commandLine, "/protect") &&
        !SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return 2;
    MessageBoxA(nullptr, "One box, as setup.exe shows one.", "Planted DLL control", MB_OK);
    return 0;
}
