// The Win32 side of the seam. Each function is one call (or a fixed pair)
// with the caller's arguments passed through and the call's result passed
// back; nothing is decided here.
#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <sddl.h>
#include <aclapi.h>
#include <winternl.h>

// The logic spells Windows' numbers without <windows.h>; each must be Windows' own.
// The four handle values (OS_NO_HANDLE, OS_INVALID_HANDLE, OS_NO_KEY,
// OS_HKEY_LOCAL_MACHINE) are pointers, which C++ cannot compare at compile
// time; the seam contract tests compare them under Wine.
static_assert(OS_ERROR_SUCCESS == ERROR_SUCCESS, "OS_ERROR_SUCCESS");
static_assert(OS_ERROR_MORE_DATA == ERROR_MORE_DATA, "OS_ERROR_MORE_DATA");
static_assert(OS_KEY_READ == KEY_READ, "OS_KEY_READ");
static_assert(OS_KEY_WOW64_64KEY == KEY_WOW64_64KEY, "OS_KEY_WOW64_64KEY");
static_assert(OS_KEY_SET_VALUE == KEY_SET_VALUE && OS_KEY_QUERY_VALUE == KEY_QUERY_VALUE, "keys");
static_assert(OS_REG_DWORD == REG_DWORD && OS_REG_QWORD == REG_QWORD && OS_REG_SZ == REG_SZ &&
                  OS_REG_EXPAND_SZ == REG_EXPAND_SZ,
              "value types");
static_assert(OS_EVENTLOG_ERROR_TYPE == EVENTLOG_ERROR_TYPE &&
                  OS_EVENTLOG_WARNING_TYPE == EVENTLOG_WARNING_TYPE &&
                  OS_EVENTLOG_INFORMATION_TYPE == EVENTLOG_INFORMATION_TYPE,
              "event types");
static_assert(OS_PROCESS_QUERY_LIMITED_INFORMATION == PROCESS_QUERY_LIMITED_INFORMATION,
              "OS_PROCESS_QUERY_LIMITED_INFORMATION");
static_assert(OS_PROCESS_QUERY_INFORMATION == PROCESS_QUERY_INFORMATION,
              "OS_PROCESS_QUERY_INFORMATION");
static_assert(OS_GENERIC_READ == GENERIC_READ, "OS_GENERIC_READ");
static_assert(OS_FILE_APPEND_DATA == FILE_APPEND_DATA, "OS_FILE_APPEND_DATA");
static_assert(OS_FILE_SHARE_READ == FILE_SHARE_READ, "OS_FILE_SHARE_READ");
static_assert(OS_FILE_SHARE_WRITE == FILE_SHARE_WRITE, "OS_FILE_SHARE_WRITE");
static_assert(OS_FILE_SHARE_DELETE == FILE_SHARE_DELETE, "OS_FILE_SHARE_DELETE");
static_assert(OS_OPEN_EXISTING == OPEN_EXISTING, "OS_OPEN_EXISTING");
static_assert(OS_OPEN_ALWAYS == OPEN_ALWAYS, "OS_OPEN_ALWAYS");
static_assert(OS_FILE_ATTRIBUTE_READONLY == FILE_ATTRIBUTE_READONLY, "OS_FILE_ATTRIBUTE_READONLY");
static_assert(OS_FILE_ATTRIBUTE_DIRECTORY == FILE_ATTRIBUTE_DIRECTORY, "OS_FILE_ATTRIBUTE_DIRECTORY");
static_assert(OS_FILE_ATTRIBUTE_REPARSE_POINT == FILE_ATTRIBUTE_REPARSE_POINT,
              "OS_FILE_ATTRIBUTE_REPARSE_POINT");
static_assert(OS_FILE_FLAG_OPEN_REPARSE_POINT == FILE_FLAG_OPEN_REPARSE_POINT,
              "OS_FILE_FLAG_OPEN_REPARSE_POINT");
static_assert(OS_FILE_FLAG_BACKUP_SEMANTICS == FILE_FLAG_BACKUP_SEMANTICS,
              "OS_FILE_FLAG_BACKUP_SEMANTICS");
static_assert(OS_FILE_LIST_DIRECTORY == FILE_LIST_DIRECTORY, "OS_FILE_LIST_DIRECTORY");
static_assert(OS_FILE_TRAVERSE == FILE_TRAVERSE, "OS_FILE_TRAVERSE");
static_assert(OS_DRIVE_REMOTE == DRIVE_REMOTE, "OS_DRIVE_REMOTE");
static_assert(OS_MB_ERR_INVALID_CHARS == MB_ERR_INVALID_CHARS, "OS_MB_ERR_INVALID_CHARS");
static_assert(OS_ERROR_ALREADY_EXISTS == ERROR_ALREADY_EXISTS, "OS_ERROR_ALREADY_EXISTS");
static_assert(sizeof(OsWideChar) == sizeof(WCHAR), "OsWideChar");
static_assert(OS_ERROR_FILE_NOT_FOUND == ERROR_FILE_NOT_FOUND, "OS_ERROR_FILE_NOT_FOUND");
static_assert(OS_ERROR_PATH_NOT_FOUND == ERROR_PATH_NOT_FOUND, "OS_ERROR_PATH_NOT_FOUND");
static_assert(OS_ERROR_ACCESS_DENIED == ERROR_ACCESS_DENIED, "OS_ERROR_ACCESS_DENIED");
static_assert(OS_ERROR_ALREADY_EXISTS == ERROR_ALREADY_EXISTS, "OS_ERROR_ALREADY_EXISTS");
static_assert(OS_SYNCHRONIZE == SYNCHRONIZE, "OS_SYNCHRONIZE");
static_assert(OS_MUTANT_QUERY_STATE == MUTANT_QUERY_STATE, "OS_MUTANT_QUERY_STATE");
static_assert(OS_MUTANT_QUERY_STATE == MUTEX_MODIFY_STATE, "MUTEX_MODIFY_STATE");
static_assert(OS_WAIT_OBJECT_0 == WAIT_OBJECT_0, "OS_WAIT_OBJECT_0");
static_assert(OS_WAIT_ABANDONED == WAIT_ABANDONED, "OS_WAIT_ABANDONED");
static_assert(OS_WAIT_TIMEOUT == WAIT_TIMEOUT, "OS_WAIT_TIMEOUT");
static_assert(OS_FORMAT_MESSAGE_IGNORE_INSERTS == FORMAT_MESSAGE_IGNORE_INSERTS,
              "OS_FORMAT_MESSAGE_IGNORE_INSERTS");
static_assert(OS_FORMAT_MESSAGE_FROM_SYSTEM == FORMAT_MESSAGE_FROM_SYSTEM,
              "OS_FORMAT_MESSAGE_FROM_SYSTEM");
static_assert(OS_TIME_ZONE_ID_STANDARD == TIME_ZONE_ID_STANDARD, "OS_TIME_ZONE_ID_STANDARD");
static_assert(OS_TIME_ZONE_ID_DAYLIGHT == TIME_ZONE_ID_DAYLIGHT, "OS_TIME_ZONE_ID_DAYLIGHT");
static_assert(OS_TIME_ZONE_ID_INVALID == TIME_ZONE_ID_INVALID, "OS_TIME_ZONE_ID_INVALID");
static_assert(OS_IMAGE_FILE_MACHINE_UNKNOWN == IMAGE_FILE_MACHINE_UNKNOWN, "machine");
static_assert(OS_IMAGE_FILE_MACHINE_I386 == IMAGE_FILE_MACHINE_I386, "machine");
static_assert(OS_IMAGE_FILE_MACHINE_AMD64 == IMAGE_FILE_MACHINE_AMD64, "machine");
static_assert(OS_IMAGE_FILE_MACHINE_ARM64 == 0xAA64, "machine");
static_assert(OS_PROCESSOR_ARCHITECTURE_INTEL == PROCESSOR_ARCHITECTURE_INTEL, "architecture");
static_assert(OS_PROCESSOR_ARCHITECTURE_IA64 == PROCESSOR_ARCHITECTURE_IA64, "architecture");
static_assert(OS_PROCESSOR_ARCHITECTURE_AMD64 == PROCESSOR_ARCHITECTURE_AMD64, "architecture");
static_assert(OS_PROCESSOR_ARCHITECTURE_ARM64 == 12, "architecture");
static_assert(OS_INVALID_FILE_ATTRIBUTES == INVALID_FILE_ATTRIBUTES, "OS_INVALID_FILE_ATTRIBUTES");
static_assert(OS_STARTF_USESHOWWINDOW == STARTF_USESHOWWINDOW, "OS_STARTF_USESHOWWINDOW");
static_assert(OS_SW_SHOW == SW_SHOW, "OS_SW_SHOW");
static_assert(OS_NORMAL_PRIORITY_CLASS == NORMAL_PRIORITY_CLASS, "OS_NORMAL_PRIORITY_CLASS");
static_assert(OS_INFINITE == INFINITE, "OS_INFINITE");
static_assert(OS_MB_OK == MB_OK, "OS_MB_OK");
static_assert(OS_WC_NO_BEST_FIT_CHARS == WC_NO_BEST_FIT_CHARS, "OS_WC_NO_BEST_FIT_CHARS");
static_assert(sizeof(OsWideChar) == sizeof(WCHAR), "OsWideChar");
static_assert(OS_CREATE_SUSPENDED == CREATE_SUSPENDED, "OS_CREATE_SUSPENDED");
static_assert(OS_STILL_ACTIVE == STILL_ACTIVE, "OS_STILL_ACTIVE");
static_assert(OS_JOB_OBJECT_LIMIT_BREAKAWAY_OK == JOB_OBJECT_LIMIT_BREAKAWAY_OK,
              "OS_JOB_OBJECT_LIMIT_BREAKAWAY_OK");
static_assert(OS_SMTO_ABORTIFHUNG == SMTO_ABORTIFHUNG, "OS_SMTO_ABORTIFHUNG");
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

// UTF-16 text passes the seam as char16_t, which Windows spells WCHAR.
static const WCHAR* Wide(const OsWideChar* text)
{
    return (const WCHAR*)text;
}

unsigned long GetOwnModulePathWide(OsWideChar* dest, unsigned long capacity)
{
    return GetModuleFileNameW(NULL, (WCHAR*)dest, capacity);
}

int SetCurrentDirWide(const OsWideChar* directory)
{
    return SetCurrentDirectoryW(Wide(directory));
}

unsigned long GetShortPathWide(const OsWideChar* longPath, OsWideChar* dest,
                               unsigned long capacity)
{
    return GetShortPathNameW(Wide(longPath), (WCHAR*)dest, capacity);
}

int ConvertToAnsi(unsigned long flags, const OsWideChar* text, char* dest, int capacity)
{
    return WideCharToMultiByte(CP_ACP, flags, Wide(text), -1, dest, capacity, NULL, NULL);
}

int ConvertToUtf8(const OsWideChar* text, char* dest, int capacity)
{
    return WideCharToMultiByte(CP_UTF8, 0, Wide(text), -1, dest, capacity, NULL, NULL);
}

int ConvertFromAnsi(unsigned long flags, const char* text, OsWideChar* dest, int capacity)
{
    return MultiByteToWideChar(CP_ACP, flags, text, -1, (WCHAR*)dest, capacity);
}

unsigned long GetCurrentDir(unsigned long capacity, char* dest)
{
    return GetCurrentDirectoryA(capacity, dest);
}

unsigned short GetSystemLanguageId(void)
{
    return GetSystemDefaultLangID();
}

void EndProcess(unsigned long exitCode)
{
    ExitProcess(exitCode);
}

const char* GetProcessCommandLine(void)
{
    return GetCommandLineA();
}

const OsWideChar* GetProcessCommandLineWide(void)
{
    return (const OsWideChar*)GetCommandLineW();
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

int CreateProcessForWide(OsWideChar* commandLine, int inheritHandles, unsigned long creationFlags,
                         const OsWideChar* workingDirectory, unsigned long startupFlags,
                         unsigned short showWindow, OsHandle* process, OsHandle* thread,
                         unsigned long* processId)
{
    STARTUPINFOW startup;
    PROCESS_INFORMATION started;
    ZeroMemory(&startup, sizeof startup);
    ZeroMemory(&started, sizeof started);
    startup.cb = sizeof startup;
    startup.dwFlags = startupFlags;
    startup.wShowWindow = showWindow;
    const BOOL created =
        CreateProcessW(NULL, (WCHAR*)commandLine, NULL, NULL, inheritHandles, creationFlags, NULL,
                       Wide(workingDirectory), &startup, &started);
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
                        unsigned long creationDisposition, unsigned long flagsAndAttributes)
{
    return CreateFileA(name, desiredAccess, shareMode, NULL, creationDisposition,
                       flagsAndAttributes, NULL);
}

OsHandle OpenFileHandleWide(const OsWideChar* name, unsigned long desiredAccess,
                            unsigned long shareMode, unsigned long creationDisposition,
                            unsigned long flagsAndAttributes)
{
    return CreateFileW(Wide(name), desiredAccess, shareMode, NULL, creationDisposition,
                       flagsAndAttributes, NULL);
}

static unsigned long long Join(DWORD high, DWORD low)
{
    return ((unsigned long long)high << 32) | low;
}

int GetFileStamp(const char* name, OsFileStamp* stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    ZeroMemory(&data, sizeof data);
    const BOOL got = GetFileAttributesExA(name, GetFileExInfoStandard, &data);
    if (got) {
        stamp->attributes = data.dwFileAttributes;
        stamp->size = Join(data.nFileSizeHigh, data.nFileSizeLow);
        stamp->creationTime = Join(data.ftCreationTime.dwHighDateTime,
                                   data.ftCreationTime.dwLowDateTime);
        stamp->lastWriteTime = Join(data.ftLastWriteTime.dwHighDateTime,
                                    data.ftLastWriteTime.dwLowDateTime);
    }
    return got;
}

int FileTimeToLocalDateTime(unsigned long long fileTime, OsLocalTime* local)
{
    FILETIME utc;
    FILETIME localFileTime;
    SYSTEMTIME parts;
    utc.dwHighDateTime = (DWORD)(fileTime >> 32);
    utc.dwLowDateTime = (DWORD)fileTime;
    if (!FileTimeToLocalFileTime(&utc, &localFileTime) || !FileTimeToSystemTime(&localFileTime, &parts))
        return 0;
    local->year = parts.wYear;
    local->month = parts.wMonth;
    local->day = parts.wDay;
    local->hour = parts.wHour;
    local->minute = parts.wMinute;
    local->second = parts.wSecond;
    local->milliseconds = parts.wMilliseconds;
    return 1;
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

unsigned long GetFileAttributesOfWide(const OsWideChar* name)
{
    return GetFileAttributesW(Wide(name));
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

unsigned int ReadTickCount(void)
{
    return GetTickCount();
}

unsigned long FormatSystemMessage(unsigned long flags, unsigned long code,
                                  unsigned long languageId, char* dest, unsigned long capacity)
{
    return FormatMessageA(flags, NULL, code, languageId, dest, capacity, NULL);
}

int GetComputerNameText(char* dest, unsigned long* size)
{
    DWORD inOut = *size;
    const BOOL got = GetComputerNameA(dest, &inOut);
    *size = inOut;
    return got;
}

int GetUserNameText(char* dest, unsigned long* size)
{
    DWORD inOut = *size;
    const BOOL got = GetUserNameA(dest, &inOut);
    *size = inOut;
    return got;
}

// TOKEN_USER and TOKEN_OWNER both begin with the SID's pointer.
static int TokenSidText(TOKEN_INFORMATION_CLASS which, char* dest, unsigned long capacity)
{
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return 0;
    // The structure with its SID: a SID has at most 68 bytes.
    union {
        TOKEN_USER user;
        TOKEN_OWNER owner;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } info;
    DWORD needed = 0;
    char* text = NULL;
    int got = GetTokenInformation(token, which, &info, sizeof info, &needed) &&
              ConvertSidToStringSidA(which == TokenUser ? info.user.User.Sid : info.owner.Owner,
                                     &text);
    if (got) {
        lstrcpynA(dest, text, (int)capacity);
        LocalFree(text);
    }
    CloseHandle(token);
    return got;
}

int GetProcessUserSidText(char* dest, unsigned long capacity)
{
    return TokenSidText(TokenUser, dest, capacity);
}

int GetProcessOwnerSidText(char* dest, unsigned long capacity)
{
    return TokenSidText(TokenOwner, dest, capacity);
}

OsHandle CreateMutexWithAccess(const char* name, const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                              NULL))
        return OS_NO_HANDLE;
    SECURITY_ATTRIBUTES security;
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = descriptor;
    security.bInheritHandle = FALSE;
    HANDLE mutex = CreateMutexA(&security, FALSE, name);
    // The caller reads CreateMutexA's error (ERROR_ALREADY_EXISTS), not LocalFree's.
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return mutex;
}

OsHandle OpenMutexFor(unsigned long access, const char* name)
{
    return OpenMutexA(access, FALSE, name);
}

int ReleaseMutexHeld(OsHandle mutex)
{
    return ReleaseMutex(mutex);
}

long QueryMutantCount(OsHandle mutex, long* currentCount)
{
    // MUTANT_BASIC_INFORMATION, and MutantBasicInformation (0) of
    // MUTANT_INFORMATION_CLASS, as ntdll declares them.
    struct MutantBasicInformation {
        LONG CurrentCount;
        BOOLEAN OwnedByCaller;
        BOOLEAN AbandonedState;
    };
    typedef LONG(NTAPI * NtQueryMutantCall)(HANDLE, int, PVOID, ULONG, PULONG);
    NtQueryMutantCall call = (NtQueryMutantCall)(void*)GetProcAddress(
        GetModuleHandleA("ntdll.dll"), "NtQueryMutant");
    if (call == NULL)
        return OS_STATUS_NOT_IMPLEMENTED;
    MutantBasicInformation info;
    ZeroMemory(&info, sizeof info);
    const LONG status = call(mutex, 0, &info, sizeof info, NULL);
    if (status == 0)
        *currentCount = info.CurrentCount;
    return status;
}

int GetObjectOwnerSidText(OsHandle object, char* dest, unsigned long capacity)
{
    PSID owner = NULL;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, NULL, NULL,
                        NULL, &descriptor) != ERROR_SUCCESS)
        return 0;
    char* text = NULL;
    const int got = owner != NULL && ConvertSidToStringSidA(owner, &text);
    if (got) {
        lstrcpynA(dest, text, (int)capacity);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return got;
}

void SleepFor(unsigned long milliseconds)
{
    Sleep(milliseconds);
}

int GetProcessElevation(unsigned long* elevated)
{
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return 0;
    TOKEN_ELEVATION elevation;
    elevation.TokenIsElevated = 0;
    DWORD needed = 0;
    const BOOL got =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &needed);
    if (got)
        *elevated = elevation.TokenIsElevated;
    CloseHandle(token);
    return got;
}

int GetOwnSessionId(unsigned long* sessionId)
{
    DWORD id = 0;
    const BOOL got = ProcessIdToSessionId(GetCurrentProcessId(), &id);
    if (got)
        *sessionId = id;
    return got;
}

int QueryWindowsVersion(unsigned long* major, unsigned long* minor, unsigned long* build)
{
    typedef LONG(WINAPI * RtlGetVersionCall)(OSVERSIONINFOW*);
    RtlGetVersionCall call =
        (RtlGetVersionCall)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion");
    if (call == NULL)
        return OS_CALL_MISSING;
    OSVERSIONINFOW version;
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    if (call(&version) != 0)
        return 0;
    *major = version.dwMajorVersion;
    *minor = version.dwMinorVersion;
    *build = version.dwBuildNumber;
    return 1;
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

int CallIsWow64Process2(unsigned short* processMachine, unsigned short* nativeMachine)
{
    typedef BOOL(WINAPI * IsWow64Process2Call)(HANDLE, USHORT*, USHORT*);
    IsWow64Process2Call call = (IsWow64Process2Call)(void*)KernelFunction("IsWow64Process2");
    if (call == NULL)
        return OS_CALL_MISSING;
    return call(GetCurrentProcess(), processMachine, nativeMachine);
}

int CallIsWow64Process(int* wow64)
{
    typedef BOOL(WINAPI * IsWow64ProcessCall)(HANDLE, BOOL*);
    IsWow64ProcessCall call = (IsWow64ProcessCall)(void*)KernelFunction("IsWow64Process");
    if (call == NULL)
        return OS_CALL_MISSING;
    BOOL under = FALSE;
    const BOOL got = call(GetCurrentProcess(), &under);
    if (got)
        *wow64 = under;
    return got;
}

unsigned short GetNativeProcessorArchitecture(void)
{
    SYSTEM_INFO info;
    ZeroMemory(&info, sizeof info);
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture;
}

unsigned short GetUserLanguageId(void)
{
    return GetUserDefaultLangID();
}

unsigned long GetAnsiCodePage(void)
{
    return GetACP();
}

unsigned long QueryTimeZoneBiases(long* bias, long* standardBias, long* daylightBias)
{
    TIME_ZONE_INFORMATION zone;
    ZeroMemory(&zone, sizeof zone);
    const DWORD id = GetTimeZoneInformation(&zone);
    *bias = zone.Bias;
    *standardBias = zone.StandardBias;
    *daylightBias = zone.DaylightBias;
    return id;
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

long CreateVolatileRegistryKey(OsKey parent, const char* subKey, unsigned long access,
                               OsKey* result)
{
    HKEY key = NULL;
    const LONG status = RegCreateKeyExA((HKEY)parent, subKey, 0, NULL, REG_OPTION_VOLATILE,
                                        access, NULL, &key, NULL);
    if (status == ERROR_SUCCESS)
        *result = key;
    return status;
}

long CreateRegistryKey(OsKey parent, const char* subKey, unsigned long access, OsKey* result,
                       int* created)
{
    HKEY key = NULL;
    DWORD disposition = 0;
    const LONG status = RegCreateKeyExA((HKEY)parent, subKey, 0, NULL, REG_OPTION_NON_VOLATILE,
                                        access, NULL, &key, &disposition);
    if (status == ERROR_SUCCESS) {
        *result = key;
        *created = disposition == REG_CREATED_NEW_KEY;
    }
    return status;
}

int ReportOneEvent(const OsWideChar* source, unsigned short type, unsigned long eventId,
                   const OsWideChar* text)
{
    HANDLE log = RegisterEventSourceW(NULL, Wide(source));
    if (log == NULL)
        return 0;
    LPCWSTR strings[1] = {Wide(text)};
    const BOOL reported = ReportEventW(log, type, 0, eventId, NULL, 1, 0, strings, NULL);
    const DWORD error = GetLastError();
    DeregisterEventSource(log);
    SetLastError(error);
    return reported;
}

long SetRegistryValue(OsKey key, const char* valueName, unsigned long type,
                      const unsigned char* data, unsigned long size)
{
    return RegSetValueExA((HKEY)key, valueName, 0, type, data, size);
}

long DeleteRegistryKey(OsKey parent, const char* subKey, unsigned long view)
{
    return RegDeleteKeyExA((HKEY)parent, subKey, view, 0);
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

// ----- wide calls -------------------------------------------------------------------


int GetHandleFileSize(OsHandle file, unsigned long long* size)
{
    LARGE_INTEGER value;
    value.QuadPart = 0;
    const BOOL got = GetFileSizeEx(file, &value);
    *size = (unsigned long long)value.QuadPart;
    return got;
}

int ReadFileBytes(OsHandle file, char* dest, unsigned long count, unsigned long* read)
{
    return ReadFile(file, dest, count, read, NULL);
}

// FILE_RENAME_INFO ends in the name: room for the longest path the log takes.
static const DWORD RENAME_NAME_CAPACITY = 512;
static union {
    FILE_RENAME_INFO info;
    char room[sizeof(FILE_RENAME_INFO) + RENAME_NAME_CAPACITY * sizeof(WCHAR)];
} RenameRequest;

int RenameFileByHandle(OsHandle file, const OsWideChar* newPath)
{
    ZeroMemory(&RenameRequest, sizeof RenameRequest);
    RenameRequest.info.ReplaceIfExists = TRUE;
    DWORD length = 0;
    while (newPath[length] != 0 && length + 1 < RENAME_NAME_CAPACITY) {
        RenameRequest.info.FileName[length] = newPath[length];
        ++length;
    }
    RenameRequest.info.FileNameLength = length * sizeof(WCHAR);
    return SetFileInformationByHandle(file, FileRenameInfo, &RenameRequest,
                                      sizeof RenameRequest);
}

unsigned long GetWindowsFolderWide(OsWideChar* dest, unsigned long capacity)
{
    return GetSystemWindowsDirectoryW((WCHAR*)dest, capacity);
}

unsigned long GetTempFolderWide(OsWideChar* dest, unsigned long capacity)
{
    return GetTempPathW(capacity, (WCHAR*)dest);
}

int GetHandleFileInfo(OsHandle file, unsigned long* attributes, unsigned long* links)
{
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    ZeroMemory(&basic, sizeof basic);
    ZeroMemory(&standard, sizeof standard);
    const BOOL got = GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
                     GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard);
    if (got) {
        *attributes = basic.FileAttributes;
        *links = standard.NumberOfLinks;
    }
    return got;
}

int CreateFolderWithAccessWide(const OsWideChar* path, const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (sddl != NULL &&
        !ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                              NULL))
        return 0;
    SECURITY_ATTRIBUTES security;
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = descriptor;
    security.bInheritHandle = FALSE;
    const BOOL made = CreateDirectoryW(Wide(path), sddl != NULL ? &security : NULL);
    // The caller reads CreateDirectoryW's error, not LocalFree's.
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return made;
}

unsigned GetDriveTypeOf(const OsWideChar* root)
{
    return GetDriveTypeW(Wide(root));
}

unsigned long ExpandEnvironmentWide(const OsWideChar* text, OsWideChar* dest,
                                    unsigned long capacity)
{
    return ExpandEnvironmentStringsW(Wide(text), reinterpret_cast<LPWSTR>(dest), capacity);
}

unsigned long GetCurrentDirWide(unsigned long capacity, OsWideChar* dest)
{
    return GetCurrentDirectoryW(capacity, reinterpret_cast<LPWSTR>(dest));
}

OsHandle CreateJob(void)
{
    return CreateJobObjectA(NULL, NULL);
}

int SetJobLimitFlags(OsHandle job, unsigned long limitFlags)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info;
    ZeroMemory(&info, sizeof info);
    info.BasicLimitInformation.LimitFlags = limitFlags;
    return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info);
}

int AssignToJob(OsHandle job, OsHandle process)
{
    return AssignProcessToJobObject(job, process);
}

unsigned long ResumeSuspendedThread(OsHandle thread)
{
    return ResumeThread(thread);
}

int TerminateJob(OsHandle job, unsigned long exitCode)
{
    return TerminateJobObject(job, exitCode);
}

int TerminateOneProcess(OsHandle process, unsigned long exitCode)
{
    return TerminateProcess(process, exitCode);
}

int QueryJobProcessIds(OsHandle job, unsigned long ids[OS_JOB_LIST_CAPACITY],
                       unsigned long* active, unsigned long* listed)
{
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST head;
        ULONG_PTR more[OS_JOB_LIST_CAPACITY - 1];
    } list;
    ZeroMemory(&list, sizeof list);
    const BOOL got =
        QueryInformationJobObject(job, JobObjectBasicProcessIdList, &list, sizeof list, NULL);
    *active = list.head.NumberOfAssignedProcesses;
    *listed = list.head.NumberOfProcessIdsInList;
    for (DWORD i = 0; i < list.head.NumberOfProcessIdsInList && i < OS_JOB_LIST_CAPACITY; ++i)
        ids[i] = (unsigned long)list.head.ProcessIdList[i];
    return got;
}

OsHandle OpenProcessById(unsigned long access, unsigned long processId)
{
    return OpenProcess(access, FALSE, processId);
}

int GetProcessCreationTime(OsHandle process, unsigned long long* created)
{
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(process, &creation, &exit, &kernel, &user))
        return 0;
    *created = Join(creation.dwHighDateTime, creation.dwLowDateTime);
    return 1;
}

int IsProcessInTheJob(OsHandle process, OsHandle job, int* inJob)
{
    BOOL result = FALSE;
    if (!IsProcessInJob(process, job, &result))
        return 0;
    *inJob = result != FALSE;
    return 1;
}

int ListProcesses(OsProcessVisitor visit, void* context)
{
    // SystemProcessInformation (5) of SYSTEM_INFORMATION_CLASS; one list
    // costs half a toolhelp snapshot, which copies it once more.
    typedef LONG(NTAPI * NtQuerySystemInformationCall)(ULONG, PVOID, ULONG, PULONG);
    const LONG STATUS_INFO_LENGTH_MISMATCH_CODE = (LONG)0xC0000004;
    NtQuerySystemInformationCall call = (NtQuerySystemInformationCall)(void*)GetProcAddress(
        GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
    if (call == NULL)
        return 0;
    HANDLE heap = GetProcessHeap();
    ULONG size = 256 * 1024;
    BYTE* list = NULL;
    LONG status = STATUS_INFO_LENGTH_MISMATCH_CODE;
    for (int tries = 0; tries < 4 && status == STATUS_INFO_LENGTH_MISMATCH_CODE; ++tries) {
        if (list != NULL)
            HeapFree(heap, 0, list);
        list = (BYTE*)HeapAlloc(heap, 0, size);
        if (list == NULL)
            return 0;
        ULONG needed = 0;
        status = call(5, list, size, &needed);
        // Processes start between two calls: room for some more.
        size = (needed > size ? needed : size * 2) + 64 * 1024;
    }
    if (status != 0) {
        HeapFree(heap, 0, list);
        return 0;
    }
    WCHAR name[MAX_PATH];
    for (ULONG at = 0;;) {
        const SYSTEM_PROCESS_INFORMATION* entry = (const SYSTEM_PROCESS_INFORMATION*)(list + at);
        ULONG length = entry->ImageName.Buffer != NULL ? entry->ImageName.Length / sizeof(WCHAR)
                                                       : 0;
        if (length > MAX_PATH - 1)
            length = MAX_PATH - 1;
        CopyMemory(name, entry->ImageName.Buffer, length * sizeof(WCHAR));
        name[length] = 0;
        const unsigned long long created = Join((DWORD)entry->CreateTime.HighPart,
                                                entry->CreateTime.LowPart);
        if (!visit((unsigned long)(ULONG_PTR)entry->UniqueProcessId,
                   (unsigned long)(ULONG_PTR)entry->InheritedFromUniqueProcessId, created,
                   (const OsWideChar*)name, context) ||
            entry->NextEntryOffset == 0)
            break;
        at += entry->NextEntryOffset;
    }
    HeapFree(heap, 0, list);
    return 1;
}

struct WindowVisit {
    OsWindowVisitor visit;
    void* context;
};

static BOOL CALLBACK VisitWindow(HWND window, LPARAM visit)
{
    WindowVisit* v = (WindowVisit*)visit;
    return v->visit(window, v->context);
}

int ListTopWindows(OsWindowVisitor visit, void* context)
{
    WindowVisit v = {visit, context};
    return EnumWindows(VisitWindow, (LPARAM)&v);
}

int ListChildWindows(OsWindow parent, OsWindowVisitor visit, void* context)
{
    WindowVisit v = {visit, context};
    return EnumChildWindows((HWND)parent, VisitWindow, (LPARAM)&v);
}

int IsShownWindow(OsWindow window)
{
    return IsWindowVisible((HWND)window);
}

unsigned long GetWindowProcessId(OsWindow window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId((HWND)window, &processId);
    return processId;
}

int GetWindowClassName(OsWindow window, char* dest, int capacity)
{
    return GetClassNameA((HWND)window, dest, capacity);
}

int ReadWindowText(OsWindow window, char* dest, unsigned long capacity, unsigned long flags,
                   unsigned long milliseconds, unsigned long* copied)
{
    DWORD_PTR result = 0;
    const LRESULT sent = SendMessageTimeoutA((HWND)window, WM_GETTEXT, capacity, (LPARAM)dest,
                                             flags, milliseconds, &result);
    *copied = (unsigned long)result;
    return sent != 0;
}
