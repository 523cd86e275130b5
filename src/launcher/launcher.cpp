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
#include "core/capacities.h"
#include "core/exit_codes.h"
#include "core/path_text.h"
#include "core/process_start.h"
#include "core/run_log.h"
#include "core/text_format.h"
#include "launcher/box_policy.h"
#include "launcher/exit_policy.h"
#include "launcher/run_context.h"
#include "launcher/version.h"
#include "profile/message_report.h"
#include "profile/profile.h"
#include "state/post_install.h"
#include "state/status_record.h"
#include "state/version_markers.h"

static const char PROFILE_NAME[] = "nissetup.ini";
static const char LAUNCHER_DIRECTORY[] = ".";

// The box that tells each stop, laid out as message text, then detail.
struct StopBox {
    RunOutcome outcome;
    const ProfileKey* messageKey;
    const char* layout;
};
static const char TEMPLATE_BOX_LAYOUT[] = "%s\nTemplate File=>%s";
static const char PROGRAM_BOX_LAYOUT[] = "%s\nProgram name==>%s";
static const StopBox STOP_BOXES[] = {
    {OUTCOME_TEMPLATE_NOT_OPENED, &KEY_TEMPLATE_NOTEXIST, TEMPLATE_BOX_LAYOUT},
    {OUTCOME_TEMPLATE_READ_ONLY, &KEY_TEMPLATE_READONLY, TEMPLATE_BOX_LAYOUT},
    {OUTCOME_TOO_FEW_COLOURS, &KEY_INSUFFICIENT_COLOR, "%s\n"},
    {OUTCOME_CLIENT_NOT_INSTALLED, &KEY_NOVELL_NOT_EXIST, "%s\n\n%s\n"},
    {OUTCOME_RECURSION, &KEY_PROGRAM_RECURSIVE, PROGRAM_BOX_LAYOUT},
    {OUTCOME_INSTALLER_NOT_STARTED, &KEY_PROGRAM_NOT_EXIST, PROGRAM_BOX_LAYOUT},
    // No success recorded and a stale record end without a box.
};

// The one place a verdict becomes a stop. A step that lets the run go on
// changes nothing; one that stops it has its box shown or passed over (the
// log has it either way) and sets how the run ends. 1 to go on.
static int GoesOn(const StepVerdict& verdict, BoxPolicy boxes, RunResult* end)
{
    if (verdict.outcome == OUTCOME_SUCCESS)
        return 1;
    for (const StopBox& box : STOP_BOXES)
        if (box.outcome == verdict.outcome)
            ShowProfileMessage(boxes, *box.messageKey, box.layout, verdict.detail);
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

// The log's first lines: the launcher, the machine, the arguments, the profile
// and the settings the run goes by.
static void LogStart(const char* modulePath, const char* argumentText, const char* exitCodes,
                     const char* unattended, const BoxDecision& decision)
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

// Starts the installer and waits for it, the status file noted in *before
// right before the start. 1 when it ran, 0 after its stop.
static int RunInstaller(const char* argumentText, BoxPolicy boxes, RunResult* end,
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
    unsigned long startError = WINDOWS_FILENAME_EXCED_RANGE;
    if (FormatText(commandLine, sizeof commandLine, "%s %s", programText, argumentText)) {
        LogLine("installer: %s", commandLine);
        *before = NoteStatusFileBeforeInstaller(CommonFilesDir);
        startError = StartProcess(commandLine, LAUNCHER_DIRECTORY, &installer);
        LogStartOutcome("installer", commandLine, installer, startError);
    } else {
        LogLine("installer not started: \"%s\" and the arguments make a line longer than %u",
                programText, (unsigned long)LONGEST_COMMAND_LINE);
    }
    if (startError != 0)
        return GoesOn(VerdictOf(OUTCOME_INSTALLER_NOT_STARTED, startError, programText), boxes,
                      end);
    unsigned long exitCode = 0;
    if (WaitForProcessEnd("installer", &installer, 0, &exitCode)) {
        end->installerEnded = 1;
        end->installerExitCode = exitCode;
    }
    return 1;
}

// The run's steps in their order; how it ended goes to *end, and the value
// of EXIT_CODES to exitCodes.
static void RunSequence(const char* argumentText, RunResult* end, char exitCodes[TEXT_CAPACITY])
{
    char modulePath[TEXT_CAPACITY];
    char currentDirectory[TEXT_CAPACITY];
    char abortText[TEXT_CAPACITY];
    char logName[LOG_NAME_READ_CAPACITY];
    char unattended[TEXT_CAPACITY];

    FindOwnProfile(modulePath, currentDirectory);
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
    OpenRunLog(logName, currentDirectory);
    LogStart(modulePath, argumentText, exitCodes, unattended, decision);

    // Stale markers go first: a stop by any later check still leaves the
    // network client's installer without them.
    RemoveVersionMarkers();

    StatusFileState before;
    memset(&before, 0, sizeof before);
    if (!GoesOn(CheckTemplateArgument(argumentText), boxes, end) ||
        !GoesOn(CheckColorDepth(decision.nobodySeesTheStation,
                                boxes == BOXES_PASSED_OVER_UNATTENDED),
                boxes, end) ||
        !ClientAllowsRun(abortText, boxes, end) || !RunInstaller(argumentText, boxes, end, &before))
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
    RunPostInstallCommands(commandText, sizeof commandText);
}

int RunLauncher(const char* argumentText)
{
    RunResult end = RUN_NOT_ENDED;
    char exitCodes[TEXT_CAPACITY] = "";
    RunSequence(argumentText, &end, exitCodes);
    const unsigned long exitCode = ExitCodeOf(end, WantsDetailedExitCodes(exitCodes));
    LogLine("exit code %u: %s", exitCode, ReasonOf(end));
    CloseRunLog();
    return (int)exitCode;
}
