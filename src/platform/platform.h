// The seam between the launcher's logic and the operating system.
//
// Every function here makes one Win32 call (or a fixed pair, such as a look-up
// and its call), hands through what the caller passes, returns what the call
// returned and decides nothing. Flags, access masks, time-outs and structure
// presets are the caller's choice; where a structure is built here, the
// declaration says exactly how. setup.exe links src/platform/win32.cpp; the
// host tests link a scripted world in tests/unit/ instead.
//
// No <windows.h> here: the logic that includes this file must compile on any
// host. The numeric constants below have the values Win32 gives them;
// win32.cpp checks each against <windows.h> when setup.exe is built.
#pragma once

#include <stdint.h>

// ===== Types and the values Win32 gives them ==================================================

typedef void* OsHandle;     // HANDLE: a process, a thread, a file, a search
typedef void* OsKey;        // HKEY
typedef char16_t OsWideChar; // WCHAR: one UTF-16 unit
typedef void* OsWindow;     // HWND

#define OS_NO_HANDLE ((OsHandle)0)
#define OS_INVALID_HANDLE ((OsHandle)(intptr_t)-1)        // INVALID_HANDLE_VALUE
#define OS_NO_KEY ((OsKey)0)
#define OS_HKEY_LOCAL_MACHINE ((OsKey)(uintptr_t)0x80000002u)

// Registry
#define OS_ERROR_SUCCESS 0L
#define OS_ERROR_MORE_DATA 234L
#define OS_KEY_READ 0x20019ul
// With KEY_READ: the 64-bit registry view, which a 32-bit program does not
// read by default on 64-bit Windows.
#define OS_KEY_WOW64_64KEY 0x0100ul
#define OS_KEY_SET_VALUE 0x0002ul
#define OS_KEY_QUERY_VALUE 0x0001ul
#define OS_REG_DWORD 4ul
#define OS_REG_QWORD 11ul
#define OS_REG_SZ 1ul
#define OS_REG_EXPAND_SZ 2ul

// Files
#define OS_GENERIC_READ 0x80000000ul
#define OS_FILE_APPEND_DATA 0x4ul
#define OS_FILE_READ_DATA 0x1ul
#define OS_DELETE 0x00010000ul
#define OS_FILE_SHARE_READ 0x1ul
#define OS_FILE_SHARE_WRITE 0x2ul
#define OS_FILE_SHARE_DELETE 0x4ul
#define OS_OPEN_EXISTING 3ul
#define OS_OPEN_ALWAYS 4ul
#define OS_FILE_ATTRIBUTE_READONLY 0x1ul
#define OS_FILE_ATTRIBUTE_DIRECTORY 0x10ul
#define OS_FILE_ATTRIBUTE_REPARSE_POINT 0x400ul
#define OS_FILE_FLAG_OPEN_REPARSE_POINT 0x00200000ul
#define OS_FILE_FLAG_BACKUP_SEMANTICS 0x02000000ul
#define OS_FILE_LIST_DIRECTORY 0x1ul
#define OS_FILE_TRAVERSE 0x20ul
// GetDriveTypeW: a network drive.
#define OS_DRIVE_REMOTE 4u
// MultiByteToWideChar: a byte that is no character of the code page fails the call.
#define OS_MB_ERR_INVALID_CHARS 0x8ul
#define OS_INVALID_FILE_ATTRIBUTES 0xFFFFFFFFul

// Processes
#define OS_STARTF_USESHOWWINDOW 0x1ul
#define OS_SW_SHOW 5
#define OS_NORMAL_PRIORITY_CLASS 0x20ul
#define OS_INFINITE 0xFFFFFFFFul
#define OS_CREATE_SUSPENDED 0x4ul
// OpenProcess: enough to read its times, and to wait on it.
#define OS_PROCESS_QUERY_LIMITED_INFORMATION 0x1000ul
// ... and for IsProcessInJob under Wine, which refuses the limited right alone.
#define OS_PROCESS_QUERY_INFORMATION 0x0400ul
// What GetExitCodeProcess gives for a process that has not ended.
#define OS_STILL_ACTIVE 259ul

// Job objects
#define OS_JOB_OBJECT_LIMIT_BREAKAWAY_OK 0x800ul

// Windows' messages
#define OS_SMTO_ABORTIFHUNG 0x2ul

// Mutexes and waits
#define OS_SYNCHRONIZE 0x00100000ul
// The right to read a mutex's state (NtQueryMutant); the same bit is
// MUTEX_MODIFY_STATE, the right to release it.
#define OS_MUTANT_QUERY_STATE 0x0001ul
// NTSTATUS values the logic tells apart.
#define OS_STATUS_SUCCESS 0L
#define OS_STATUS_ACCESS_DENIED ((long)0xC0000022ul)
#define OS_STATUS_NOT_IMPLEMENTED ((long)0xC0000002ul)
#define OS_WAIT_OBJECT_0 0x0ul
#define OS_WAIT_ABANDONED 0x80ul
#define OS_WAIT_TIMEOUT 0x102ul

// Windows error codes the logic tells apart.
#define OS_ERROR_FILE_NOT_FOUND 2ul
#define OS_ERROR_PATH_NOT_FOUND 3ul
#define OS_ERROR_ACCESS_DENIED 5ul
#define OS_ERROR_ALREADY_EXISTS 183ul
#define OS_ERROR_FILENAME_EXCED_RANGE 206ul

// Message boxes
#define OS_MB_OK 0x0ul

// Text conversion: no look-alike for a character the ANSI code page lacks.
#define OS_WC_NO_BEST_FIT_CHARS 0x400ul

// Display
#define OS_ENUM_CURRENT_SETTINGS ((unsigned long)-1)

// Window stations
#define OS_WSF_VISIBLE 0x1ul

// Error texts
#define OS_FORMAT_MESSAGE_IGNORE_INSERTS 0x200ul
#define OS_FORMAT_MESSAGE_FROM_SYSTEM 0x1000ul

// Time zones: what GetTimeZoneInformation returns.
#define OS_TIME_ZONE_ID_STANDARD 1ul
#define OS_TIME_ZONE_ID_DAYLIGHT 2ul
#define OS_TIME_ZONE_ID_INVALID 0xFFFFFFFFul

// Machines (IMAGE_FILE_MACHINE_*) and processor architectures
// (PROCESSOR_ARCHITECTURE_*).
#define OS_IMAGE_FILE_MACHINE_UNKNOWN 0x0u
#define OS_IMAGE_FILE_MACHINE_I386 0x14Cu
#define OS_IMAGE_FILE_MACHINE_AMD64 0x8664u
#define OS_IMAGE_FILE_MACHINE_ARM64 0xAA64u
#define OS_PROCESSOR_ARCHITECTURE_INTEL 0u
#define OS_PROCESSOR_ARCHITECTURE_IA64 6u
#define OS_PROCESSOR_ARCHITECTURE_AMD64 9u
#define OS_PROCESSOR_ARCHITECTURE_ARM64 12u

// DLL search
#define OS_LOAD_LIBRARY_SEARCH_SYSTEM32 0x800ul
// What the look-up-and-call functions return when the system lacks the call.
#define OS_CALL_MISSING (-1)

// Longest entry name a directory search reports (MAX_PATH with its terminator).
#define OS_FIND_NAME_CAPACITY 260

// GetFileAttributesExA(GetFileExInfoStandard): what tells one state of a file
// from another. Times are FILETIMEs (100 ns since 1601, UTC) as 64-bit numbers.
struct OsFileStamp {
    unsigned long attributes;
    unsigned long long size;
    unsigned long long creationTime;
    unsigned long long lastWriteTime;
};

// GetLocalTime: the fields of SYSTEMTIME the logic uses.
struct OsLocalTime {
    unsigned short year;
    unsigned short month;
    unsigned short day;
    unsigned short hour;
    unsigned short minute;
    unsigned short second;
    unsigned short milliseconds;
};

// ===== The process: its end, command line, own file and folder, DLL search ===================

// ExitProcess(exitCode): the orderly end of the process.
void EndProcess(unsigned long exitCode);

// GetCommandLineA(): the whole command line of this process.
const char* GetProcessCommandLine(void);

// GetCommandLineW(): the same line as the process received it, in UTF-16.
const OsWideChar* GetProcessCommandLineWide(void);

// GetModuleFileNameW(no module, dest, capacity): the launcher's own file path
// in UTF-16. A cut path returns capacity; the caller terminates it.
unsigned long GetOwnModulePathWide(OsWideChar* dest, unsigned long capacity);

// SetCurrentDirectoryW(directory).
int SetCurrentDirWide(const OsWideChar* directory);

// GetCurrentDirectoryA(capacity, dest). When the directory needs more than
// capacity bytes, nothing is written.
unsigned long GetCurrentDir(unsigned long capacity, char* dest);

// GetCurrentDirectoryW(capacity, dest). When the directory needs more than
// capacity units, nothing is written.
unsigned long GetCurrentDirWide(unsigned long capacity, OsWideChar* dest);

// GetShortPathNameW(longPath, dest, capacity): the count of characters
// written without the terminator, or the room needed when capacity is too
// small, 0 on failure. Where a volume has no short names it writes the long one.
unsigned long GetShortPathWide(const OsWideChar* longPath, OsWideChar* dest,
                               unsigned long capacity);

// GetCurrentProcessId().
unsigned long GetOwnProcessId(void);

// GetLastError(): the error of the last failed call of this thread.
unsigned long LastOsError(void);

// CloseHandle(handle).
int CloseOsHandle(OsHandle handle);

// SetDefaultDllDirectories(directoryFlags), looked up in kernel32 at run time
// (Windows before 8 without KB2533623 lacks it). OS_CALL_MISSING when absent,
// else what the call returned.
int CallSetDefaultDllDirectories(unsigned long directoryFlags);

// SetDllDirectoryA(directory), looked up the same way.
int CallSetDllDirectory(const char* directory);

// ===== Text: the ANSI code page beside UTF-16, the environment ===============================

// IsDBCSLeadByte(byte): non-zero for a lead byte of the ANSI code page.
int IsLeadByte(unsigned char byte);

// GetACP().
unsigned long GetAnsiCodePage(void);

// WideCharToMultiByte(CP_ACP, flags, text, -1, dest, capacity, no default
// character, no flag): the count of bytes written with the terminator, 0 on
// failure (a dest too small among them).
int ConvertToAnsi(unsigned long flags, const OsWideChar* text, char* dest, int capacity);

// MultiByteToWideChar(CP_ACP, flags, text, -1, dest, capacity): the count of
// characters written with the terminator, 0 on failure.
int ConvertFromAnsi(unsigned long flags, const char* text, OsWideChar* dest, int capacity);

// WideCharToMultiByte(CP_UTF8, 0, text, -1, dest, capacity, NULL, NULL): the
// count of bytes written with the terminator, 0 on failure.
int ConvertToUtf8(const OsWideChar* text, char* dest, int capacity);

// ExpandEnvironmentStringsW(text, dest, capacity): the count of UTF-16 units
// the expanded text needs with its terminator, 0 on failure.
unsigned long ExpandEnvironmentWide(const OsWideChar* text, OsWideChar* dest,
                                    unsigned long capacity);

// ===== The profile and message boxes =========================================================

// GetPrivateProfileStringA(section, key, defaultText, dest, capacity, file).
unsigned long ReadProfileString(const char* section, const char* key, const char* defaultText,
                                char* dest, unsigned long capacity, const char* file);

// MessageBoxA(no owner, text, caption, style). Returns once the box is closed.
int ShowMessageBox(const char* text, const char* caption, unsigned long style);

// ===== Files and folders =====================================================================

// CreateFileA(name, desiredAccess, shareMode, no security attributes,
// creationDisposition, flagsAndAttributes, no template). OS_INVALID_HANDLE on
// failure.
OsHandle OpenFileHandle(const char* name, unsigned long desiredAccess, unsigned long shareMode,
                        unsigned long creationDisposition, unsigned long flagsAndAttributes);

// CreateFileW with the same arguments.
OsHandle OpenFileHandleWide(const OsWideChar* name, unsigned long desiredAccess,
                            unsigned long shareMode, unsigned long creationDisposition,
                            unsigned long flagsAndAttributes);

// GetFileInformationByHandleEx(file, FileBasicInfo), then (FileStandardInfo):
// on success *attributes is the first's FileAttributes and *links the
// second's NumberOfLinks. Non-zero when both succeeded. (Not
// GetFileInformationByHandle: its volume serial number costs a round trip to
// the mount manager under Wine, for every folder of the log's way.)
int GetHandleFileInfo(OsHandle file, unsigned long* attributes, unsigned long* links);

// GetFileSizeEx(file, size). Returns what the call returned.
int GetHandleFileSize(OsHandle file, unsigned long long* size);

// ReadFile(file, dest, count, read, no overlapped).
int ReadFileBytes(OsHandle file, char* dest, unsigned long count, unsigned long* read);

// SetFileInformationByHandle(file, FileRenameInfo) with ReplaceIfExists set,
// no root folder and newPath (a full path, at most 512 units with its
// terminator) as the new name. Returns what the call returned.
int RenameFileByHandle(OsHandle file, const OsWideChar* newPath);

// GetFileAttributesExA(name, GetFileExInfoStandard, data); on success fills
// *stamp from data. Returns what the call returned.
int GetFileStamp(const char* name, OsFileStamp* stamp);

// GetFileAttributesA(name). OS_INVALID_FILE_ATTRIBUTES when unreadable.
unsigned long GetFileAttributesOf(const char* name);

// GetFileAttributesW(name).
unsigned long GetFileAttributesOfWide(const OsWideChar* name);

// ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1)
// then CreateDirectoryW(path) with that descriptor, not inheritable, then
// LocalFree of the descriptor. Returns what CreateDirectoryW returned (0 when
// the descriptor could not be made); the thread's last error is the failed
// call's. A null sddl: CreateDirectoryW(path, NULL), the folder inherits
// its access list from its parent.
int CreateFolderWithAccessWide(const OsWideChar* path, const char* sddl);

// GetDriveTypeW(root).
unsigned GetDriveTypeOf(const OsWideChar* root);

// WriteFile(file, bytes, count, written, no overlapped).
int WriteFileBytes(OsHandle file, const char* bytes, unsigned long count,
                   unsigned long* written);

// FindFirstFileA(pattern, fd); on success copies fd.cFileName (at most
// OS_FIND_NAME_CAPACITY bytes, terminated) into name. OS_INVALID_HANDLE when
// nothing matches.
OsHandle FindFirstEntry(const char* pattern, char name[OS_FIND_NAME_CAPACITY]);

// FindNextFileA(search, fd); on success copies fd.cFileName into name.
// Returns what FindNextFileA returned: zero at the end of the search.
int FindNextEntry(OsHandle search, char name[OS_FIND_NAME_CAPACITY]);

// FindClose(search).
int CloseFind(OsHandle search);

// DeleteFileA(path).
int DeleteFileAt(const char* path);

// ===== The registry ==========================================================================

// RegOpenKeyExA(parent, subKey, options 0, access, result). Returns the status;
// *result is written only on success.
long OpenRegistryKey(OsKey parent, const char* subKey, unsigned long access, OsKey* result);

// RegQueryValueExA(key, valueName, no reserved, type, data, size). Returns the
// status; *size is in/out as for the Win32 call.
long QueryRegistryValue(OsKey key, const char* valueName, unsigned long* type,
                        unsigned char* data, unsigned long* size);

// RegCloseKey(key).
long CloseRegistryKey(OsKey key);

// RegCreateKeyExA(parent, subKey, 0, no class, REG_OPTION_VOLATILE, access,
// no security attributes, result, no disposition): a key that is gone when
// Windows restarts. Returns the status; *result is written only on success.
long CreateVolatileRegistryKey(OsKey parent, const char* subKey, unsigned long access,
                               OsKey* result);

// RegCreateKeyExA(parent, subKey, 0, no class, REG_OPTION_NON_VOLATILE,
// access, no security attributes, result, disposition): *created is 1 when
// the key was made by this call, 0 when it was there. Returns the status;
// *result and *created are written only on success.
long CreateRegistryKey(OsKey parent, const char* subKey, unsigned long access, OsKey* result,
                       int* created);

// RegSetValueExA(key, valueName, 0, type, data, size). Returns the status.
long SetRegistryValue(OsKey key, const char* valueName, unsigned long type,
                      const unsigned char* data, unsigned long size);

// RegDeleteKeyExA(parent, subKey, view, 0): view is OS_KEY_WOW64_64KEY or 0.
// Returns the status.
long DeleteRegistryKey(OsKey parent, const char* subKey, unsigned long view);

// ===== Programs, waits and jobs ==============================================================

// CreateProcessA(no application name, commandLine, no security attributes,
// inheritHandles, creationFlags, no environment block, workingDirectory, si,
// pi) with a STARTUPINFOA whose every field is zero except cb (its size),
// dwFlags = startupFlags and wShowWindow = showWindow. On success fills
// *process, *thread and *processId from pi; returns what CreateProcessA
// returned. commandLine must be writable: CreateProcessA may change it.
int CreateProcessFor(char* commandLine, int inheritHandles, unsigned long creationFlags,
                     const char* workingDirectory, unsigned long startupFlags,
                     unsigned short showWindow, OsHandle* process, OsHandle* thread,
                     unsigned long* processId);

// CreateProcessW with the same arguments and the same STARTUPINFOW preset.
int CreateProcessForWide(OsWideChar* commandLine, int inheritHandles, unsigned long creationFlags,
                         const OsWideChar* workingDirectory, unsigned long startupFlags,
                         unsigned short showWindow, OsHandle* process, OsHandle* thread,
                         unsigned long* processId);

// ResumeThread(thread): the previous suspend count, 0xFFFFFFFF on failure.
unsigned long ResumeSuspendedThread(OsHandle thread);

// WaitForSingleObject(handle, milliseconds).
unsigned long WaitForObject(OsHandle handle, unsigned long milliseconds);

// GetExitCodeProcess(process, exitCode).
int GetProcessExitCode(OsHandle process, unsigned long* exitCode);

// TerminateProcess(process, exitCode).
int TerminateOneProcess(OsHandle process, unsigned long exitCode);

// Sleep(milliseconds).
void SleepFor(unsigned long milliseconds);

// CreateJobObjectA(no security attributes, no name).
// OS_NO_HANDLE on failure.
OsHandle CreateJob(void);

// SetInformationJobObject(job, JobObjectExtendedLimitInformation, info) with
// an info whose every field is zero but BasicLimitInformation.LimitFlags =
// limitFlags.
int SetJobLimitFlags(OsHandle job, unsigned long limitFlags);

// AssignProcessToJobObject(job, process).
int AssignToJob(OsHandle job, OsHandle process);

// TerminateJobObject(job, exitCode).
int TerminateJob(OsHandle job, unsigned long exitCode);

// Most process ids a job list holds.
#define OS_JOB_LIST_CAPACITY 64

// QueryInformationJobObject(job, JobObjectBasicProcessIdList) into a list of
// room for OS_JOB_LIST_CAPACITY ids: *active is NumberOfAssignedProcesses,
// *listed NumberOfProcessIdsInList, ids[0 .. *listed) the ids. A job with
// more processes than that fails with ERROR_MORE_DATA and still fills the
// counts and the ids it has room for. Returns what the call returned.
int QueryJobProcessIds(OsHandle job, unsigned long ids[OS_JOB_LIST_CAPACITY],
                       unsigned long* active, unsigned long* listed);

// OpenProcess(access, not inheritable, processId). OS_NO_HANDLE on failure.
OsHandle OpenProcessById(unsigned long access, unsigned long processId);

// GetProcessTimes(process): on success *created is its creation time, the
// FILETIME as one number.
int GetProcessCreationTime(OsHandle process, unsigned long long* created);

// IsProcessInJob(process, job, inJob).
int IsProcessInTheJob(OsHandle process, OsHandle job, int* inJob);

// Receives one process of a snapshot: its id, its parent's id (which may by
// now be another process's), its creation time (a FILETIME as one number)
// and its program's file name, terminated. A visitor returns 0 to end the
// listing.
typedef int (*OsProcessVisitor)(unsigned long processId, unsigned long parentId,
                                unsigned long long created, const OsWideChar* exeName,
                                void* context);

// NtQuerySystemInformation(SystemProcessInformation), looked up in ntdll at
// run time, into a buffer from the process heap that grows until the list
// fits: visit(...) for each process, its ImageName copied and terminated
// here ("" for the idle process). Returns 0 when no list could be read.
int ListProcesses(OsProcessVisitor visit, void* context);

// ===== The event log =========================================================================

// ReportEventW's types.
#define OS_EVENTLOG_ERROR_TYPE 0x0001u
#define OS_EVENTLOG_WARNING_TYPE 0x0002u
#define OS_EVENTLOG_INFORMATION_TYPE 0x0004u

// RegisterEventSourceW(this computer, source), ReportEventW(that handle,
// type, category 0, eventId, no user SID, one string, no data, &text, no
// data), DeregisterEventSource. Returns what ReportEventW returned, 0 when
// the source could not be opened; the thread's last error tells why.
int ReportOneEvent(const OsWideChar* source, unsigned short type, unsigned long eventId,
                   const OsWideChar* text);

// ===== Named objects and accounts: mutexes, owners, the token ================================

// ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1)
// then CreateMutexA(that descriptor, not inheritable, not owned, name), then
// LocalFree of the descriptor. OS_NO_HANDLE on failure; the thread's last
// error is CreateMutexA's (ERROR_ALREADY_EXISTS when the name was there).
OsHandle CreateMutexWithAccess(const char* name, const char* sddl);

// OpenMutexA(access, not inheritable, name). OS_NO_HANDLE on failure.
OsHandle OpenMutexFor(unsigned long access, const char* name);

// ReleaseMutex(mutex).
int ReleaseMutexHeld(OsHandle mutex);

// NtQueryMutant(mutex, MutantBasicInformation, info, sizeof info, no length),
// looked up in ntdll at run time: on success *currentCount is the mutex's
// CurrentCount (1 for a free mutex, 0 or less for a held one). Returns the
// NTSTATUS, OS_STATUS_NOT_IMPLEMENTED where ntdll lacks the call. It reads
// the state without taking the mutex; the handle needs MUTANT_QUERY_STATE.
long QueryMutantCount(OsHandle mutex, long* currentCount);

// GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION) and
// ConvertSidToStringSidA of the owner, copied into dest (capacity bytes, cut
// and terminated), LocalFree of both. Returns 0 when a call failed.
int GetObjectOwnerSidText(OsHandle object, char* dest, unsigned long capacity);

// OpenProcessToken(this process, TOKEN_QUERY), GetTokenInformation(TokenUser),
// ConvertSidToStringSidA of the user's SID, copied into dest (capacity bytes,
// cut and terminated), LocalFree, CloseHandle. Returns 0 when a call failed.
int GetProcessUserSidText(char* dest, unsigned long capacity);

// The same with TokenOwner: the owner this process gives the objects it makes.
int GetProcessOwnerSidText(char* dest, unsigned long capacity);

// OpenProcessToken(this process, TOKEN_QUERY), GetTokenInformation(
// TokenElevation): on success *elevated is TokenIsElevated. Returns 0 when a
// call failed (Windows before Vista has no TokenElevation).
int GetProcessElevation(unsigned long* elevated);

// ===== Time: the tick count, local time and the time zone ====================================

// GetTickCount(): milliseconds since Windows started, modulo 2^32 (it wraps
// after 49.7 days). A 32-bit type on every build, as the count is: the
// unsigned difference of two readings is the time between them for any span
// shorter than that, across the wrap too.
unsigned int ReadTickCount(void);

// GetLocalTime().
void GetLocalDateTime(OsLocalTime* now);

// FileTimeToLocalFileTime(fileTime) then FileTimeToSystemTime of the result
// into *local. Returns 0 when either call failed.
int FileTimeToLocalDateTime(unsigned long long fileTime, OsLocalTime* local);

// GetSystemWindowsDirectoryW(dest, capacity): the system's Windows folder,
// also in a Terminal Services session. Returns what the call returned.
unsigned long GetWindowsFolderWide(OsWideChar* dest, unsigned long capacity);

// GetTempPathW(capacity, dest): the account's temporary folder, ending in a
// backslash. Returns what the call returned.
unsigned long GetTempFolderWide(OsWideChar* dest, unsigned long capacity);

// GetTimeZoneInformation(info): fills the three biases (minutes, UTC =
// local time + bias) and returns what the call returned.
unsigned long QueryTimeZoneBiases(long* bias, long* standardBias, long* daylightBias);

// ===== The machine and the session: languages, version, names, display, station =============

// GetSystemDefaultLangID().
unsigned short GetSystemLanguageId(void);

// GetUserDefaultLangID().
unsigned short GetUserLanguageId(void);

// RtlGetVersion, looked up in ntdll at run time: the version Windows really
// has, whatever the manifest or a compatibility shim says. OS_CALL_MISSING
// when absent, else 1 on success (0 when the call failed).
int QueryWindowsVersion(unsigned long* major, unsigned long* minor, unsigned long* build);

// IsWow64Process2(this process, processMachine, nativeMachine), looked up
// in kernel32 (Windows 10 1709 and later). OS_CALL_MISSING when absent.
int CallIsWow64Process2(unsigned short* processMachine, unsigned short* nativeMachine);

// IsWow64Process(this process, wow64), looked up in kernel32.
// OS_CALL_MISSING when absent.
int CallIsWow64Process(int* wow64);

// GetNativeSystemInfo(info): info.wProcessorArchitecture.
unsigned short GetNativeProcessorArchitecture(void);

// GetComputerNameA(dest, size): *size in/out as for the call.
int GetComputerNameText(char* dest, unsigned long* size);

// GetUserNameA(dest, size): *size in/out as for the call.
int GetUserNameText(char* dest, unsigned long* size);

// ProcessIdToSessionId(GetCurrentProcessId(), sessionId).
int GetOwnSessionId(unsigned long* sessionId);

// EnumDisplaySettingsA(no device name, modeNumber, dm) where dm is a DEVMODEA
// with dmSize = recordSize, dmDriverExtra = driverExtra, dmBitsPerPel =
// *bitsPerPel and every other field zero. Afterwards *bitsPerPel holds
// dm.dmBitsPerPel as it then stands, whatever the call returned.
int EnumDisplayBitsPerPel(unsigned long modeNumber, unsigned short recordSize,
                          unsigned short driverExtra, unsigned long* bitsPerPel);

// GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, ...): on
// success *flags is USEROBJECTFLAGS.dwFlags. Returns what the query returned.
int QueryWindowStationFlags(unsigned long* flags);

// FormatMessageA(flags, no source, code, languageId, dest, capacity, no
// arguments). Returns the count of bytes the call says it wrote, 0 on
// failure.
unsigned long FormatSystemMessage(unsigned long flags, unsigned long code,
                                  unsigned long languageId, char* dest, unsigned long capacity);

// ===== Other programs' windows ===============================================================

// Called for each window a listing reports; non-zero goes on, 0 stops.
typedef int (*OsWindowVisitor)(OsWindow window, void* context);

// EnumWindows: visit(window, context) for each top-level window of this
// thread's desktop.
int ListTopWindows(OsWindowVisitor visit, void* context);

// EnumChildWindows(parent): visit(window, context) for each child of parent.
int ListChildWindows(OsWindow parent, OsWindowVisitor visit, void* context);

// IsWindowVisible(window).
int IsShownWindow(OsWindow window);

// GetWindowThreadProcessId(window, processId): the id of the process that
// made it, 0 for a window that is gone.
unsigned long GetWindowProcessId(OsWindow window);

// GetClassNameA(window, dest, capacity): the count of bytes written, 0 on
// failure.
int GetWindowClassName(OsWindow window, char* dest, int capacity);

// SendMessageTimeoutA(window, WM_GETTEXT, capacity, dest, flags,
// milliseconds, result): *copied is the result, the count of characters the
// window says it copied. Returns what the call returned: 0 when it timed out
// or the window hangs.
int ReadWindowText(OsWindow window, char* dest, unsigned long capacity, unsigned long flags,
                   unsigned long milliseconds, unsigned long* copied);
