// The launch sequence: start-up, the checks in their fixed order, the
// recursion guard, the installer and its wait, the status record, then the
// post-install chain. Every step hands back its verdict; a stop is made here
// only, and how the run ended is handed back to the one place that ends it.
#include "launcher/launcher.h"

#include <string.h>

#include "checks/color_depth.h"
#include "checks/novell_client.h"
#include "checks/template_check.h"
#include "checks/windows_installer_wait.h"
#include "core/exit_codes.h"
#include "core/process_start.h"
#include "core/process_wait.h"
#include "core/run_job.h"
#include "core/ticks.h"
#include "launcher/argument_text.h"
#include "launcher/box_policy.h"
#include "launcher/outcome_table.h"
#include "launcher/own_folder.h"
#include "launcher/run_context.h"
#include "launcher/version.h"
#include "log/run_event.h"
#include "log/run_log.h"
#include "profile/message_report.h"
#include "profile/profile.h"
#include "profile/number_setting.h"
#include "profile/switch_setting.h"
#include "state/earlier_run.h"
#include "state/post_install.h"
#include "state/run_guard.h"
#include "state/status_record.h"
#include "state/version_markers.h"
#include "text/byte_text.h"
#include "text/capacities.h"
#include "text/text_format.h"
#include "text/wide_text.h"

static const char LAUNCHER_DIRECTORY[] = ".";

// What the run holds until its last line is written.
struct RunHolds {
    OsHandle guard;          // the run guard, OS_NO_HANDLE when not taken
    OsHandle job;            // the run's job, OS_NO_HANDLE when none was made
    int installerRecorded;   // the installer's record for the next run was written
};

static void ReleaseRunHolds(const RunHolds& holds)
{
    if (holds.job != OS_NO_HANDLE)
        CloseOsHandle(holds.job);
    ReleaseRunGuard(holds.guard);
}

static int GoesOn(const StepVerdict& verdict)
{
    return verdict.outcome == OUTCOME_SUCCESS;
}

// The one place a verdict becomes a stop: its box is shown or passed over
// (the log has it either way), and the run ends with its outcome.
static RunEnd Stop(const StepVerdict& verdict, BoxPolicy boxes, int detailed)
{
    ShowStopBox(boxes, verdict);
    return RunEndOf(verdict.outcome, verdict.windowsCode, detailed);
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

// The log's first lines: the launcher, the machine, the arguments, the profile
// and the settings the run goes by.
static void LogStart(const OsWideChar* ownPath, const char* startText, const char* exitCodes,
                     const char* unattended, const BoxDecision& decision)
{
    if (!RunLogIsOpen())
        return;
    LogWideLine("setup.exe " LAUNCHER_VERSION_TEXT " started: ", ownPath, startText);
    LogMadeFolder();
    LogRunContext();
    LogWideLine("arguments: ", WideArgumentTextOf(GetProcessCommandLineWide()), "");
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
static StepVerdict CheckClient(const char* abortText, BoxPolicy boxes)
{
    const int client = CheckNovellClient();
    if (client == CLIENT_VERSION_LOW)
        ShowProfileMessage(boxes, KEY_NOVELL_VERSION_INVALID, "%s\n\n", "", SEVERITY_WARNING);
    if (client != CLIENT_NOT_FOUND)
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    return VerdictOf(OUTCOME_CLIENT_NOT_INSTALLED, 0, abortText);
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

// What starting the installer and waiting for it gave.
struct InstallerRun {
    StepVerdict verdict;     // a stop before or at the start, else OUTCOME_SUCCESS
    StatusFileState before;  // the status file right before the start
    ProcessEnd end;          // how the installer ended
    int recorded;            // its record for the next run was written
};

// Starts the installer and waits for it. Where the code page lost
// arguments, the program text and the whole UTF-16 arguments are started.
static InstallerRun RunInstaller(const char* argumentText, const OsWideChar* wideArguments,
                                 const RunLimit& limit, int watchWindows)
{
    InstallerRun run;
    memset(&run, 0, sizeof run);
    run.end.state = PROCESS_NOT_RUN;
    run.verdict = VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    char programText[COMMAND_READ_CAPACITY];
    char commandLine[COMMAND_CAPACITY];
    ReadProfileValue(KEY_PROGRAM_TO_LAUNCH, programText, sizeof programText);

    // Starting a program that already stands on our own command line would
    // start the launcher again, or the installer twice.
    if (FindText(GetProcessCommandLine(), programText) != nullptr) {
        LogLineOf(SEVERITY_ERROR,
                  "installer \"%s\" stands on setup.exe's own command line: not started",
                  programText);
        run.verdict = VerdictOf(OUTCOME_RECURSION, 0, programText);
        return run;
    }
    if (DeadlinePassed(limit.deadlineTick, ReadTickCount())) {
        // Started only to be ended, it could leave half an installation;
        // the last line says so.
        run.verdict = VerdictOf(OUTCOME_TIME_LIMIT_PASSED, WINDOWS_TIMEOUT, nullptr);
        return run;
    }
    // A line that does not fit is refused like any failed start: running a
    // cut command line would run something other than the profile says.
    StartedProcess installer;
    installer.job = limit.job;
    installer.deadlineTick = limit.deadlineTick;
    installer.watchWindows = watchWindows;
    unsigned long startError = WINDOWS_FILENAME_EXCED_RANGE;
    if (FormatText(commandLine, sizeof commandLine, "%s %s", programText, argumentText)) {
        LogLine("installer: %s", commandLine);
        run.before = NoteStatusFileBeforeInstaller(CommonFilesDir);
        startError = wideArguments == nullptr
                         ? StartProcess(commandLine, LAUNCHER_DIRECTORY, &installer)
                         : StartProcessWithWideArguments(programText, wideArguments,
                                                         LAUNCHER_DIRECTORY, &installer);
        LogStartOutcome("installer", commandLine, installer, startError);
    } else {
        LogLineOf(SEVERITY_ERROR,
                  "installer not started: \"%s\" and the arguments make a line longer than %u",
                  programText, (unsigned long)LONGEST_COMMAND_LINE);
    }
    if (startError != 0) {
        run.verdict = VerdictOf(OUTCOME_INSTALLER_NOT_STARTED, startError, programText);
        return run;
    }
    run.recorded = RecordRunningInstaller(programText, installer.processId, installer.process);
    run.end = WaitForProcessEnd("installer", &installer);
    // What it started and left running: a hand-off writes the status file late.
    if (limit.waitForStartedPrograms && run.end.state != PROCESS_ENDED_BY_LIMIT) {
        if (installer.family.job == OS_NO_HANDLE)
            LogLine("%s=1: the installer is in no job of the run, so the programs it started "
                    "are not waited for", KEY_WAIT_FOR_STARTED_PROGRAMS.name);
        else if (!WaitForProgramsLeft("installer", &installer.family, limit.deadlineTick))
            run.end.state = PROCESS_ENDED_BY_LIMIT;
    }
    LogProgramsLeft("installer", &installer.family);
    return run;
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

// The run's steps in their order, and how the run ended; what the run takes
// hold of goes to *holds.
static RunEnd RunSequence(const char* argumentText, unsigned long startTick, RunHolds* holds)
{
    // Asked once: the own folder's stop, before any profile is read, has
    // only the station and the session to say that nobody answers.
    unsigned long stationError = 0;
    const int station = AskWindowStation(&stationError);
    char startText[START_TEXT_CAPACITY];
    CopyText(MessageTitle, sizeof MessageTitle, KEY_MESSAGE_TITLE.builtInDefault);
    OsWideChar ownPath[WIDE_PATH_CAPACITY];
    const StepVerdict ownFolder = FindOwnProfile(startText, ownPath);
    if (!GoesOn(ownFolder))
        return Stop(ownFolder, DecideBoxPolicy(station, stationError, "").boxes, 0);

    char abortText[TEXT_CAPACITY];
    char logName[LOG_NAME_READ_CAPACITY];
    char exitCodes[TEXT_CAPACITY];
    char unattended[TEXT_CAPACITY];
    FormatLanguageSection();
    ReadProfileValue(KEY_MESSAGE_TITLE, MessageTitle, sizeof MessageTitle);
    ReadProfileValue(KEY_ABORT, abortText, sizeof abortText);
    ReadProfileValue(KEY_LOG_FILE, logName, sizeof logName);
    ReadProfileValue(KEY_EXIT_CODES, exitCodes, sizeof exitCodes);
    ReadProfileValue(KEY_UNATTENDED, unattended, sizeof unattended);
    const int detailed = WantsDetailedExitCodes(exitCodes);
    const BoxDecision decision = DecideBoxPolicy(station, stationError, unattended);
    const BoxPolicy boxes = decision.boxes;
    // The log's own settings are read before it opens; a bad one stops the
    // run once the log can say so.
    unsigned long logMaxKilobytes = DEFAULT_LOG_MAX_KB;
    int cmtrace = 0;
    char logMaxValue[TEXT_CAPACITY];
    char logFormatValue[TEXT_CAPACITY];
    StepVerdict logSettings =
        ReadNumberSetting(KEY_LOG_MAX_KB, "kilobytes", DEFAULT_LOG_MAX_KB, &logMaxKilobytes,
                          logMaxValue);
    const StepVerdict formatSetting =
        ReadChoiceSetting(KEY_LOG_FORMAT, "PLAIN", "CMTRACE", &cmtrace, logFormatValue);
    if (GoesOn(logSettings))
        logSettings = formatSetting;
    OpenRunLog(logName, logMaxKilobytes, cmtrace ? LOG_FORMAT_CMTRACE : LOG_FORMAT_PLAIN);
    LogStart(ownPath, startText, exitCodes, unattended, decision);
    RegisterRunEventSource();
    const OsWideChar* wideArguments = ArgumentsTheCodePageLost(argumentText);

    // A window nobody can answer explains a hang: worth a line where there is a log.
    const int watchWindows = decision.nobodySeesTheStation && RunLogIsOpen();

    unsigned long installerWait = 0;
    unsigned long limitSeconds = 0;
    int waitForStarted = 0;
    char waitValue[TEXT_CAPACITY];
    char limitValue[TEXT_CAPACITY];
    char startedValue[TEXT_CAPACITY];
    StepVerdict verdict = TakeRunGuard(&holds->guard);
    if (GoesOn(verdict))
        verdict = logSettings;
    if (GoesOn(verdict))
        verdict = CheckEarlierRunsInstaller();
    if (GoesOn(verdict))
        verdict = ReadNumberSetting(KEY_WAIT_FOR_WINDOWS_INSTALLER, "seconds", 0, &installerWait,
                                    waitValue);
    if (GoesOn(verdict))
        verdict = ReadNumberSetting(KEY_TIME_LIMIT, "seconds", 0, &limitSeconds, limitValue);
    if (GoesOn(verdict))
        verdict = ReadSwitchSetting(KEY_WAIT_FOR_STARTED_PROGRAMS, &waitForStarted, startedValue);
    if (!GoesOn(verdict))
        return Stop(verdict, boxes, detailed);
    LogTimeLimit(limitValue, limitSeconds);
    if (waitForStarted)
        LogLine("%s=\"%s\": the status file is read once every program the installer started "
                "has ended", KEY_WAIT_FOR_STARTED_PROGRAMS.name, startedValue);
    const unsigned long deadlineTick = DeadlineFrom(startTick, limitSeconds);

    // Stale markers go first: a stop by any later check still leaves the
    // network client's installer without them.
    RemoveVersionMarkers();

    verdict = CheckTemplateArgument(argumentText, wideArguments);
    if (GoesOn(verdict))
        verdict = CheckColorDepth(decision.nobodySeesTheStation,
                                  boxes == BOXES_PASSED_OVER_UNATTENDED);
    if (GoesOn(verdict))
        verdict = CheckClient(abortText, boxes);
    if (GoesOn(verdict))
        verdict = CheckStatusFileCanBeFound(CommonFilesDir);
    if (GoesOn(verdict))
        verdict = WaitForWindowsInstaller(installerWait, deadlineTick);
    if (!GoesOn(verdict))
        return Stop(verdict, boxes, detailed);
    if (RunNeedsJob(deadlineTick != 0 || waitForStarted))
        holds->job = MakeRunJob();
    const RunLimit limit = {holds->job, deadlineTick, waitForStarted};
    const InstallerRun installer = RunInstaller(argumentText, wideArguments, limit, watchWindows);
    holds->installerRecorded = installer.recorded;
    if (!GoesOn(installer.verdict))
        return Stop(installer.verdict, boxes, detailed);

    // Command1 is read once the installer has ended, whatever its status
    // file says; command lines are read whole, as a cut one would run
    // something else.
    char commandText[COMMAND_READ_CAPACITY];
    ReadPostInstallCommand(1, commandText, sizeof commandText);
    const StepVerdict record = JudgeStatusRecord(CommonFilesDir, installer.before, installer.end);
    if (!GoesOn(record)) {
        RunEnd end = Stop(record, boxes, detailed);
        end.installer = installer.end;
        return end;
    }
    const ChainResult chain =
        RunPostInstallCommands(commandText, sizeof commandText, limit, watchWindows);
    RunEnd end = RunEndOf(SuccessOutcomeOf(installer.end, chain), 0, detailed);
    end.installer = installer.end;
    end.chain = chain;
    return end;
}

int RunLauncher(const char* argumentText)
{
    // The time limit counts from here.
    const unsigned long startTick = ReadTickCount();
    RunHolds holds = {OS_NO_HANDLE, OS_NO_HANDLE, 0};
    const RunEnd end = RunSequence(argumentText, startTick, &holds);
    if (holds.installerRecorded)
        RemoveRunningInstallerRecord();
    const ExitDecision exit = DecideExitCode(end);
    char lastLine[2 * TEXT_CAPACITY];
    FormatRunEnd(end, exit, lastLine, sizeof lastLine);
    ReportRunEvent(OutcomeEventId(end.outcome), SeverityOfOutcome(end.outcome), lastLine);
    LogLineOf(SeverityOfOutcome(end.outcome), "%s", lastLine);
    CloseRunLog();
    ReleaseRunHolds(holds);
    return (int)exit.code;
}
