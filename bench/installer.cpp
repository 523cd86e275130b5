// The installer every measured launcher starts: it records success in the
// status file, [Tessarin] InstallStatus=1 under
// <CommonFilesDir>\Novell\ni\data, and ends.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <string.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("CommonProgramFiles", path, sizeof path);
    static const char tail[] = "\\Novell\\ni\\data\\TessarinStatus.ini";
    if (length == 0 || length + sizeof tail > sizeof path)
        return 1;
    strcat(path, tail);
    // The folders exist: the bench creates them before the first run.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    static const char status[] = "[Tessarin]\r\nInstallStatus=1\r\n";
    DWORD written = 0;
    WriteFile(file, status, sizeof status - 1, &written, NULL);
    CloseHandle(file);
    return written == sizeof status - 1 ? 0 : 1;
}
