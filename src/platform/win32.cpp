// The Win32 side of the seam. Each function is one call (or a fixed pair)
// with the caller's arguments passed through and the call's result passed
// back; nothing is decided here.
#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The logic spells Windows' numbers without <windows.h>; each must be Windows' own.
// The four handle values (OS_NO_HANDLE, OS_INVALID_HANDLE, OS_NO_KEY,
// OS_HKEY_LOCAL_MACHINE) are pointers, which C++ cannot compare at compile
// time; the seam contract tests compare them under Wine.
static_assert(OS_ERROR_SUCCESS == ERROR_SUCCESS, "OS_ERROR_SUCCESS");
static_assert(OS_KEY_READ == KEY_READ, "OS_KEY_READ");
static_assert(OS_GENERIC_READ == GENERIC_READ, "OS_GENERIC_READ");
static_assert(OS_FILE_APPEND_DATA == FILE_APPEND_DATA, "OS_FILE_APPEND_DATA");
static_assert(OS_FILE_SHARE_READ == FILE_SHARE_READ, "OS_FILE_SHARE_READ");
static_assert(OS_FILE_SHARE_WRITE == FILE_SHARE_WRITE, "OS_FILE_SHARE_WRITE");
static_assert(OS_FILE_SHARE_DELETE == FILE_SHARE_DELETE, "OS_FILE_SHARE_DELETE");
static_assert(OS_OPEN_EXISTING == OPEN_EXISTING, "OS_OPEN_EXISTING");
static_assert(OS_OPEN_ALWAYS == OPEN_ALWAYS, "OS_OPEN_ALWAYS");
static_assert(OS_FILE_ATTRIBUTE_READONLY == FILE_ATTRIBUTE_READONLY, "OS_FILE_ATTRIBUTE_READONLY");
static_assert(OS_INVALID_FILE_ATTRIBUTES == INVALID_FILE_ATTRIBUTES, "OS_INVALID_FILE_ATTRIBUTES");
static_assert(OS_STARTF_USESHOWWINDOW == STARTF_USESHOWWINDOW, "OS_STARTF_USESHOWWINDOW");
static_assert(OS_SW_SHOW == SW_SHOW, "OS_SW_SHOW");
static_assert(OS_NORMAL_PRIORITY_CLASS == NORMAL_PRIORITY_CLASS, "OS_NORMAL_PRIORITY_CLASS");
static_assert(OS_INFINITE == INFINITE, "OS_INFINITE");
static_assert(OS_MB_OK == MB_OK, "OS_MB_OK");
static_assert(OS_ENUM_CURRENT_SETTINGS == ENUM_CURRENT_SETTINGS, "OS_ENUM_CURRENT_SETTINGS");
static_assert(OS_WSF_VISIBLE == WSF_VISIBLE, "OS_WSF_VISIBLE");
static_assert(OS_LOAD_LIBRARY_SEARCH_SYSTEM32 == LOAD_LIBRARY_SEARCH_SYSTEM32,
              "OS_LOAD_LIBRARY_SEARCH_SYSTEM32");
static_assert(OS_CALL_MISSING != FALSE && OS_CALL_MISSING != TRUE, "OS_CALL_MISSING");
static_assert(OS_FIND_NAME_CAPACITY == MAX_PATH, "OS_FIND_NAME_CAPACITY");
static_assert(sizeof(((WIN32_FIND_DATAA*)0)->cFileName) == OS_FIND_NAME_CAPACITY,
              "OS_FIND_NAME_CAPACITY");

unsigned long ReadProfileString(const char* section, const char* key, const char* defaultText,
                                char* dest, unsigned long capacity, const char* file)
{
    return GetPrivateProfileStringA(section, key, defaultText, dest, capacity, file);
}

int ShowMessageBox(const char* text, const char* caption, unsigned long style)
{
    return MessageBoxA(NULL, text, caption, style);
}

unsigned long GetOwnModulePath(char* dest, unsigned long capacity)
{
    return GetModuleFileNameA(NULL, dest, capacity);
}

int SetCurrentDir(const char* directory)
{
    return SetCurrentDirectoryA(directory);
}

unsigned long GetCurrentDir(unsigned long capacity, char* dest)
{
    return GetCurrentDirectoryA(capacity, dest);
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

unsigned long LastOsError(void)
{
    return GetLastError();
}

int CreateProcessFor(char* commandLine, int inheritHandles, unsigned long creationFlags,
                     const char* workingDirectory, unsigned long startupFlags,
                     unsigned short showWindow, OsHandle* process, OsHandle* thread,
                     unsigned long* processId)
{
    STARTUPINFOA startup;
    PROCESS_INFORMATION started;
    ZeroMemory(&startup, sizeof startup);
    ZeroMemory(&started, sizeof started);
    startup.cb = sizeof startup;
    startup.dwFlags = startupFlags;
    startup.wShowWindow = showWindow;
    const BOOL created = CreateProcessA(NULL, commandLine, NULL, NULL, inheritHandles,
                                        creationFlags, NULL, workingDirectory, &startup, &started);
    if (created) {
        *process = started.hProcess;
        *thread = started.hThread;
        *processId = started.dwProcessId;
    }
    return created;
}

unsigned long WaitForObject(OsHandle handle, unsigned long milliseconds)
{
    return WaitForSingleObject(handle, milliseconds);
}

int GetProcessExitCode(OsHandle process, unsigned long* exitCode)
{
    DWORD code = 0;
    const BOOL got = GetExitCodeProcess(process, &code);
    *exitCode = code;
    return got;
}

int CloseOsHandle(OsHandle handle)
{
    return CloseHandle(handle);
}

OsHandle OpenFileHandle(const char* name, unsigned long desiredAccess, unsigned long shareMode,
                        unsigned long creationDisposition)
{
    return CreateFileA(name, desiredAccess, shareMode, NULL, creationDisposition, 0, NULL);
}

int WriteFileBytes(OsHandle file, const char* bytes, unsigned long count, unsigned long* written)
{
    DWORD done = 0;
    const BOOL wrote = WriteFile(file, bytes, count, &done, NULL);
    *written = done;
    return wrote;
}

unsigned long GetFileAttributesOf(const char* name)
{
    return GetFileAttributesA(name);
}

unsigned long ExpandEnvironment(const char* text, char* dest, unsigned long capacity)
{
    return ExpandEnvironmentStringsA(text, dest, capacity);
}

void GetLocalDateTime(OsLocalTime* now)
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    now->year = local.wYear;
    now->month = local.wMonth;
    now->day = local.wDay;
    now->hour = local.wHour;
    now->minute = local.wMinute;
    now->second = local.wSecond;
    now->milliseconds = local.wMilliseconds;
}

unsigned long GetOwnProcessId(void)
{
    return GetCurrentProcessId();
}

int EnumDisplayBitsPerPel(unsigned long modeNumber, unsigned short recordSize,
                          unsigned short driverExtra, unsigned long* bitsPerPel)
{
    DEVMODEA mode;
    ZeroMemory(&mode, sizeof mode);
    mode.dmSize = recordSize;
    mode.dmDriverExtra = driverExtra;
    mode.dmBitsPerPel = *bitsPerPel;
    const BOOL got = EnumDisplaySettingsA(NULL, modeNumber, &mode);
    *bitsPerPel = mode.dmBitsPerPel;
    return got;
}

int QueryWindowStationFlags(unsigned long* flags)
{
    USEROBJECTFLAGS station;
    ZeroMemory(&station, sizeof station);
    DWORD needed = 0;
    const BOOL got = GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &station,
                                               sizeof station, &needed);
    if (got)
        *flags = station.dwFlags;
    return got;
}

// Looked up rather than imported: setup.exe must still load where kernel32
// lacks them.
static FARPROC KernelFunction(const char* name)
{
    return GetProcAddress(GetModuleHandleA("kernel32.dll"), name);
}

int CallSetDefaultDllDirectories(unsigned long directoryFlags)
{
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesCall)(DWORD);
    SetDefaultDllDirectoriesCall call =
        (SetDefaultDllDirectoriesCall)(void*)KernelFunction("SetDefaultDllDirectories");
    if (call == NULL)
        return OS_CALL_MISSING;
    return call(directoryFlags);
}

int CallSetDllDirectory(const char* directory)
{
    typedef BOOL(WINAPI * SetDllDirectoryCall)(LPCSTR);
    SetDllDirectoryCall call = (SetDllDirectoryCall)(void*)KernelFunction("SetDllDirectoryA");
    if (call == NULL)
        return OS_CALL_MISSING;
    return call(directory);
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

long CloseRegistryKey(OsKey key)
{
    return RegCloseKey((HKEY)key);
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
    const BOOL next = FindNextFileA(search, &found);
    if (next)
        CopyFoundName(found, name);
    return next;
}

int CloseFind(OsHandle search)
{
    return FindClose(search);
}

int DeleteFileAt(const char* path)
{
    return DeleteFileA(path);
}
