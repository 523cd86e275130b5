// The Win32 side of the seam. Each function is one call (or a fixed pair)
// with the caller's arguments passed through; nothing is decided here.
#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

void ReadProfileString(const char* section, const char* key, const char* defaultText,
                       char* dest, unsigned long capacity, const char* file)
{
    GetPrivateProfileStringA(section, key, defaultText, dest, capacity, file);
}

void ShowMessageBox(const char* text, const char* caption)
{
    MessageBoxA(NULL, text, caption, MB_OK);
}

void GetOwnModulePath(char* dest, unsigned long capacity)
{
    GetModuleFileNameA(NULL, dest, capacity);
}

void SetCurrentDir(const char* directory)
{
    SetCurrentDirectoryA(directory);
}

void GetCurrentDir(unsigned long capacity, char* dest)
{
    GetCurrentDirectoryA(capacity, dest);
}

unsigned short GetSystemLanguageId(void)
{
    return GetSystemDefaultLangID();
}

const char* GetProcessCommandLine(void)
{
    return GetCommandLineA();
}

int IsLeadByte(unsigned char byte)
{
    return IsDBCSLeadByte(byte);
}

int CreateProcessFor(char* commandLine, int inheritHandles, unsigned long creationFlags,
                     const char* workingDirectory, unsigned long startupFlags,
                     unsigned short showWindow, OsHandle* process, OsHandle* thread)
{
    STARTUPINFOA startup;
    PROCESS_INFORMATION started;
    ZeroMemory(&startup, sizeof startup);
    ZeroMemory(&started, sizeof started);
    startup.cb = sizeof startup;
    startup.dwFlags = startupFlags;
    startup.wShowWindow = showWindow;
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, inheritHandles, creationFlags, NULL,
                        workingDirectory, &startup, &started))
        return 0;
    *process = started.hProcess;
    *thread = started.hThread;
    return 1;
}

void WaitForProcessEnd(OsHandle process)
{
    WaitForSingleObject(process, INFINITE);
}

void CloseOsHandle(OsHandle handle)
{
    CloseHandle(handle);
}

OsHandle OpenFileHandle(const char* name, unsigned long desiredAccess, unsigned long shareMode,
                        unsigned long creationDisposition)
{
    return CreateFileA(name, desiredAccess, shareMode, NULL, creationDisposition, 0, NULL);
}

unsigned long GetFileAttributesOf(const char* name)
{
    return GetFileAttributesA(name);
}

void EnumDisplayBitsPerPel(unsigned long modeNumber, unsigned short recordSize,
                           unsigned short driverExtra, unsigned long* bitsPerPel)
{
    DEVMODEA mode;
    ZeroMemory(&mode, sizeof mode);
    mode.dmSize = recordSize;
    mode.dmDriverExtra = driverExtra;
    mode.dmBitsPerPel = *bitsPerPel;
    EnumDisplaySettingsA(NULL, modeNumber, &mode);
    *bitsPerPel = mode.dmBitsPerPel;
}

long OpenRegistryKey(OsKey parent, const char* subKey, unsigned long access, OsKey* result)
{
    return RegOpenKeyExA((HKEY)parent, subKey, 0, access, (HKEY*)result);
}

long QueryRegistryValue(OsKey key, const char* valueName, unsigned long* type,
                        unsigned char* data, unsigned long* size)
{
    return RegQueryValueExA((HKEY)key, valueName, NULL, type, data, size);
}

void CloseRegistryKey(OsKey key)
{
    RegCloseKey((HKEY)key);
}

static void CopyFoundName(const WIN32_FIND_DATAA& found, char name[OS_FIND_NAME_CAPACITY])
{
    lstrcpynA(name, found.cFileName, OS_FIND_NAME_CAPACITY);
}

OsHandle FindFirstEntry(const char* pattern, char name[OS_FIND_NAME_CAPACITY])
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE)
        CopyFoundName(found, name);
    return search;
}

int FindNextEntry(OsHandle search, char name[OS_FIND_NAME_CAPACITY])
{
    WIN32_FIND_DATAA found;
    if (!FindNextFileA(search, &found))
        return 0;
    CopyFoundName(found, name);
    return 1;
}

void CloseFind(OsHandle search)
{
    FindClose(search);
}

void DeleteFileAt(const char* path)
{
    DeleteFileA(path);
}
