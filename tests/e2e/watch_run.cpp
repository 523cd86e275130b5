// watch_run.exe <path\to\setup.exe> [arguments...]
//
// Starts the launcher with exactly the argument text that follows its path
// here (blanks, quotes and letter case kept), prints each message box as it
// appears, answers it with OK, and prints the exit code at the end. Its own
// exit code is the launcher's (2 when it could not be started, 3 when the
// watchdog had to end it).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "box_watch.h"

namespace {

// Skips one command-line token the way a program name is skipped: up to the
// closing quote when it starts with one, else up to the next blank.
const char* SkipToken(const char* p) {
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
        return p;
    }
    while (static_cast<unsigned char>(*p) > ' ') ++p;
    return p;
}

const char* SkipBlanks(const char* p) {
    while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
    return p;
}

}  // namespace

int main() {
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    const char* ownName = GetCommandLineA();
    const char* launcher = SkipBlanks(SkipToken(ownName));
    const char* launcherEnd = SkipToken(launcher);
    if (launcherEnd == launcher) {
        std::fputs("usage: watch_run.exe <path\\to\\setup.exe> [arguments...]\n", stderr);
        return 2;
    }
    const char* arguments = SkipBlanks(launcherEnd);

    std::string commandLine(launcher, launcherEnd);
    if (*arguments) commandLine += std::string(" ") + arguments;

    WatchOptions options;
    options.onBox = [](const SeenBox& box) {
        std::printf("box: caption=%s\n     text=%s\n", box.caption.c_str(),
                    ShowLineFeeds(box.text).c_str());
    };
    WatchedRun run = RunWatched(commandLine, "", options);
    if (!run.started) {
        std::printf("cannot start %s (error %lu)\n", std::string(launcher, launcherEnd).c_str(),
                    run.startError);
        return 2;
    }
    if (run.timedOut) {
        std::printf("timed out: ended after %lu s\n", options.timeoutMs / 1000);
        return 3;
    }
    std::printf("exit code: %lu\n", run.exitCode);
    return static_cast<int>(run.exitCode);
}
