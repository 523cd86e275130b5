// The launch sequence: start-up, the checks in their fixed order, the
// recursion guard, the installer and its wait, then the post-install chain.
#include "launcher/launcher.h"

#include <string.h>

#include "checks/color_depth.h"
#include "checks/novell_client.h"
#include "checks/template_check.h"
#include "core/capacities.h"
#include "core/exit_codes.h"
#include "core/process_start.h"
#include "core/run_log.h"
#include "core/text_format.h"
#include "launcher/version.h"
#include "profile/message_report.h"
#include "profile/profile.h"
#include "state/post_install.h"
#include "state/version_markers.h"

static const char PROFILE_NAME[] = "nissetup.ini";
static const char PROGRAM_BOX_LAYOUT[] = "%s\nProgram name==>%s";
static const char LAUNCHER_DIRECTORY[] = ".";

enum WindowStation { STATION_VISIBLE, STATION_NOT_VISIBLE, STATION_UNKNOWN };

void FormatLanguageSection(void)
{
    FormatText(LanguageSection, sizeof LanguageSection, "%d", (int)GetSystemLanguageId());
}

void RestrictDllSearch(void)
{
    // SetDllDirectoryA("") at least drops the current directory where the
    // system cannot restrict the search to its own directory.
    if (CallSetDefaultDllDirectories(OS_LOAD_LIBRARY_SEARCH_SYSTEM32) == OS_CALL_MISSING)
        CallSetDllDirectory("");
}

// Makes the launcher's own directory current and points ProfilePath at the
// profile beside it. Leaves the launcher's file path and the directory the
// profile was looked for in.
static void FindOwnProfile(char modulePath[TEXT_CAPACITY], char currentDirectory[TEXT_CAPACITY])
{
    modulePath[0] = '\0';
    GetOwnModulePath(modulePath, TEXT_CAPACITY);
    modulePath[TEXT_CAPACITY - 1] = '\0';
    char ownDirectory[TEXT_CAPACITY];
    FormatText(ownDirectory, sizeof ownDirectory, "%s", modulePath);
    char* lastBackslash = strrchr(ownDirectory, '\\');
    if (lastBackslash != nullptr) {
        *lastBackslash = '\0';
        SetCurrentDir(ownDirectory);
    }
    currentDirectory[0] = '\0';
    GetCurrentDir(TEXT_CAPACITY, currentDirectory);
    currentDirectory[TEXT_CAPACITY - 1] = '\0';
    FormatText(ProfilePath, sizeof ProfilePath, "%s\\%s", currentDirectory, PROFILE_NAME);
}

// A service's window station (session 0, an agent running as SYSTEM) is not
// visible: nobody there can answer a box. A query that fails tells nothing,
// so the session counts as interactive.
static int AskWindowStation(unsigned long* queryError)
{
    unsigned long flags = 0;
    if (!QueryWindowStationFlags(&flags)) {
        *queryError = LastOsError();
        return STATION_UNKNOWN;
    }
    return (flags & OS_WSF_VISIBLE) != 0 ? STATION_VISIBLE : STATION_NOT_VISIBLE;
}

static void LogStart(const char* modulePath, const char* argumentText, int station,
                     unsigned long stationError)
{
    if (!RunLogIsOpen())
        return;
    LogLine("setup.exe %s started: %s", LAUNCHER_VERSION_TEXT, modulePath);
    LogLine("arguments: %s", argumentText);
    LogLine("profile %s: %s", ProfilePath,
            GetFileAttributesOf(ProfilePath) != OS_INVALID_FILE_ATTRIBUTES
                ? "found"
                : "not found, built-in defaults");
    LogLine("language section: [%s]", LanguageSection);
    if (station == STATION_VISIBLE)
        LogLine("message boxes: shown, the window station is visible");
    else if (station == STATION_NOT_VISIBLE)
        LogLine("message boxes: passed over, the window station is not visible");
    else
        LogLine("message boxes: shown, the window station cannot be asked (Windows error %u)",
                stationError);
}

// Starts the installer and waits for it. 1 when it ran, 0 after its box.
static int RunInstaller(const char* argumentText)
{
    char programText[COMMAND_CAPACITY];
    char commandLine[COMMAND_CAPACITY];
    ReadProfileValue(KEY_PROGRAM_TO_LAUNCH, programText, sizeof programText);

    // Starting a program that already stands on our own command line would
    // start the launcher again, or the installer twice.
    if (strstr(GetProcessCommandLine(), programText) != nullptr) {
        LogLine("installer \"%s\" stands on setup.exe's own command line: not started",
                programText);
        ShowProfileMessage(KEY_PROGRAM_RECURSIVE, PROGRAM_BOX_LAYOUT, programText);
        return 0;
    }

    // A line that does not fit is refused like any failed start: running a
    // cut command line would run something other than the profile says.
    OsHandle installer = OS_NO_HANDLE;
    if (FormatText(commandLine, sizeof commandLine, "%s %s", programText, argumentText)) {
        LogLine("installer: %s", commandLine);
        installer = StartProcess(commandLine, LAUNCHER_DIRECTORY);
        LogStartOutcome("installer", commandLine, installer);
    } else {
        LogLine("installer not started: \"%s\" and the arguments make a line longer than %u",
                programText, (unsigned long)LONGEST_COMMAND_LINE);
    }
    if (installer == OS_NO_HANDLE) {
        ShowProfileMessage(KEY_PROGRAM_NOT_EXIST, PROGRAM_BOX_LAYOUT, programText);
        return 0;
    }
    WaitForProcessEnd("installer", installer);
    return 1;
}

static int RunSequence(const char* argumentText)
{
    char modulePath[TEXT_CAPACITY];
    char currentDirectory[TEXT_CAPACITY];
    char abortText[TEXT_CAPACITY];
    char logName[TEXT_CAPACITY];

    FindOwnProfile(modulePath, currentDirectory);
    unsigned long stationError = 0;
    const int station = AskWindowStation(&stationError);
    BoxesCanBeAnswered = station != STATION_NOT_VISIBLE;
    FormatLanguageSection();
    ReadProfileValue(KEY_MESSAGE_TITLE, MessageTitle, sizeof MessageTitle);
    ReadProfileValue(KEY_ABORT, abortText, sizeof abortText);
    ReadProfileValue(KEY_LOG_FILE, logName, sizeof logName);
    OpenRunLog(logName, currentDirectory);
    LogStart(modulePath, argumentText, station, stationError);

    // Stale markers go first: a stop by any later check still leaves the
    // network client's installer without them.
    RemoveVersionMarkers();

    if (!CheckTemplateArgument(argumentText))
        return EXIT_STOPPED;
    if (!ColorDepthAllowsRun())
        return EXIT_STOPPED;
    if (!NovellClientAllowsRun(abortText))
        return EXIT_STOPPED;
    if (!RunInstaller(argumentText))
        return EXIT_STOPPED;

    return RunPostInstallCommands();
}

int RunLauncher(const char* argumentText)
{
    const int exitCode = RunSequence(argumentText);
    LogLine("exit code %d", exitCode);
    CloseRunLog();
    return exitCode;
}
