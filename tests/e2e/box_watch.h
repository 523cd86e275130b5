// Starts a program, answers its message boxes with OK and records them.
//
// Shared by e2e_tests.exe, watch_run.exe and service_host.exe (which reads
// the boxes on its own station with ReadBox). Only top-level windows of class
// "#32770" that belong to the started process are looked at or touched.
// Besides its texts, each box's buttons and owner are recorded.
// The started process runs in a job object, so whatever it starts in turn is
// waited for too (and killed if the watchdog fires).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct SeenBox {
    std::string caption;  // GetWindowTextA of the box
    std::string text;     // GetDlgItemTextA(box, 0xFFFF): the message itself
    // How the box is made. The defaults are the launcher's one kind of box, so
    // an expected {caption, text} means an unowned box with OK as its only button.
    std::vector<int> buttons = {1};  // control ids of its Button children (IDOK is 1)
    bool owned = false;              // GetWindow(box, GW_OWNER) is a window
};

struct WatchedRun {
    bool started = false;          // CreateProcessA succeeded
    unsigned long startError = 0;  // GetLastError when it did not
    unsigned long processId = 0;
    bool timedOut = false;         // the watchdog ended the process
    bool childrenKilled = false;   // processes it started outlived it and the watchdog
    unsigned long exitCode = 0;
    std::vector<SeenBox> boxes;    // in the order they appeared
};

struct WatchOptions {
    unsigned long timeoutMs = 60000;  // for the whole process tree
    // The started program's STARTUPINFOA dwFlags and wShowWindow; the rest is
    // zero but for the standard handles below.
    unsigned long startupFlags = 0;
    unsigned short showWindow = 0;
    // hStdInput, hStdOutput, hStdError (HANDLEs), which count only with
    // STARTF_USESTDHANDLES, and whether the program inherits this process's
    // inheritable handles.
    void* stdInput = nullptr;
    void* stdOutput = nullptr;
    void* stdError = nullptr;
    bool inheritHandles = false;
    // A Unicode caller (Explorer, an agent): commandLine and workDir are UTF-8
    // and the program is started with CreateProcessW.
    bool unicodeCaller = false;
    // Called for each box right after it was read, before it is closed.
    std::function<void(const SeenBox&)> onBox;
};

// Reads a box's caption, message, buttons and owner.
SeenBox ReadBox(HWND box);

// How many processes of the job object still run (0 when it cannot be asked).
DWORD ActiveProcesses(HANDLE job);

// Starts commandLine (no application name, as a shell would) in workDir
// (empty: this process's current directory), dismisses every box of the
// started process with WM_COMMAND/IDOK until it ends, then waits for the
// processes it started. Returns what it saw.
WatchedRun RunWatched(const std::string& commandLine, const std::string& workDir,
                      const WatchOptions& options = WatchOptions());

// Box text with each line feed written as the two characters \ and n.
std::string ShowLineFeeds(const std::string& text);
