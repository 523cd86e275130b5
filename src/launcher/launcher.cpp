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
#include "core/run_log.h"
#include "core/text_format.h"
#include "core/wide_text.h"
#include "launcher/argument_text.h"
#include "launcher/run_context.h"
#include "launcher/version.h"
#include "profile/message_report.h"
#include "profile/profile.h"
#include "state/post_install.h"
#include "state/version_markers.h"

static const char PROFILE_NAME[] = "nissetup.ini";
static const char PROGRAM_BOX_LAYOUT[] = "%s\nProgram name==>%s";
static const char LAUNCHER_DIRECTORY[] = ".";
static const OsWideChar WIDE_LAUNCHER_DIRECTORY[] = u".";
static const char OWN_FOLDER_STOP_LAYOUT[] =
    "setup.exe cannot use its own folder: %s.\n%s\nNothing was done.";
// The start line where the code page cannot spell the folder: the name the
// ANSI texts use instead, its short name or ".".
static const char UNSPELLED_FOLDER_START_LAYOUT[] = "%s; code page lacks folder %s, named %s";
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

// The start line's text: the launcher's path, and how its folder is named
// where the code page cannot spell it.
#define START_TEXT_CAPACITY (3 * TEXT_CAPACITY)

static int DecideBoxPolicyBeforeProfile(StartFacts* facts);

// Outside its own folder the launcher would read whichever profile stands
// where it was started and run that folder's program: it stops before any
// profile is read, with a box of its own (the profile's texts are out of
// reach) where somebody can answer it, and exit code 1 in either mode.
static int StopOutsideOwnFolder(StartFacts* facts, const char* where, const char* cause,
                                unsigned long error)
{
    char causeText[TEXT_CAPACITY];
    char boxText[TEXT_CAPACITY];
    FormatText(causeText, sizeof causeText, error != 0 ? "%s (Windows error %u)" : "%s", cause,
               error);
    FormatText(boxText, sizeof boxText, OWN_FOLDER_STOP_LAYOUT, causeText, where);
    if (DecideBoxPolicyBeforeProfile(facts) == BOXES_SHOWN)
        ShowMessageBox(boxText, KEY_MESSAGE_TITLE.builtInDefault, OS_MB_OK);
    return 0;
}

// Makes the launcher's own directory current and points ProfilePath at the
// profile beside it. The path is learnt and the directory made current in
// UTF-16: the ANSI calls turn a character the code page lacks into "?", or
// into a look-alike that may name a neighbour's folder. Where the code page
// cannot spell the folder, the ANSI texts name it by its short name, else
// relative to the current directory. Leaves the start line's text and the
// directory's ANSI name; 0 after the stop's box.
static int FindOwnProfile(char startText[START_TEXT_CAPACITY],
                          char currentDirectory[TEXT_CAPACITY], StartFacts* facts)
{
    OsWideChar modulePath[WIDE_PATH_CAPACITY];
    memset(modulePath, 0, sizeof modulePath);
    const unsigned long length = GetOwnModulePathWide(modulePath, WIDE_PATH_CAPACITY);
    const unsigned long pathError = length == 0 ? LastOsError() : 0;
    modulePath[WIDE_PATH_CAPACITY - 1] = 0;
    char spelledPath[TEXT_CAPACITY];
    SpellInAnsi(modulePath, spelledPath, sizeof spelledPath);
    FormatText(startText, START_TEXT_CAPACITY, "%s", spelledPath);
    // A cut path may name a neighbour's folder.
    if (length == 0 || length >= WIDE_PATH_CAPACITY)
        return StopOutsideOwnFolder(facts, spelledPath, "its path cannot be read whole",
                                    pathError);
    OsWideChar ownDirectory[WIDE_PATH_CAPACITY];
    memcpy(ownDirectory, modulePath, sizeof ownDirectory);
    OsWideChar* lastBackslash = LastWideBackslash(ownDirectory);
    if (lastBackslash == nullptr)
        return StopOutsideOwnFolder(facts, spelledPath, "its path names no folder", 0);
    // "E:" alone would be that drive's current directory, wherever the
    // caller stands: a launcher at a drive's or a share's root keeps it.
    // The spelling keeps every backslash and the root's shape, by characters.
    char* spelledBackslash = LastBackslash(spelledPath);
    if (spelledBackslash != nullptr &&
        (unsigned long)(spelledBackslash - spelledPath) + 1 == PathRootLength(spelledPath))
        lastBackslash[1] = 0;
    else
        *lastBackslash = 0;
    char spelledFolder[TEXT_CAPACITY];
    const int folderSpelled = SpellInAnsi(ownDirectory, spelledFolder, sizeof spelledFolder);
    if (!SetCurrentDirWide(ownDirectory))
        return StopOutsideOwnFolder(facts, spelledFolder,
                                    "it cannot be made current", LastOsError());

    memset(currentDirectory, 0, TEXT_CAPACITY);
    if (folderSpelled) {
        GetCurrentDir(TEXT_CAPACITY, currentDirectory);
        currentDirectory[TEXT_CAPACITY - 1] = '\0';
    } else {
        // A volume without short names gives the long name back, which the
        // code page cannot spell either: only the round trip tells.
        OsWideChar shortFolder[WIDE_PATH_CAPACITY];
        memset(shortFolder, 0, sizeof shortFolder);
        const unsigned long shortLength =
            GetShortPathWide(ownDirectory, shortFolder, WIDE_PATH_CAPACITY);
        shortFolder[WIDE_PATH_CAPACITY - 1] = 0;
        if (shortLength == 0 || shortLength >= WIDE_PATH_CAPACITY ||
            !SpellInAnsi(shortFolder, currentDirectory, TEXT_CAPACITY))
            FormatText(currentDirectory, TEXT_CAPACITY, "%s", LAUNCHER_DIRECTORY);
        FormatText(startText, START_TEXT_CAPACITY, UNSPELLED_FOLDER_START_LAYOUT, spelledPath,
                   spelledFolder, currentDirectory);
    }
    FormatText(ProfilePath, sizeof ProfilePath, "%s\\%s", currentDirectory, PROFILE_NAME);
    return 1;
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

// Without a profile UNATTENDED cannot be read: only the station and the
// session can say that nobody answers.
static int DecideBoxPolicyBeforeProfile(StartFacts* facts)
{
    facts->station = AskWindowStation(&facts->stationError);
    TheBoxPolicy = DecideBoxPolicy(facts);
    return TheBoxPolicy;
}

// The argument text in UTF-16 where the ANSI one lost or replaced characters
// of it (a caller's text the code page cannot spell), else nullptr: what
// the code page spells stays ANSI, byte for byte.
static const OsWideChar* ArgumentsTheCodePageLost(const char* argumentText)
{
    const OsWideChar* wideArguments = WideArgumentTextOf(GetProcessCommandLineWide());
    if (AnsiSpellsWide(argumentText, wideArguments))
        return nullptr;
    LogLine("arguments: code page lacks some: passed whole in UTF-16");
    return wideArguments;
}

// Starts the installer's command line; where the code page lost arguments,
// the program text and the whole UTF-16 arguments instead. On a refused
// start *startError is its Windows error.
static OsHandle StartInstaller(const char* commandLine, const char* programText,
                               const OsWideChar* wideArguments, unsigned long* processId,
                               unsigned long* startError)
{
    OsHandle installer = OS_NO_HANDLE;
    if (wideArguments == nullptr) {
        installer = StartProcess(commandLine, LAUNCHER_DIRECTORY, processId);
    } else {
        // The program text comes from the profile in the code page: it
        // converts whole.
        OsWideChar wideLine[COMMAND_CAPACITY];
        memset(wideLine, 0, sizeof wideLine);
        const int programLength = ConvertFromAnsi(programText, wideLine, COMMAND_CAPACITY) - 1;
        wideLine[COMMAND_CAPACITY - 1] = 0;
        const unsigned long argumentsLength = WideLength(wideArguments);
        *processId = 0;
        if (programLength < 0 ||
            (unsigned long)programLength + 1 + argumentsLength > LONGEST_COMMAND_LINE) {
            *startError = WINDOWS_FILENAME_EXCED_RANGE;
            return OS_NO_HANDLE;
        }
        wideLine[programLength] = u' ';
        memcpy(wideLine + programLength + 1, wideArguments,
               (argumentsLength + 1) * sizeof(OsWideChar));
        installer = StartProcessWide(wideLine, WIDE_LAUNCHER_DIRECTORY, processId);
    }
    *startError = installer == OS_NO_HANDLE ? StartError(commandLine) : 0;
    return installer;
}

// Starts the installer and waits for it. 1 when it ran, 0 after its box.
static int RunInstaller(const char* argumentText, const OsWideChar* wideArguments)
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
    OsHandle installer = OS_NO_HANDLE;
    unsigned long startError = WINDOWS_FILENAME_EXCED_RANGE;
    if (FormatText(commandLine, sizeof commandLine, "%s %s", programText, argumentText)) {
        LogLine("installer: %s", commandLine);
        NoteStatusFileBeforeInstaller();
        unsigned long processId = 0;
        installer = StartInstaller(commandLine, programText, wideArguments, &processId, &startError);
        LogStartOutcome("installer", commandLine, installer, processId, startError);
    } else {
        LogLine("installer not started: \"%s\" and the arguments make a line longer than %u",
                programText, (unsigned long)LONGEST_COMMAND_LINE);
    }
    if (installer == OS_NO_HANDLE) {
        ShowProfileMessage(KEY_PROGRAM_NOT_EXIST, PROGRAM_BOX_LAYOUT, programText);
        EndRunWith(OUTCOME_INSTALLER_NOT_STARTED, startError);
        return 0;
    }
    unsigned long exitCode = 0;
    if (WaitForProcessEnd("installer", installer, &exitCode))
        NoteInstallerExitCode(exitCode);
    return 1;
}

// The run's steps in their order; how it ended is in TheRunResult.
static void RunSequence(const char* argumentText, StartFacts* facts)
{
    char startText[START_TEXT_CAPACITY];
    char currentDirectory[TEXT_CAPACITY];
    char abortText[TEXT_CAPACITY];
    char logName[LOG_NAME_READ_CAPACITY];

    if (!FindOwnProfile(startText, currentDirectory, facts))
        return;
    facts->station = AskWindowStation(&facts->stationError);
    FormatLanguageSection();
    ReadProfileValue(KEY_MESSAGE_TITLE, MessageTitle, sizeof MessageTitle);
    ReadProfileValue(KEY_ABORT, abortText, sizeof abortText);
    ReadProfileValue(KEY_LOG_FILE, logName, sizeof logName);
    ReadProfileValue(KEY_EXIT_CODES, facts->exitCodes, sizeof facts->exitCodes);
    ReadProfileValue(KEY_UNATTENDED, facts->unattended, sizeof facts->unattended);
    TheBoxPolicy = DecideBoxPolicy(facts);
    OpenRunLog(logName, currentDirectory);
    LogStart(startText, argumentText, *facts);
    const OsWideChar* wideArguments = ArgumentsTheCodePageLost(argumentText);

    // Stale markers go first: a stop by any later check still leaves the
    // network client's installer without them.
    RemoveVersionMarkers();

    if (!CheckTemplateArgument(argumentText, wideArguments) || !ColorDepthAllowsRun() ||
        !NovellClientAllowsRun(abortText) || !RunInstaller(argumentText, wideArguments))
        return;
    RunPostInstallCommands();
}

int RunLauncher(const char* argumentText)
{
    StartFacts facts;
    memset(&facts, 0, sizeof facts);
    TheRunResult.outcome = OUTCOME_NO_SUCCESS_RECORDED;
    TheRunResult.windowsCode = 0;
    TheRunResult.installerEnded = 0;
    TheRunResult.installerExitCode = 0;
    TheBoxPolicy = BOXES_SHOWN;
    NobodySeesTheStation = 0;
    TheMachine.underWow64 = WOW64_UNKNOWN;
    TheMachine.architecture = "unknown";
    RunSequence(argumentText, &facts);
    const unsigned long exitCode =
        ExitCodeOf(TheRunResult, WantsDetailedExitCodes(facts.exitCodes));
    LogLine("exit code %u: %s", exitCode, ReasonOf(TheRunResult));
    CloseRunLog();
    return (int)exitCode;
}
