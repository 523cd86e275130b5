/* uxtheme.dll as an attacker would plant it beside a program: it does
 * nothing but note who loaded it. On DLL_PROCESS_ATTACH it appends one line,
 * "<process id> TAB <the loading program's path>", to planted-dll.log in the
 * folder named by LAUNCHER_E2E_RECORD_DIR (the test's scratch root; setup.exe
 * passes its environment on). Only kernel32, which is loaded already. */
#include <windows.h>

/* Writes value in decimal at out; returns the number of digits. */
static DWORD Decimal(DWORD value, char* out)
{
    char digits[16];
    DWORD n = 0;
    DWORD i;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    char path[MAX_PATH * 2];
    char line[MAX_PATH * 2 + 32];
    char program[MAX_PATH * 2];
    DWORD n;
    DWORD length;
    DWORD written = 0;
    HANDLE log;

    (void)instance;
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    n = GetEnvironmentVariableA("LAUNCHER_E2E_RECORD_DIR", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return TRUE;
    lstrcatA(path, "\\planted-dll.log");
    length = GetModuleFileNameA(NULL, program, sizeof program);
    if (length == 0 || length >= sizeof program) lstrcpyA(program, "?");
    length = Decimal(GetCurrentProcessId(), line);
    line[length++] = '\t';
    lstrcpyA(line + length, program);
    length += (DWORD)lstrlenA(program);
    line[length++] = '\n';
    log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE) return TRUE;
    WriteFile(log, line, length, &written, NULL);
    CloseHandle(log);
    return TRUE;
}
