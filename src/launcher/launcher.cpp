// The launch sequence: start-up, the checks in their fixed order, the
// recursion guard, the installer and its wait, the status record, then the
// post-install chain. Every step hands back its verdict; a stop is made here
// only, and how the run ended is this file's own value.
#include "launcher/launcher.h"

#include <string.h>

#include "checks/color_depth.h"
#include "checks/novell_client.h"
#include "checks/template_check.h"
#include "core/byte_text.h"
#include "checks/windows_installer_wait.h"
#include "core/capacities.h"
#include "core/exit_codes.h"
#include "core/path_text.h"
#include "core/process_start.h"
#include "core/run_job.h"
#include "core/run_log.h"
#include "core/text_format.h"
#include "launcher/box_policy.h"
#include "launcher/exit_policy.h"
#include "launcher/run_end_text.h"
#include "core/wide_text.h"
#include "launcher/argument_text.h"
#include "launcher/run_context.h"
#include "launcher/version.h"
#include "profile/message_report.h"
#include "profile/profile.h"
#include "profile/seconds_setting.h"
#include "state/common_files_gate.h"
#include "state/post_install.h"
#include "state/status_record.h"
#include "state/run_guard.h"
#include "state/version_markers.h"

static const char PROFILE_NAME[] = "nissetup.ini";
static const char LAUNCHER_DIRECTORY[] = ".";
static const OsWideChar WIDE_LAUNCHER_DIRECTORY[] = u".";
static const char OWN_FOLDER_STOP_LAYOUT[] =
    "setup.exe cannot use its own folder: %s.\n%s\nNothing was done.";
// The start line where the code page cannot spell the folder: the name the
// ANSI texts use instead, its short name or ".".
static const char UNSPELLED_FOLDER_START_LAYOUT[] = "%s; code page lacks folder %s, named %s";

// The box that tells each stop, laid out as message text, then detail.
struct StopBox {
    RunOutcome outcome;
    const ProfileKey* messageKey;
    const char* layout;
};
static const char TEMPLATE_BOX_LAYOUT[] = "%s\nTemplate File=>%s";
static const char PROGRAM_BOX_LAYOUT[] = "%s\nProgram name==>%s";
// The log's name of the box that refuses a setting's value.
static const char BAD_SETTING_BOX_NAME[] = "BAD_SETTING";
static const StopBox STOP_BOXES[] = {
    {OUTCOME_TEMPLATE_NOT_OPENED, &KEY_TEMPLATE_NOTEXIST, TEMPLATE_BOX_LAYOUT},
    {OUTCOME_TEMPLATE_READ_ONLY, &KEY_TEMPLATE_READONLY, TEMPLATE_BOX_LAYOUT},
    {OUTCOME_TOO_FEW_COLOURS, &KEY_INSUFFICIENT_COLOR, "%s\n"},
    {OUTCOME_CLIENT_NOT_INSTALLED, &KEY_NOVELL_NOT_EXIST, "%s\n\n%s\n"},
    {OUTCOME_RECURSION, &KEY_PROGRAM_RECURSIVE, PROGRAM_BOX_LAYOUT},
    {OUTCOME_INSTALLER_NOT_STARTED, &KEY_PROGRAM_NOT_EXIST, PROGRAM_BOX_LAYOUT},
    {OUTCOME_SETUP_RUNNING, &KEY_SETUP_RUNNING, "%s%s"},
    // A setting that is not a whole number: the box is the launcher's own
    // text, the detail.
    {OUTCOME_BAD_SETTING, nullptr, nullptr},
    // No success recorded and a stale record end without a box.
};

// The one place a verdict becomes a stop. A step that lets the run go on
// changes nothing; one that stops it has its box shown or passed over (the
// log has it either way) and sets how the run ends. 1 to go on.
static int GoesOn(const StepVerdict& verdict, BoxPolicy boxes, RunResult* end)
{
    if (verdict.outcome == OUTCOME_SUCCESS)
        return 1;
    for (const StopBox& box : STOP_BOXES) {
        if (box.outcome != verdict.outcome)
            continue;
        if (box.messageKey != nullptr)
            ShowProfileMessage(boxes, *box.messageKey, box.layout, verdict.detail);
        else
            ShowBuiltInMessage(boxes, BAD_SETTING_BOX_NAME, verdict.detail);
    }
    end->outcome = verdict.outcome;
    end->windowsCode = verdict.windowsCode;
    return 0;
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

// The start line's text: the launcher's path, and how its folder is named
// where the code page cannot spell it.
#define START_TEXT_CAPACITY (3 * TEXT_CAPACITY)

// Outside its own folder the launcher would read whichever profile stands
// where it was started and run that folder's program: it stops before any
// profile is read, with a box of its own (the profile's texts are out of
// reach) where somebody can answer it, and exit code 1 in either mode.
static int StopOutsideOwnFolder(const char* where, const char* cause,
                                unsigned long error)
{
    char causeText[TEXT_CAPACITY];
    char boxText[TEXT_CAPACITY];
    FormatText(causeText, sizeof causeText, error != 0 ? "%s (Windows error %u)" : "%s", cause,
               error);
    FormatText(boxText, sizeof boxText, OWN_FOLDER_STOP_LAYOUT, causeText, where);
    // Without a profile UNATTENDED cannot be read: only the station and the
    // session can say that nobody answers.
    unsigned long stationError = 0;
    const int station = AskWindowStation(&stationError);
    if (DecideBoxPolicy(station, stationError, "").boxes == BOXES_SHOWN)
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
                          char currentDirectory[TEXT_CAPACITY])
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
        return StopOutsideOwnFolder(spelledPath, "its path cannot be read whole",
                                    pathError);
    OsWideChar ownDirectory[WIDE_PATH_CAPACITY];
    memcpy(ownDirectory, modulePath, sizeof ownDirectory);
    OsWideChar* lastBackslash = LastWideBackslash(ownDirectory);
    if (lastBackslash == nullptr)
        return StopOutsideOwnFolder(spelledPath, "its path names no folder", 0);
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
        return StopOutsideOwnFolder(spelledFolder,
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

// The log's first lines: the launcher, the machine, the arguments, the profile
// and the settings the run goes by.
static void LogStart(const char* modulePath, const char* argumentText, const char* exitCodes,
                     const char* unattended, const BoxDecision& decision)
{
    if (!RunLogIsOpen())
        return;
    LogLine("setup.exe %s started: %s", LAUNCHER_VERSION_TEXT, modulePath);
    LogMadeFolder();
    LogRunContext();
    LogLine("arguments: %s", argumentText);
    const unsigned long profile = GetFileAttributesOf(ProfilePath);
    LogLine("profile %s: %s", ProfilePath,
            profile == OS_INVALID_FILE_ATTRIBUTES           ? "not found, built-in defaults"
            : (profile & OS_FILE_ATTRIBUTE_DIRECTORY) != 0 ? "is a folder, built-in defaults"
                                                           : "found");
    LogLine("language section: [%s]", LanguageSection);
    LogLine("EXIT_CODES=\"%s\": %s", exitCodes,
            WantsDetailedExitCodes(exitCodes) ? "Windows error codes" : "0 and 1");
    LogLine("UNATTENDED=\"%s\": %s", unattended, IsUnattendedOn(unattended) ? "on" : "off");
    LogBoxPolicy(decision);
}

// The client must be there; one too old only draws a warning.
static int ClientAllowsRun(const char* abortText, BoxPolicy boxes, RunResult* end)
{
    const int client = CheckNovellClient();
    if (client == CLIENT_VERSION_LOW)
        ShowProfileMessage(boxes, KEY_NOVELL_VERSION_INVALID, "%s\n\n", "");
    if (client != CLIENT_NOT_FOUND)
        return 1;
    return GoesOn(VerdictOf(OUTCOME_CLIENT_NOT_INSTALLED, 0, abortText), boxes, end);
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
// the program text and the whole UTF-16 arguments instead. 0 when it
// started, else the start's Windows error.
static unsigned long StartInstaller(const char* commandLine, const char* programText,
                                    const OsWideChar* wideArguments, StartedProcess* installer)
{
    if (wideArguments == nullptr)
        return StartProcess(commandLine, LAUNCHER_DIRECTORY, installer);
    // The program text comes from the profile in the code page: it converts
    // whole.
    OsWideChar wideLine[COMMAND_CAPACITY];
    memset(wideLine, 0, sizeof wideLine);
    const int programLength = ConvertFromAnsi(0, programText, wideLine, COMMAND_CAPACITY) - 1;
    wideLine[COMMAND_CAPACITY - 1] = 0;
    const unsigned long argumentsLength = WideLength(wideArguments);
    if (programLength < 0 ||
        (unsigned long)programLength + 1 + argumentsLength > LONGEST_COMMAND_LINE) {
        memset(installer, 0, sizeof *installer);
        installer->process = OS_NO_HANDLE;
        installer->job = OS_NO_HANDLE;
        return WINDOWS_FILENAME_EXCED_RANGE;
    }
    wideLine[programLength] = u' ';
    memcpy(wideLine + programLength + 1, wideArguments,
           (argumentsLength + 1) * sizeof(OsWideChar));
    return StartProcessWide(wideLine, WIDE_LAUNCHER_DIRECTORY, installer);
}

// Starts the installer and waits for it, the status file noted in *before
// right before the start. 1 when it ran, 0 after its stop.
static int RunInstaller(const char* argumentText, const OsWideChar* wideArguments,
                        const RunLimit& limit, int watchWindows, BoxPolicy boxes, RunResult* end,
                        StatusFileState* before)
{
    char programText[COMMAND_READ_CAPACITY];
    char commandLine[COMMAND_CAPACITY];
    ReadProfileValue(KEY_PROGRAM_TO_LAUNCH, programText, sizeof programText);

    // Starting a program that already stands on our own command line would
    // start the launcher again, or the installer twice.
    if (FindText(GetProcessCommandLine(), programText) != nullptr) {
        LogLine("installer \"%s\" stands on setup.exe's own command line: not started",
                programText);
        return GoesOn(VerdictOf(OUTCOME_RECURSION, 0, programText), boxes, end);
    }

    // A line that does not fit is refused like any failed start: running a
    // cut command line would run something other than the profile says.
    StartedProcess installer;
    installer.job = limit.job;
    installer.deadlineTick = limit.deadlineTick;
    installer.watchWindows = watchWindows;
    if (DeadlinePassed(limit.deadlineTick, ReadTickCount())) {
        // Started only to be ended, it could leave half an installation.
        LogLine("installer not started: the time limit passed before it could start");
        return GoesOn(VerdictOf(OUTCOME_TIME_LIMIT_PASSED, WINDOWS_TIMEOUT, nullptr), boxes, end);
    }
    unsigned long startError = WINDOWS_FILENAME_EXCED_RANGE;
    if (FormatText(commandLine, sizeof commandLine, "%s %s", programText, argumentText)) {
        LogLine("installer: %s", commandLine);
        *before = NoteStatusFileBeforeInstaller(CommonFilesDir);
        startError = StartInstaller(commandLine, programText, wideArguments, &installer);
        LogStartOutcome("installer", commandLine, installer, startError);
    } else {
        LogLine("installer not started: \"%s\" and the arguments make a line longer than %u",
                programText, (unsigned long)LONGEST_COMMAND_LINE);
    }
    if (startError != 0)
        return GoesOn(VerdictOf(OUTCOME_INSTALLER_NOT_STARTED, startError, programText), boxes,
                      end);
    unsigned long exitCode = 0;
    const int ended = WaitForProcessEnd("installer", &installer, limit.deadlineTick, &exitCode);
    if (ended != PROCESS_EXIT_CODE_UNKNOWN) {
        end->installerEnded = 1;
        end->installerExitCode = exitCode;
    }
    end->installerEndedAtTimeLimit = ended == PROCESS_ENDED_AT_TIME_LIMIT;
    return 1;
}

// The limit's line: the administrator reads from it how long the run may take.
static void LogTimeLimit(const char* value, unsigned long seconds)
{
    if (seconds == 0)
        LogLine("%s=\"%s\": no time limit", KEY_TIME_LIMIT.name, value);
    else
        LogLine("%s=\"%s\": the run ends within %u s of setup.exe's start", KEY_TIME_LIMIT.name,
                value, seconds);
}

// The run's steps in their order; how it ended goes to *end, and the value
// of EXIT_CODES to exitCodes.
static void RunSequence(const char* argumentText, unsigned long startTick, RunResult* end,
                        char exitCodes[TEXT_CAPACITY], OsHandle* guard, RunLimit* limit)
{
    char startText[START_TEXT_CAPACITY];
    char currentDirectory[TEXT_CAPACITY];
    char abortText[TEXT_CAPACITY];
    char logName[LOG_NAME_READ_CAPACITY];
    char unattended[TEXT_CAPACITY];

    if (!FindOwnProfile(startText, currentDirectory))
        return;
    unsigned long stationError = 0;
    const int station = AskWindowStation(&stationError);
    FormatLanguageSection();
    ReadProfileValue(KEY_MESSAGE_TITLE, MessageTitle, sizeof MessageTitle);
    ReadProfileValue(KEY_ABORT, abortText, sizeof abortText);
    ReadProfileValue(KEY_LOG_FILE, logName, sizeof logName);
    ReadProfileValue(KEY_EXIT_CODES, exitCodes, TEXT_CAPACITY);
    ReadProfileValue(KEY_UNATTENDED, unattended, sizeof unattended);
    const BoxDecision decision = DecideBoxPolicy(station, stationError, unattended);
    const BoxPolicy boxes = decision.boxes;
    OpenRunLog(logName);
    LogStart(startText, argumentText, exitCodes, unattended, decision);
    const OsWideChar* wideArguments = ArgumentsTheCodePageLost(argumentText);

    // A window nobody can answer explains a hang: worth a line where there is a log.
    const int watchWindows = decision.nobodySeesTheStation && RunLogIsOpen();

    unsigned long installerWait = 0;
    unsigned long limitSeconds = 0;
    char waitValue[TEXT_CAPACITY];
    char limitValue[TEXT_CAPACITY];
    if (!GoesOn(TakeRunGuard(guard), boxes, end) ||
        !GoesOn(ReadSecondsSetting(KEY_WAIT_FOR_WINDOWS_INSTALLER, &installerWait, waitValue),
                boxes, end) ||
        !GoesOn(ReadSecondsSetting(KEY_TIME_LIMIT, &limitSeconds, limitValue), boxes, end))
        return;
    LogTimeLimit(limitValue, limitSeconds);
    limit->deadlineTick = DeadlineFrom(startTick, limitSeconds);

    // Stale markers go first: a stop by any later check still leaves the
    // network client's installer without them.
    RemoveVersionMarkers();

    StatusFileState before;
    memset(&before, 0, sizeof before);
    if (!GoesOn(CheckTemplateArgument(argumentText, wideArguments), boxes, end) ||
        !GoesOn(CheckColorDepth(decision.nobodySeesTheStation,
                                boxes == BOXES_PASSED_OVER_UNATTENDED),
                boxes, end) ||
        !ClientAllowsRun(abortText, boxes, end) || !GoesOn(CheckCommonFilesDir(), boxes, end) ||
        !GoesOn(WaitForWindowsInstaller(installerWait, limit->deadlineTick), boxes, end))
        return;
    if (limit->deadlineTick != 0)
        limit->job = MakeRunJob();
    if (!RunInstaller(argumentText, wideArguments, *limit, watchWindows, boxes, end, &before))
        return;

    // Command1 is read once the installer has ended, whatever its status
    // file says; command lines are read whole, as a cut one would run
    // something else.
    char commandText[COMMAND_READ_CAPACITY];
    ReadPostInstallCommand(1, commandText, sizeof commandText);
    if (!GoesOn(JudgeStatusRecord(CommonFilesDir, before, end->installerEnded,
                                  end->installerExitCode),
                boxes, end))
        return;
    end->outcome = OUTCOME_SUCCESS;
    end->windowsCode = 0;
    RunPostInstallCommands(commandText, sizeof commandText, *limit, watchWindows);
}

int RunLauncher(const char* argumentText)
{
    // The time limit counts from here.
    const unsigned long startTick = ReadTickCount();
    RunResult end = RUN_NOT_ENDED;
    char exitCodes[TEXT_CAPACITY] = "";
    OsHandle guard = OS_NO_HANDLE;
    RunLimit limit = {OS_NO_HANDLE, 0};
    RunSequence(argumentText, startTick, &end, exitCodes, &guard, &limit);
    if (limit.job != OS_NO_HANDLE)
        CloseOsHandle(limit.job);
    const int detailed = WantsDetailedExitCodes(exitCodes);
    const unsigned long exitCode = ExitCodeOf(end, detailed);
    char reason[TEXT_CAPACITY];
    FormatRunEnd(end, exitCode, detailed, reason, sizeof reason);
    LogLine("exit code %u: %s", exitCode, reason);
    CloseRunLog();
    ReleaseRunGuard(guard);
    return (int)exitCode;
}
