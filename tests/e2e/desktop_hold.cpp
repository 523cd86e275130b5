// desktop_hold.exe [ready-file]
//
// Keeps a Wine prefix's desktop alive for a whole test run. Wine ends the
// desktop process (explorer.exe) about a second after the last program that
// uses it ends, and starts it again for the next one, which then inherits
// that program's output handles: under CTest, a test's pipe. The fixture
// starts this program once, with its output going to a file, so the desktop
// is up before the first test and stays up until wineserver -k ends the run.
//
// It owns no window; it attaches to the desktop, writes the ready file (if
// one is named) and then sleeps in its message loop.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    GetDesktopWindow();  // attaches this process to the desktop

    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc > 1) {
        HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    }

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
