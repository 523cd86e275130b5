// What every launcher of this kind does last: start the installer with the
// launcher's own argument text after one blank, in the launcher's directory,
// and wait for it. Started the way setup.exe starts it, so that only the work
// before the start differs between the programs measured.
#ifndef BENCH_START_INSTALLER_H
#define BENCH_START_INSTALLER_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <string.h>

static const char INSTALLER_NAME[] = "installer.exe";

// The text after the program name: a quoted name ends at its closing quote,
// a bare one at the first blank; the blanks after it are skipped.
static const char* ArgumentTextOf(const char* line)
{
    if (*line == '"') {
        ++line;
        while (*line != '\0' && *line != '"')
            ++line;
        if (*line == '"')
            ++line;
    } else {
        while (*line != '\0' && *line != ' ' && *line != '\t')
            ++line;
    }
    while (*line == ' ' || *line == '\t')
        ++line;
    return line;
}

static int StartInstallerAndWait(void)
{
    static char commandLine[32768];
    const char* arguments = ArgumentTextOf(GetCommandLineA());
    if (strlen(INSTALLER_NAME) + 1 + strlen(arguments) >= sizeof commandLine)
        return 1;
    strcpy(commandLine, INSTALLER_NAME);
    strcat(commandLine, " ");
    strcat(commandLine, arguments);

    STARTUPINFOA startup;
    PROCESS_INFORMATION started;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, TRUE, NORMAL_PRIORITY_CLASS, NULL, ".",
                        &startup, &started))
        return 1;
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    // The installer's exit code is passed on, so the bench sees a failed one.
    DWORD exitCode = 1;
    GetExitCodeProcess(started.hProcess, &exitCode);
    CloseHandle(started.hProcess);
    return (int)exitCode;
}

#endif
