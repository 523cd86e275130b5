// A scripted stand-in for the operating system: every function of
// platform/platform.h works on an in-memory world that a test arranges, and
// every call is written to a log that the test can inspect afterwards.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scripted_code_page.h"

namespace scripted {

// Registry value types as Win32 numbers them.
constexpr unsigned long kRegSz = 1;
constexpr unsigned long kRegExpandSz = 2;
constexpr unsigned long kRegBinary = 3;
constexpr unsigned long kRegDword = 4;

// Win32 status codes the scripted registry hands out.
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorPathNotFound = 3;
constexpr long kErrorAccessDenied = 5;
// What the world records as the access list of a folder made without one.
constexpr const char* kInheritedAccess = "inherited";
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorMoreData = 234;

// Kinds of calls in the ordered event log.
enum class Call {
    ReadProfile,
    MessageBox,
    GetModulePath,
    GetShortPath,
    SetCurrentDir,
    GetCurrentDir,
    GetLanguageId,
    GetCommandLine,
    IsLeadByte,
    CreateProcess,
    WaitProcess,
    CloseHandle,
    OpenFile,
    GetAttributes,
    EnumDisplay,
    RegOpen,
    RegQuery,
    RegClose,
    FindFirst,
    FindNext,
    FindClose,
    DeleteFile,
    QueryStation,
    ExpandEnvironment,
    WriteFile,
    GetExitCode,
    DllSearch,
    FileStamp,
    MakeFolder,
    WindowsFolder,
    TempFolder,
    RenameFile,
    SessionId,
    WindowsVersion,
    EndProcess,
    CreateMutex,
    OpenMutex,
    ReleaseMutex,
    QueryMutant,
    Sleep,
    OpenFolder,     // a folder opened with FILE_FLAG_BACKUP_SEMANTICS (wide)
    DriveType,
    Job,          // "CreateJob", "Limits:0x800", "Assign:<line>", "Resume:<line>",
                  // "TerminateJob:1460", "TerminateProcess:<line>:1460"
    ListWindows,
    OpenProcess,     // the process id
    ListProcesses,
    RegCreate,       // the key made volatile
    RegSet,          // "<key>:<value name>"
    RegDelete,
};

// What the window-station query answers.
enum class Station {
    Visible,      // WinSta0: somebody can answer a box
    NotVisible,   // a service's station
    QueryFails,
};

struct Event {
    Call call;
    std::string text;   // what identifies the call: a key, a path, a command line
};

struct ProfileRead {
    std::string file;
    std::string section;
    std::string key;
    std::string defaultText;
    unsigned long capacity;
};

struct Box {
    std::string caption;
    std::string text;
    unsigned long style;
};

struct ProcessStart {
    std::string commandLine;
    std::string workingDirectory;
    int inheritHandles;
    unsigned long creationFlags;
    unsigned long startupFlags;
    unsigned short showWindow;
    bool started;
    OsHandle process;
    OsHandle thread;
    bool wide = false;                  // started by CreateProcessW
    std::u16string wideCommandLine;     // ... with this line (commandLine: its spelling)
};

struct FileOpen {
    std::string name;
    unsigned long desiredAccess;
    unsigned long shareMode;
    unsigned long creationDisposition;
    bool opened;
    unsigned long flagsAndAttributes = 0;
    // The folders held open (upper case, roots with their backslash) when
    // the file was opened, in the order they were opened.
    std::vector<std::string> heldFolders = {};
    bool wide = false;   // opened through the wide call
};

// A folder opened with FILE_FLAG_BACKUP_SEMANTICS.
struct FolderOpen {
    std::string path;   // as passed, converted to UTF-8
    unsigned long desiredAccess;
    unsigned long shareMode;
    unsigned long flagsAndAttributes;
    bool opened;
};

struct FolderMade {
    std::string path;
    std::string sddl;   // the access list it was made with
};

struct DisplayQuery {
    unsigned long modeNumber;
    unsigned short recordSize;
    unsigned short driverExtra;
    unsigned long preset;
};

struct RegistryOpen {
    std::string parent;   // "HKLM" or the full path of the parent key
    std::string subKey;
    unsigned long access;
    long status;
};

struct RegistryQuery {
    std::string key;      // full path of the key
    std::string valueName;
    unsigned long sizeIn;
    long status;
};

struct RegistryValue {
    unsigned long type;
    std::vector<unsigned char> bytes;
};

struct RegistryKey {
    bool allowsRead = true;
    bool allowsFullAccess = true;
    bool isVolatile = false;   // made with REG_OPTION_VOLATILE: gone at restart
    std::map<std::string, RegistryValue> values;                 // lower-case names
    std::map<std::string, std::unique_ptr<RegistryKey>> subKeys;  // lower-case names
};

struct FileEntry {
    unsigned long attributes;   // FILE_ATTRIBUTE_DIRECTORY (0x10) for a folder
    bool canOpen;
    std::string name;           // the last part of its path, as spelled
    // What GetFileInformationByHandle tells, where it differs from the path's
    // attributes (Wine shows a Unix link to a folder as 0x410 by path only).
    std::optional<unsigned long> attributesByHandle = std::nullopt;
    unsigned long links = 1;    // nNumberOfLinks: 2 for a file with a hard link
};

// A file the launcher writes: what it holds, and how it may be opened.
struct WrittenFile {
    std::string bytes;
    std::vector<unsigned long> writeSizes;   // each WriteFile's count
    bool canOpen = true;
    bool writesFail = false;
    // The account may append to it but not read it (a drop-box share).
    bool readDenied = false;
};

// A named mutex that stands in the world before the run.
struct ScriptedMutex {
    std::string ownerSid = "S-1-5-18";
    bool heldByOther = false;      // a zero wait times out
    // Its holder ended holding it while another process kept it open: the
    // next wait takes it. Without such a handle Windows destroys a kernel
    // object with its last handle, name and all ("an object remains in
    // memory as long as at least one handle exists", MSDN, Kernel Objects):
    // the next run makes a new, free one.
    bool abandoned = false;
    unsigned long openError = 0;   // making or opening it fails with this (5: denied)
    bool ownerUnreadable = false;
    bool heldByUs = false;         // recorded: taken by the run and not given back
    // Another process has a handle to it. One the run made has none: it is
    // gone, name and all, with the run's last handle, whatever the run
    // started still runs (Windows; under Wine some objects stay openable).
    bool openElsewhere = true;
};

// A top-level window a started program (or another one) shows.
struct ScriptedWindow {
    std::string ownerCommand;       // the started process that made it, by command line
    unsigned long ownerPid = 0;     // ... or a process id of its own (a child, another program)
    bool visible = true;
    unsigned long shownAfterMillis = 0;   // from its owner's start
    std::string caption;
    std::vector<std::pair<std::string, std::string>> children;   // class, text
    bool hung = false;              // answers no message
    std::string className = "#32770";
};

// A program a started program starts in its turn.
struct ChildProcess {
    unsigned long processId;
    OsHandle job;      // the job it belongs to, or none
    bool running;
    unsigned long exitCode;
    unsigned long parentId = 0;
    std::string exeName = "child.exe";
    unsigned int startTick = 0;
    unsigned long runMillis = 0xFFFFFFFFul;   // for ever
};

// What a started program starts: the program's file name and how long it runs.
struct ChildPlan {
    std::string exeName;
    unsigned long runMillis;
};

// A process no started program made (another program, an earlier run's
// installer), as a snapshot shows it.
struct OtherProcess {
    unsigned long processId;
    unsigned long parentId;
    std::string exeName;
    unsigned long long created;   // FILETIME
    bool running = true;
    // Another account's or a protected process: OpenProcess is refused with
    // access denied, whatever rights are asked (its DACL leaves this run out).
    bool closedToUs = false;
};

// How long a program that is waited for in steps runs: for ever.
constexpr unsigned long kRunsForever = 0xFFFFFFFFul;

// One process as the scripted machine knows it, by id.
struct ScriptedProcessView {
    unsigned long processId;
    unsigned long parentId;
    std::string exeName;
    unsigned long long created;
    bool running;
    OsHandle job;
};

// What a test arranges, and what the scripted calls record.
struct World {
    // --- arranged ---
    // INI files: path (exact) -> section (lower case) -> key (lower case) -> value.
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> ini;
    std::string modulePath;
    // The path in UTF-16; empty: modulePath as the code page reads it.
    std::u16string wideModulePath;
    std::string currentDir;
    // Set by SetCurrentDirWide: the folder by its UTF-16 name, which GetCurrentDirWide gives.
    std::u16string wideCurrentDir;
    // SetCurrentDir fails with this error.
    std::optional<unsigned long> setCurrentDirError;
    // Short names of long paths; a path without one gives itself back, as a
    // volume without short names does.
    std::map<std::u16string, std::u16string> shortNames;
    // Files only a UTF-16 name reaches, upper-case (a to z) names.
    std::map<std::u16string, FileEntry> wideFiles;
    // What the current directory becomes after SetCurrentDir(x); x itself when absent.
    std::map<std::string, std::string> directoryAfterSet;
    unsigned short languageId = 1033;
    std::string commandLine;
    // The command line in UTF-16; empty: commandLine as the code page reads it.
    std::u16string wideCommandLine;
    std::u16string wideCommandLineHanded;   // what GetCommandLineW handed out
    // Files and folders, upper-case paths: matching ignores case. A search
    // whose pattern has no listing of its own reports the entries of its folder
    // that match it.
    std::map<std::string, FileEntry> files;
    std::map<std::string, std::vector<std::string>> listings;   // search pattern -> names
    RegistryKey localMachine;
    std::optional<unsigned long> displayBits = 32ul;   // empty: the query writes nothing
    std::set<std::string> failingStarts;               // command lines whose start fails
    std::map<std::string, unsigned long> startErrors;  // ... and their error (else 2)
    std::map<std::string, unsigned long> exitCodes;    // command line -> exit code
    unsigned long defaultExitCode = 0;                 // ... for any other
    Station station = Station::Visible;
    // Environment variables for ExpandEnvironment, names in upper case.
    std::map<std::string, std::string> environment;
    // Files opened for appending (the log), upper-case paths. A file whose
    // folder is not in writableFolders (upper case, no trailing backslash)
    // cannot be created.
    std::map<std::string, WrittenFile> writtenFiles;
    // Files (upper case) another process, or another computer, holds open for
    // writing: an open that does not share writing is refused.
    std::set<std::string> filesHeldForWriting;
    // GetSystemWindowsDirectoryW's and GetTempPathW's answers; empty: the
    // call fails. Empty unless a test names them: a run without LOG_FILE then
    // finds no place for its default log and touches no file for it, as a
    // run with LOG_FILE=NONE; the tests of the default log name the folders.
    std::u16string windowsFolder;
    std::u16string tempFolder;
    std::set<std::string> writableFolders;
    OsLocalTime localTime = {2026, 12, 18, 9, 5, 7, 42};
    unsigned long processId = 4242;
    bool hasSetDefaultDllDirectories = true;
    bool hasSetDllDirectory = true;
    // Runs when the process started with that command line is waited for: what the
    // program changed in the world before it ended.
    std::map<std::string, std::function<void(World&)>> onProcessEnd;
    std::function<void(World&)> onAnyProcessEnd;   // for every process, after the above
    // How long a process runs, in milliseconds of the tick count (command line -> ticks).
    std::map<std::string, unsigned int> runTicks;

    // Files' sizes and times (upper-case paths) for GetFileStamp; a file that
    // exists without an entry here has its content's size and the times below.
    std::map<std::string, OsFileStamp> stamps;
    unsigned long long defaultCreationTime = 134000000000000000ull;
    unsigned long long defaultWriteTime = 134000000000000000ull;
    int localTimeOffsetMinutes = 60;   // what FileTimeToLocalDateTime adds to UTC
    // Folders whose making fails (upper case), and the error it fails with.
    std::set<std::string> failingFolders;

    // System messages by number: U.S. English, and the system's default language.
    std::map<unsigned long, std::string> usEnglishMessages;
    std::map<unsigned long, std::string> defaultLanguageMessages;

    // What the context queries answer; an empty optional makes the query fail.
    std::optional<std::string> computerName = std::string("PC042");
    std::optional<std::string> userName = std::string("Me");
    std::optional<std::string> userSid = std::string("S-1-5-21-1004336348-1177238915-682003330-1001");
    std::optional<unsigned long> elevated = 1ul;
    std::optional<unsigned long> sessionId = 1ul;
    struct Version { unsigned long major, minor, build; };
    std::optional<Version> windowsVersion = Version{10, 0, 19045};
    bool hasRtlGetVersion = true;
    // IsWow64Process2's answer (process machine, native machine); absent: no such call.
    std::optional<std::pair<unsigned short, unsigned short>> wow64Process2 =
        std::make_pair((unsigned short)0x14C, (unsigned short)0x8664);
    bool hasIsWow64Process = true;
    bool isWow64Process = true;
    unsigned short nativeArchitecture = 9;   // PROCESSOR_ARCHITECTURE_AMD64
    unsigned short userLanguageId = 1033;
    // The ANSI code page: 1252 or 932. Lead bytes, the conversions both ways
    // and best fit follow it (scripted_code_page.h).
    unsigned long ansiCodePage = 1252;
    unsigned long timeZoneId = 1;   // TIME_ZONE_ID_STANDARD
    long timeZoneBias = -60;        // UTC = local + bias: UTC+01:00
    long standardBias = 0;
    long daylightBias = -60;
    // The 64-bit registry view that KEY_WOW64_64KEY opens, apart from the
    // 32-bit one above when separate64BitView is set.
    bool separate64BitView = false;
    RegistryKey localMachine64;

    // Named mutexes by exact name; CreateMutexWithAccess adds the ones it makes.
    std::map<std::string, ScriptedMutex> mutexes;
    // The owner this process gives its objects (TokenOwner); empty: the query fails.
    std::optional<std::string> processOwnerSid = std::string("S-1-5-21-1004336348-1177238915-682003330-1001");
    // GetTickCount: 32 bits, wraps to 0; SleepFor moves it on, then runs onSleep.
    unsigned int tickCount = 0xFFFFF000u;   // near the wrap
    std::function<void(World&)> onSleep;
    // GetDriveTypeW's answer by root (upper case, "C:\\"); DRIVE_FIXED (3) for any other.
    std::map<std::string, unsigned> driveTypes;
    // How long a program runs once started, in milliseconds, for waits with a
    // time-out (command line -> ms, or kRunsForever); absent: it ends at its
    // first wait, as an endless wait sees it.
    std::map<std::string, unsigned long> runMillis;
    std::optional<unsigned long> anyRunMillis;   // ... for a program without an entry there
    // Runs once the program has started (resumed): what it changed at once.
    std::map<std::string, std::function<void(World&)>> onProcessStart;
    // How many programs each program starts; they stay in its job.
    std::map<std::string, int> childCounts;
    // ... or, by the program that starts them, the programs it starts.
    std::map<std::string, std::vector<ChildPlan>> childPlans;
    std::vector<OtherProcess> otherProcesses;
    bool snapshotFails = false;
    // setup.exe was started in a job of its engine's: on Windows 7 a process
    // belongs to one job only, and AssignProcessToJobObject fails with
    // access denied for any of its children ("A process can be associated
    // with only one job" before Windows 8, MSDN, Nested Jobs).
    bool launcherInJob = false;
    // The key under HKLM a run that is not elevated cannot make (HKLM\SOFTWARE
    // grants KEY_CREATE_SUB_KEY to Administrators and SYSTEM only).
    bool machineKeysWritable = true;
    // ReportEventW is refused with this error (a network logon may not write
    // the Application log).
    std::optional<unsigned long> eventReportError;
    bool jobCreateFails = false;
    std::optional<unsigned long> assignError;   // AssignToJob fails with it
    std::vector<ScriptedWindow> windows;
    std::function<void(World&)> onBox;   // while a box stands: the time it takes to answer

    // --- recorded ---
    std::vector<ChildProcess> children;
    std::vector<Event> events;
    std::vector<std::string> mutexCreates;     // "name sddl"
    std::vector<std::string> mutexOpens;       // name
    std::vector<std::string> mutexQueries;     // name, each NtQueryMutant
    std::vector<std::string> droppedHeldMutexes;   // gone with our last handle while we held it
    struct ReportedEvent {
        std::string source;
        unsigned short type;
        unsigned long eventId;
        std::u16string text;
    };
    std::vector<ReportedEvent> reportedEvents;
    std::vector<unsigned long> sleeps;         // milliseconds
    std::vector<FolderOpen> folderOpens;
    std::vector<ProfileRead> profileReads;
    std::vector<Box> boxes;
    std::vector<std::string> setDirs;          // as the code page spells them
    std::vector<std::u16string> wideSetDirs;
    std::vector<ProcessStart> processes;
    std::vector<OsHandle> waits;
    std::vector<unsigned long> waitTimeouts;
    std::vector<std::string> dllSearchCalls;   // "SetDefaultDllDirectories(0x800)", ...
    unsigned long lastError = 0;
    std::vector<OsHandle> closedHandles;
    std::vector<FileOpen> fileOpens;
    std::vector<std::string> attributeQueries;
    std::vector<DisplayQuery> displayQueries;
    std::vector<RegistryOpen> registryOpens;
    std::vector<RegistryQuery> registryQueries;
    std::vector<std::string> registryCloses;
    std::vector<std::string> searches;
    std::vector<std::string> deletes;
    std::vector<std::string> faults;   // misuse: double closes, unknown handles, ...
    std::vector<FolderMade> madeFolders;
    std::vector<std::string> renamedFiles;   // "FROM -> TO", upper case
    std::optional<unsigned long> endedWith;   // EndProcess's exit code

    // --- handle bookkeeping ---
    struct HandleInfo {
        std::string kind;    // "process", "thread", "file", "search"
        std::string label;
        bool open;
        std::vector<std::string> pending;   // a search's entries still to report
        bool ended = false;                 // a process that was waited for
        unsigned int startTick = 0;         // a process: when it was resumed or started
        unsigned long processId = 0;
        bool suspended = false;
        OsHandle job = nullptr;
        std::optional<unsigned long> killedWith;
        unsigned long access = 0;           // a mutex: the rights the handle was opened with
    };
    std::map<OsHandle, HandleInfo> handles;
    struct KeyInfo {
        std::string path;
        RegistryKey* node;
        bool open;
    };
    std::map<OsKey, KeyInfo> keys;
    uintptr_t nextHandle = 0x1000;
    uintptr_t nextKey = 0x7000;
};

// The world's code page's conversions (scripted_code_page.h), best fit or not.
std::u16string FromAnsi(const std::string& text);
std::string ToAnsi(const std::u16string& text, bool bestFit);

// The one world of the running test.
World& TheWorld();
// The FILETIME of a tick of the scripted clock.
unsigned long long FileTimeOfTick(unsigned int tick);
// The process with that id, started, a child, another program or setup.exe.
bool FindProcessById(World& w, unsigned long processId, ScriptedProcessView* view);
// Back to an empty world with an empty log.
void ResetWorld();

// --- arranging helpers ---
void SetIniValue(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value);
// Makes the section exist (empty) in the file.
void AddIniSection(const std::string& file, const std::string& section);
// The key chain under HKEY_LOCAL_MACHINE, created as needed ("A\\B\\C").
RegistryKey& RegistryKeyAt(const std::string& path);
// The same in the separate 64-bit view.
RegistryKey& RegistryKeyAt64(const std::string& path);
void RemoveRegistryKey(const std::string& path);
void SetRegistryValue(const std::string& keyPath, const std::string& name, unsigned long type,
                      const std::vector<unsigned char>& bytes);
void SetRegistryDword(const std::string& keyPath, const std::string& name, unsigned long value);
// A REG_SZ with its terminator.
void SetRegistryString(const std::string& keyPath, const std::string& name,
                       const std::string& text);
void RemoveRegistryValue(const std::string& keyPath, const std::string& name);
void AddFile(const std::string& name, unsigned long attributes, bool canOpen = true);
// A folder: found by searches and attribute queries, and files may be made in it.
void AddFolder(const std::string& path);
// A file with bytes: opened, read as an INI file by the profile read (with
// Windows' rules for blanks, quotes and repeated keys), appended to.
void PutFileBytes(const std::string& path, const std::string& bytes, unsigned long attributes);
std::string FileBytesOf(const std::string& path);
// What GetFileStamp reports for path now (the file must exist).
OsFileStamp StampOf(const std::string& path);
// A new last-write time (and size) for path, as a program that writes it leaves.
void TouchFile(const std::string& path, unsigned long long size);

// UTF-16 and UTF-8, for the wide calls: paths and environment values of the
// world are UTF-8.
std::u16string Utf16(const std::string& utf8);
std::string Utf8(const std::u16string& utf16);

// --- reading the log ---
// Index of the first event of that call at or after from; -1 if none.
int IndexOf(Call call, int from = 0);
// The same, for an event whose text is exactly text.
int IndexOf(Call call, const std::string& text, int from = 0);
int IndexOfLast(Call call);
int IndexOfLast(Call call, const std::string& text);
int CountOf(Call call);
int CountOf(Call call, const std::string& text);
std::vector<std::string> OpenHandleLabels();
std::vector<std::string> OpenKeyPaths();

}  // namespace scripted
