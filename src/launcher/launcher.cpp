// The launch sequence: start-up, the checks in their fixed order, the
// recursion guard, the installer and its wait, then the post-install chain.
#include "launcher/launcher.h"

#include <string.h>

#include "checks/color_depth.h"
#include "checks/novell_client.h"
#include "checks/template_check.h"
#include "core/capacities.h"
#include "core/exit_codes.h"
#include "core/machine.h"
#include "core/path_text.h"
#include "core/process_start.h"
#include "core/run_end_text.h"
#include "core/run_job.h"
#include "core/run_log.h"
#include "core/text_format.h"
#include "core/whole_seconds.h"
#include "core/window_report.h"
#include "launcher/run_context.h"
#include "launcher/version.h"
#include "profile/message_report.h"
#include "profile/profile.h"
#include "state/post_install.h"
#include "state/version_markers.h"

static const char PROFILE_NAME[] = "nissetup.ini";
static const char PROGRAM_BOX_LAYOUT[] = "%s\nProgram name==>%s";
static const char LAUNCHER_DIRECTORY[] = ".";
// [GENERAL] EXIT_CODES: this value, in any letter case, asks for Windows error codes.
static const char DETAILED_EXIT_CODES[] = "DETAILED";
// [GENERAL] UNATTENDED: these values, in any letter case, mean nobody answers boxes.
static const char* const UNATTENDED_ON[] = {"1", "YES", "TRUE", "ON"};
// Session 0 holds only services since Windows Vista (6.0): nobody sees a box there.
static const unsigned long FIRST_MAJOR_WITHOUT_SESSION_ZERO_DESKTOP = 6;

enum WindowStation { STATION_VISIBLE, STATION_NOT_VISIBLE, STATION_UNKNOWN };

// What start-up learnt of the run, for the log and the box policy.
struct StartFacts {
    int station;
    unsigned long stationError;
    char exitCodes[TEXT_CAPACITY];
    char unattended[TEXT_CAPACITY];
};

// Letter case aside, byte for byte: a to z only.
static int SameLetters(const char* text, const char* capitals)
{
    for (; *text != '\0' && *capitals != '\0'; ++text, ++capitals) {
        const char upper = (*text >= 'a' && *text <= 'z') ? (char)(*text - ('a' - 'A')) : *text;
        if (upper != *capitals)
            return 0;
    }
    return *text == '\0' && *capitals == '\0';
}

static int IsUnattendedOn(const char* value)
{
    for (const char* on : UNATTENDED_ON)
        if (SameLetters(value, on))
            return 1;
    return 0;
}

static int WantsDetailedExitCodes(const char* value)
{
    return SameLetters(value, DETAILED_EXIT_CODES);
}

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
    memset(modulePath, 0, TEXT_CAPACITY);
    GetOwnModulePath(modulePath, TEXT_CAPACITY);
    modulePath[TEXT_CAPACITY - 1] = '\0';
    char ownDirectory[TEXT_CAPACITY];
    FormatText(ownDirectory, sizeof ownDirectory, "%s", modulePath);
    // By characters: in a double-byte code page 0x5C is also a trail byte.
    char* lastBackslash = LastBackslash(ownDirectory);
    if (lastBackslash != nullptr) {
        // "E:" alone would be that drive's current directory, wherever the
        // caller stands: a launcher at a drive's or a share's root keeps it.
        if ((unsigned long)(lastBackslash - ownDirectory) + 1 == PathRootLength(ownDirectory))
            lastBackslash[1] = '\0';
        else
            *lastBackslash = '\0';
        SetCurrentDir(ownDirectory);
    }
    memset(currentDirectory, 0, TEXT_CAPACITY);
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

static void LogStart(const char* modulePath, const char* argumentText, const StartFacts& facts)
{
    if (!RunLogIsOpen())
        return;
    LogLine("setup.exe %s started: %s", LAUNCHER_VERSION_TEXT, modulePath);
    if (RunLogMadeFolder()[0] != '\0')
        LogLine("log folder made: %s, with the folders below it, for SYSTEM, Administrators "
                "and the account that runs setup.exe only", RunLogMadeFolder());
    LogRunContext();
    LogLine("arguments: %s", argumentText);
    const unsigned long profile = GetFileAttributesOf(ProfilePath);
    LogLine("profile %s: %s", ProfilePath,
            profile == OS_INVALID_FILE_ATTRIBUTES           ? "not found, built-in defaults"
            : (profile & OS_FILE_ATTRIBUTE_DIRECTORY) != 0 ? "is a folder, built-in defaults"
                                                           : "found");
    LogLine("language section: [%s]", LanguageSection);
    LogLine("EXIT_CODES=\"%s\": %s", facts.exitCodes,
            WantsDetailedExitCodes(facts.exitCodes) ? "Windows error codes" : "0 and 1");
    LogLine("UNATTENDED=\"%s\": %s", facts.unattended, IsUnattendedOn(facts.unattended) ? "on" : "off");
    switch (TheBoxPolicy) {
    case BOXES_PASSED_OVER_UNATTENDED:
        LogLine("message boxes: passed over, UNATTENDED is set");
        break;
    case BOXES_PASSED_OVER_STATION:
        LogLine("message boxes: passed over, the window station is not visible");
        break;
    case BOXES_PASSED_OVER_SESSION_ZERO:
        LogLine("message boxes: passed over, setup.exe runs in session 0, which nobody sees "
                "since Windows Vista");
        break;
    case BOXES_SHOWN:
        if (facts.station == STATION_VISIBLE)
            LogLine("message boxes: shown, the window station is visible");
        else
            LogLineWithError(facts.stationError,
                             "message boxes: shown, the window station cannot be asked");
        break;
    }
}

// Boxes only where somebody can answer them: not where the profile says the
// run is unattended, not on a service's window station, and not in session 0
// of Windows Vista and later, which holds no user's desktop. A query that
// fails tells nothing, so boxes are shown.
static int InSessionZeroSinceVista(void)
{
    unsigned long session = 0;
    if (!GetOwnSessionId(&session) || session != 0)
        return 0;
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long build = 0;
    return QueryWindowsVersion(&major, &minor, &build) == 1 &&
           major >= FIRST_MAJOR_WITHOUT_SESSION_ZERO_DESKTOP;
}

static BoxPolicy DecideBoxPolicy(const StartFacts* facts)
{
    // Whether anybody sees this window station at all, UNATTENDED or not:
    // the colour check asks it.
    NobodySeesTheStation = facts->station == STATION_NOT_VISIBLE || InSessionZeroSinceVista();
    if (IsUnattendedOn(facts->unattended))
        return BOXES_PASSED_OVER_UNATTENDED;
    if (facts->station == STATION_NOT_VISIBLE)
        return BOXES_PASSED_OVER_STATION;
    if (NobodySeesTheStation)
        return BOXES_PASSED_OVER_SESSION_ZERO;
    return BOXES_SHOWN;
}

// The box of a TIME_LIMIT that is not a whole number of seconds.
static const char BAD_SECONDS_LAYOUT[] =
    "[GENERAL] %s=\"%s\" in nissetup.ini is not a whole number of seconds.\n"
    "Nothing was changed; correct the value and run setup again.";

// [GENERAL] TIME_LIMIT: 1 with its seconds (0: no limit); 0 after its box
// for a value that is not a whole number: the administrator asked for a
// limit, and a run without the limit asked for could hang for ever.
static int ReadTimeLimit(unsigned long* seconds)
{
    char value[TEXT_CAPACITY];
    ReadProfileValue(KEY_TIME_LIMIT, value, sizeof value);
    if (ReadWholeSeconds(value, seconds)) {
        if (*seconds == 0)
            LogLine("%s=\"%s\": no time limit", KEY_TIME_LIMIT.name, value);
        else
            LogLine("%s=\"%s\": the run ends within %u s of setup.exe's start",
                    KEY_TIME_LIMIT.name, value, *seconds);
        return 1;
    }
    LogLine("%s=\"%s\" is not a whole number of seconds (0 to %u): nothing done",
            KEY_TIME_LIMIT.name, value, LONGEST_WHOLE_SECONDS);
    char boxText[TEXT_CAPACITY];
    if (!FormatText(boxText, sizeof boxText, BAD_SECONDS_LAYOUT, KEY_TIME_LIMIT.name, value) &&
        EndsInLoneLeadByte(boxText))
        boxText[strlen(boxText) - 1] = '\0';
    ShowBuiltInMessage(KEY_TIME_LIMIT.name, boxText);
    EndRunWith(OUTCOME_BAD_SETTING, 0);
    return 0;
}

// Starts the installer and waits for it. 1 when it ran, 0 after its box.
static int RunInstaller(const char* argumentText, const RunLimit& limit)
{
    char programText[COMMAND_READ_CAPACITY];
    char commandLine[COMMAND_CAPACITY];
    ReadProfileValue(KEY_PROGRAM_TO_LAUNCH, programText, sizeof programText);

    // Starting a program that already stands on our own command line would
    // start the launcher again, or the installer twice.
    if (strstr(GetProcessCommandLine(), programText) != nullptr) {
        LogLine("installer \"%s\" stands on setup.exe's own command line: not started",
                programText);
        ShowProfileMessage(KEY_PROGRAM_RECURSIVE, PROGRAM_BOX_LAYOUT, programText);
        EndRunWith(OUTCOME_RECURSION, 0);
        return 0;
    }

    // A line that does not fit is refused like any failed start: running a
    // cut command line would run something other than the profile says.
    StartedProcess installer;
    memset(&installer, 0, sizeof installer);
    installer.job = limit.job;
    installer.deadlineTick = limit.deadlineTick;
    unsigned long startError = WINDOWS_FILENAME_EXCED_RANGE;
    if (DeadlinePassed(limit.deadlineTick, ReadTickCount())) {
        // Started only to be ended, it could leave half an installation.
        LogLine("installer not started: the time limit passed before it could start");
        EndRunWith(OUTCOME_INSTALLER_NOT_STARTED, WINDOWS_TIMEOUT);
        return 0;
    }
    if (FormatText(commandLine, sizeof commandLine, "%s %s", programText, argumentText)) {
        LogLine("installer: %s", commandLine);
        NoteStatusFileBeforeInstaller();
        startError = StartProcess(commandLine, LAUNCHER_DIRECTORY, &installer);
        LogStartOutcome("installer", commandLine, installer.process, installer.processId,
                        startError);
    } else {
        LogLine("installer not started: \"%s\" and the arguments make a line longer than %u",
                programText, (unsigned long)LONGEST_COMMAND_LINE);
    }
    if (installer.process == OS_NO_HANDLE) {
        ShowProfileMessage(KEY_PROGRAM_NOT_EXIST, PROGRAM_BOX_LAYOUT, programText);
        EndRunWith(OUTCOME_INSTALLER_NOT_STARTED, startError);
        return 0;
    }
    unsigned long exitCode = 0;
    const int ended = WaitForProcessEnd("installer", &installer, limit.deadlineTick, &exitCode);
    if (ended != PROCESS_EXIT_CODE_UNKNOWN)
        NoteInstallerExitCode(exitCode);
    if (ended == PROCESS_ENDED_AT_TIME_LIMIT)
        NoteInstallerEndedAtTimeLimit();
    return 1;
}

// The run's steps in their order; how it ended is in TheRunResult.
static void RunSequence(const char* argumentText, unsigned long startTick, StartFacts* facts)
{
    char modulePath[TEXT_CAPACITY];
    char currentDirectory[TEXT_CAPACITY];
    char abortText[TEXT_CAPACITY];
    char logName[LOG_NAME_READ_CAPACITY];

    FindOwnProfile(modulePath, currentDirectory);
    facts->station = AskWindowStation(&facts->stationError);
    FormatLanguageSection();
    ReadProfileValue(KEY_MESSAGE_TITLE, MessageTitle, sizeof MessageTitle);
    ReadProfileValue(KEY_ABORT, abortText, sizeof abortText);
    ReadProfileValue(KEY_LOG_FILE, logName, sizeof logName);
    ReadProfileValue(KEY_EXIT_CODES, facts->exitCodes, sizeof facts->exitCodes);
    ReadProfileValue(KEY_UNATTENDED, facts->unattended, sizeof facts->unattended);
    TheBoxPolicy = DecideBoxPolicy(facts);
    OpenRunLog(logName, currentDirectory);
    LogStart(modulePath, argumentText, *facts);
    // A window nobody can answer explains a hang: worth a line where there is a log.
    SetWindowWatch(NobodySeesTheStation && RunLogIsOpen());
    unsigned long limitSeconds = 0;
    if (!ReadTimeLimit(&limitSeconds))
        return;
    RunLimit limit = {OS_NO_HANDLE, DeadlineFrom(startTick, limitSeconds)};

    // Stale markers go first: a stop by any later check still leaves the
    // network client's installer without them.
    RemoveVersionMarkers();

    if (!CheckTemplateArgument(argumentText) || !ColorDepthAllowsRun() ||
        !NovellClientAllowsRun(abortText))
        return;
    if (limit.deadlineTick != 0)
        limit.job = MakeRunJob();
    if (RunInstaller(argumentText, limit))
        RunPostInstallCommands(limit);
    if (limit.job != OS_NO_HANDLE)
        CloseOsHandle(limit.job);
}

int RunLauncher(const char* argumentText)
{
    // The time limit counts from here.
    const unsigned long startTick = ReadTickCount();
    StartFacts facts;
    memset(&facts, 0, sizeof facts);
    TheRunResult.outcome = OUTCOME_NO_SUCCESS_RECORDED;
    TheRunResult.windowsCode = 0;
    TheRunResult.installerEnded = 0;
    TheRunResult.installerExitCode = 0;
    TheRunResult.installerEndedAtTimeLimit = 0;
    TheBoxPolicy = BOXES_SHOWN;
    NobodySeesTheStation = 0;
    SetWindowWatch(0);
    TheMachine.underWow64 = WOW64_UNKNOWN;
    TheMachine.architecture = "unknown";
    RunSequence(argumentText, startTick, &facts);
    const int detailed = WantsDetailedExitCodes(facts.exitCodes);
    const unsigned long exitCode = ExitCodeOf(TheRunResult, detailed);
    char reason[TEXT_CAPACITY];
    FormatRunEnd(TheRunResult, exitCode, detailed, reason, sizeof reason);
    LogLine("exit code %u: %s", exitCode, reason);
    CloseRunLog();
    return (int)exitCode;
}
