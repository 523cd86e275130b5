/*
 * Runs a program, notes and dismisses the message boxes it shows, and waits for whatever it
 * started in turn. RunWatched leads: on each pass it waits a little for the process, asks FindBox
 * for a box, passes it to ReadBox, posts OK and holds until that box is gone. One tick count taken
 * at its start bounds both the process and the children that outlive it. ReadBox keeps its texts
 * in one static buffer, so calls to it must not overlap on two threads.
 */
#include "box_watch.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Travels through the LPARAM of EnumWindows: the wanted process goes in, the first matching window
// comes out.
struct BoxSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindBoxOf(HWND window, LPARAM param) {
    BoxSearch* search = reinterpret_cast<BoxSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // TRUE asks EnumWindows for the next window; the FALSE at the end stops it at the first match.
    if (owner != search->processId) return TRUE;
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    // "#32770" is the window class of system dialogs, message boxes among them.
    if (std::strcmp(className, "#32770") != 0) return TRUE;
    // A box becomes visible only after its texts are set.
    if (!IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindBox(DWORD processId) {
    BoxSearch search = {processId, nullptr};
    // The result is not looked at, because stopping at a match also makes EnumWindows return
    // FALSE; a null found means no box.
    EnumWindows(FindBoxOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

SeenBox ReadBox(HWND box) {
    // A box is found as soon as its window exists, before WM_INITDIALOG has
    // given it its texts (on a service's station, where it is never shown);
    // a sent message is handled only once its thread waits for messages,
    // that is when the box is up.
    DWORD_PTR ignored = 0;
    // The wait is bounded at two seconds and its result is ignored, so a box that does not answer
    // is read as it stands.
    SendMessageTimeoutA(box, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &ignored);
    static char buffer[65536];
    SeenBox seen;
    // Emptied before each read, so a call that fails leaves an empty string and not the text read
    // before it.
    buffer[0] = '\0';
    GetWindowTextA(box, buffer, sizeof buffer);
    seen.caption = buffer;
    buffer[0] = '\0';
    GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
    seen.text = buffer;
    // Wine, like Windows, destroys the buttons a box's style does not ask for.
    seen.buttons.clear();
    // Buttons are recorded in the order of the child windows, and SeenBox lists are compared in
    // order.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[64] = "";
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "Button") == 0) seen.buttons.push_back(GetDlgCtrlID(child));
    }
    seen.owned = GetWindow(box, GW_OWNER) != nullptr;
    return seen;
}

namespace {

bool PastDeadline(DWORD start, DWORD timeoutMs) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 0x20,
    // 32 ms.
    return GetTickCount() - start >= timeoutMs;
}

}  // namespace

DWORD ActiveProcesses(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                   nullptr))
        return 0;
    return info.ActiveProcesses;
}

WatchedRun RunWatched(const std::string& commandLine, const std::string& workDir,
                      const WatchOptions& options) {
    WatchedRun run;
    const DWORD start = GetTickCount();

    // The job lets us wait for, and if need be kill, the whole tree; closing
    // it kills what is left should this process die first.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
        std::memset(&limits, 0, sizeof limits);
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = options.startupFlags;
    startup.wShowWindow = options.showWindow;
    startup.hStdInput = options.stdInput;
    startup.hStdOutput = options.stdOutput;
    startup.hStdError = options.stdError;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    std::string line = commandLine;  // CreateProcessA may write into it
    BOOL created = FALSE;
    if (options.unicodeCaller) {
        // UTF-16 needs no more units than UTF-8 has bytes, so size plus one for the terminator is
        // enough. The count n includes that terminator, hence n - 1; a failed conversion gives an
        // empty string.
        auto wide = [](const std::string& utf8) {
            std::wstring text(utf8.size() + 1, L'\0');
            const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0],
                                              static_cast<int>(text.size()));
            text.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
            return text;
        };
        std::wstring wideLine = wide(commandLine);
        const std::wstring wideDir = wide(workDir);
        STARTUPINFOW wideStartup;
        std::memcpy(&wideStartup, &startup, sizeof wideStartup);  // the same layout
        created = CreateProcessW(nullptr, &wideLine[0], nullptr, nullptr,
                                 options.inheritHandles ? TRUE : FALSE, CREATE_SUSPENDED, nullptr,
                                 workDir.empty() ? nullptr : wideDir.c_str(), &wideStartup,
                                 &process);
    } else {
        created = CreateProcessA(nullptr, &line[0], nullptr, nullptr,
                                 options.inheritHandles ? TRUE : FALSE, CREATE_SUSPENDED, nullptr,
                                 workDir.empty() ? nullptr : workDir.c_str(), &startup, &process);
    }
    if (!created) {
        // Taken before CloseHandle, which could change the last error.
        run.startError = GetLastError();
        if (job) CloseHandle(job);
        return run;
    }
    run.started = true;
    run.processId = process.dwProcessId;
    // The process is still suspended here, so it cannot start a child before it belongs to the
    // job.
    if (job) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    for (;;) {
        const bool ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
        if (!ended) {
            if (HWND box = FindBox(process.dwProcessId)) {
                SeenBox seen = ReadBox(box);
                run.boxes.push_back(seen);
                if (options.onBox) options.onBox(seen);
                // Posted, not sent, so the watcher does not block on the other process's handling
                // of the click.
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                // Do not look again until this box is gone, or it would be
                // read twice.
                while (IsWindow(box) && !PastDeadline(start, options.timeoutMs) &&
                       WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
                }
            }
        }
        if (ended) break;
        if (PastDeadline(start, options.timeoutMs)) {
            run.timedOut = true;
            if (job) TerminateJobObject(job, 0xDEAD);
            TerminateProcess(process.hProcess, 0xDEAD);
            // Termination is not immediate; without this wait the exit code read below could still
            // be STILL_ACTIVE.
            WaitForSingleObject(process.hProcess, 5000);
            break;
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    run.exitCode = exitCode;
    CloseHandle(process.hProcess);

    if (job) {
        while (ActiveProcesses(job) > 0) {
            // Children get only what is left of the same limit: with 60000 ms and a process that
            // took 50000, they have 10000.
            if (PastDeadline(start, options.timeoutMs)) {
                run.childrenKilled = true;
                TerminateJobObject(job, 0xDEAD);
                break;
            }
            Sleep(20);
        }
        CloseHandle(job);
    }
    return run;
}

std::string ShowLineFeeds(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (c == '\n')
            shown += "\\n";
        else
            shown += c;
    }
    return shown;
}
