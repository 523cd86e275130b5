// service_host.exe: a real Win32 service that starts one program, the way a
// software-distribution agent running as a service starts setup.exe.
//
//   service_host.exe <request file>     run by the service control manager
//   service_host.exe --station-box      show one message box that tells the
//                                       window station this process is on
//
// The request file (see service_protocol.h) names the command line, its
// working directory, the LAUNCHER_E2E_RECORD_DIR to give it (a service does
// not inherit the test's environment), a time limit and the result file; a
// start argument of the service overrides the path on the command line.
//
// The program runs on the service's window station and desktop, where no one
// can see a box, let alone answer it. Every ~20 ms the service looks at all
// windows of its own desktop, visible or not, records each dialog (#32770)
// of the started process tree once and closes it with WM_COMMAND/IDOK, so a
// run that shows boxes ends instead of hanging. At the time limit the job
// object takes the whole tree down. The result file is written before the
// service reports SERVICE_STOPPED.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "box_watch.h"
#include "service_protocol.h"

namespace proto = service_protocol;

namespace {

SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
SERVICE_STATUS g_status;
HANDLE g_stopRequested = nullptr;
std::string g_requestFromCommandLine;

void Report(DWORD state) {
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    g_status.dwWin32ExitCode = NO_ERROR;
    g_status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 5000;
    if (g_statusHandle) SetServiceStatus(g_statusHandle, &g_status);
}

void WINAPI Control(DWORD control) {
    // A stop ends the started tree like the time limit does.
    if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
        SetEvent(g_stopRequested);
        Report(SERVICE_STOP_PENDING);
        return;
    }
    if (g_statusHandle) SetServiceStatus(g_statusHandle, &g_status);
}

std::string ObjectName(HANDLE object) {
    char name[256] = "";
    DWORD needed = 0;
    if (!GetUserObjectInformationA(object, UOI_NAME, name, sizeof name, &needed)) return "";
    return name;
}

DWORD ObjectFlags(HANDLE object) {
    USEROBJECTFLAGS flags;
    std::memset(&flags, 0, sizeof flags);
    DWORD needed = 0;
    if (!GetUserObjectInformationA(object, UOI_FLAGS, &flags, sizeof flags, &needed))
        return 0xFFFFFFFFu;
    return flags.dwFlags;
}

std::string ReadWhole(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

struct Watch {
    DWORD childId = 0;
    HANDLE job = nullptr;
    std::map<HWND, DWORD> closing;  // dialogs seen -> when IDOK was last posted
    bool leaveBoxes = false;        // record them only: a box nobody answers
    std::vector<SeenBox> dialogs;
};

// The started process, or any process it started (the job holds them all).
bool InTree(const Watch& watch, DWORD processId) {
    if (processId == watch.childId) return true;
    if (!watch.job) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return false;
    BOOL inJob = FALSE;
    IsProcessInJob(process, watch.job, &inJob);
    CloseHandle(process);
    return inJob != FALSE;
}

BOOL CALLBACK LookAt(HWND window, LPARAM param) {
    Watch* watch = reinterpret_cast<Watch*>(param);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (std::strcmp(className, "#32770") != 0) return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    auto known = watch->closing.find(window);
    if (known == watch->closing.end()) {
        if (!InTree(*watch, owner)) return TRUE;
        SeenBox seen = ReadBox(window);
        watch->dialogs.push_back(seen);
        watch->closing[window] = GetTickCount();
        if (!watch->leaveBoxes) PostMessageA(window, WM_COMMAND, IDOK, 0);
    } else if (!watch->leaveBoxes && GetTickCount() - known->second >= 250) {
        // Still there: the first IDOK may have come too early.
        known->second = GetTickCount();
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

void Run(const std::string& requestPath) {
    const proto::Lines request = proto::Parse(ReadWhole(requestPath));
    const std::string resultPath = proto::Value(request, proto::kResult);
    if (resultPath.empty()) return;
    std::string command = proto::Value(request, proto::kCommand);
    const std::string directory = proto::Value(request, proto::kDirectory);
    const std::string recordDir = proto::Value(request, proto::kRecordDir);
    DWORD timeLimitMs = std::strtoul(proto::Value(request, proto::kTimeLimitMs).c_str(), nullptr, 10);
    if (timeLimitMs == 0) timeLimitMs = 20000;

    proto::Lines result;
    HDESK desktop = GetThreadDesktop(GetCurrentThreadId());
    HWINSTA station = GetProcessWindowStation();
    result.emplace_back(proto::kStation, ObjectName(station));
    result.emplace_back(proto::kStationFlags, std::to_string(ObjectFlags(station)));
    result.emplace_back(proto::kDesktop, ObjectName(desktop));

    // The started program inherits this environment.
    SetEnvironmentVariableA("LAUNCHER_E2E_RECORD_DIR", recordDir.empty() ? nullptr : recordDir.c_str());

    const DWORD start = GetTickCount();
    Watch watch;
    watch.leaveBoxes = proto::Value(request, proto::kLeaveBoxes) == "1";
    watch.job = CreateJobObjectA(nullptr, nullptr);
    if (watch.job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
        std::memset(&limits, 0, sizeof limits);
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(watch.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    command.push_back('\0');  // CreateProcessA may write into it
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        result.emplace_back(proto::kStarted, "0");
        result.emplace_back(proto::kStartError, std::to_string(GetLastError()));
        result.emplace_back(proto::kDone, "1");
        WriteWhole(resultPath, proto::Format(result));
        if (watch.job) CloseHandle(watch.job);
        return;
    }
    watch.childId = process.dwProcessId;
    if (watch.job) AssignProcessToJobObject(watch.job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    bool timedOut = false;
    bool childrenKilled = false;
    auto pastLimit = [&] {
        return GetTickCount() - start >= timeLimitMs ||
               WaitForSingleObject(g_stopRequested, 0) == WAIT_OBJECT_0;
    };
    for (;;) {
        const bool ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
        if (!ended) EnumDesktopWindows(desktop, LookAt, reinterpret_cast<LPARAM>(&watch));
        if (ended) break;
        if (pastLimit()) {
            timedOut = true;
            if (watch.job) TerminateJobObject(watch.job, 0xDEAD);
            TerminateProcess(process.hProcess, 0xDEAD);
            WaitForSingleObject(process.hProcess, 5000);
            break;
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    if (watch.job) {
        // What the program started is waited for too; its dialogs still count.
        while (ActiveProcesses(watch.job) > 0) {
            if (pastLimit()) {
                childrenKilled = true;
                TerminateJobObject(watch.job, 0xDEAD);
                break;
            }
            EnumDesktopWindows(desktop, LookAt, reinterpret_cast<LPARAM>(&watch));
            Sleep(20);
        }
        CloseHandle(watch.job);
    }

    result.emplace_back(proto::kStarted, "1");
    result.emplace_back(proto::kStartError, "0");
    result.emplace_back(proto::kExitCode, std::to_string(exitCode));
    result.emplace_back(proto::kTimedOut, timedOut ? "1" : "0");
    result.emplace_back(proto::kChildrenKilled, childrenKilled ? "1" : "0");
    for (const SeenBox& dialog : watch.dialogs) {
        result.emplace_back(proto::kBoxCaption, dialog.caption);
        result.emplace_back(proto::kBoxText, dialog.text);
    }
    result.emplace_back(proto::kDone, "1");
    WriteWhole(resultPath, proto::Format(result));
}

void WINAPI ServiceMain(DWORD argc, LPSTR* argv) {
    std::memset(&g_status, 0, sizeof g_status);
    g_statusHandle = RegisterServiceCtrlHandlerA(argc > 0 ? argv[0] : "", Control);
    if (!g_statusHandle) return;
    Report(SERVICE_RUNNING);
    Run(argc > 1 ? std::string(argv[1]) : g_requestFromCommandLine);
    Report(SERVICE_STOPPED);
}

// The rest of the command line after the program name, one quoted or bare token.
std::string FirstArgument() {
    const char* p = GetCommandLineA();
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p) ++p;
    } else {
        while (static_cast<unsigned char>(*p) > ' ') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    std::string argument = p;
    if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
        argument = argument.substr(1, argument.size() - 2);
    return argument;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::string argument = FirstArgument();
    if (argument == "--station-box") {
        // Started by the service, this shows where its children end up.
        HWINSTA station = GetProcessWindowStation();
        const std::string text = "station=" + ObjectName(station) +
                                 "\nflags=" + std::to_string(ObjectFlags(station));
        return MessageBoxA(nullptr, text.c_str(), "service_host station", MB_OK);
    }
    g_requestFromCommandLine = argument;
    g_stopRequested = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char noName[] = "";
    SERVICE_TABLE_ENTRYA table[] = {{noName, ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
