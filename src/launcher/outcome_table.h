// Every way a run ends, in one table: the box that tells it, the exit code
// of either mode, the reason the log's last line gives, and the event that
// records it. All a calling script or a distribution engine learns of a run.
#pragma once

#include "core/exit_codes.h"
#include "core/process_wait.h"
#include "log/run_event.h"
#include "profile/message_report.h"
#include "state/post_install.h"

// The exit codes of the plain mode, which scripts test for.
// The installer recorded success and the post-install chain has run.
#define EXIT_CHAIN_DONE 0
// The run stopped: a check refused, the installer could not start, or it did
// not record success.
#define EXIT_STOPPED 1


// How a run ended, as the steps hand it back.
struct RunEnd {
    RunOutcome outcome;
    unsigned long windowsCode;   // the stopping step's Windows error, 0 for none
    ProcessEnd installer;        // PROCESS_NOT_RUN where the installer never started
    ChainResult chain;           // zero where the chain never ran
    int detailed;                // [GENERAL] EXIT_CODES asks for Windows error codes
};

// Where the exit code came from, which the last line names.
enum ExitRule {
    EXIT_RULE_OUTCOME,        // the outcome's own code (or 0 and 1 in the plain mode)
    EXIT_RULE_INSTALLER,      // the installer's own exit code
    EXIT_RULE_STILL_ACTIVE,   // the installer's 259, which reads as running: 1603 instead
    EXIT_RULE_MASKED,         // a failure whose code engines count as done: 1603 instead
};

struct ExitDecision {
    unsigned long code;
    ExitRule rule;
};

// Non-zero when [GENERAL] EXIT_CODES asks for Windows error codes.
int WantsDetailedExitCodes(const char* value);

// A run's end with outcome and the stopping step's Windows error (0 for
// none); the installer not run, the chain not run.
RunEnd RunEndOf(RunOutcome outcome, unsigned long windowsCode, int detailed);

// How a run whose status file recorded success ended, from how its installer
// ended and what its chain did: a cut by the time limit is no success.
RunOutcome SuccessOutcomeOf(const ProcessEnd& installer, const ChainResult& chain);

// Shows or passes over the box that tells verdict's stop, if its outcome
// has one, with the verdict's detail.
void ShowStopBox(BoxPolicy boxes, const StepVerdict& verdict);

// The exit code of end: 0 or 1, or in the detailed mode a Windows error
// code that is never a success or restart code for a failure, never 259.
ExitDecision DecideExitCode(const RunEnd& end);

// The log's last line without its stamp: "exit code N: <reason>", and what
// the rule that gave the code adds. Cut to capacity, terminated.
void FormatRunEnd(const RunEnd& end, const ExitDecision& decision, char* dest,
                  unsigned long capacity);

// The outcome's short name, its event ID (1 to 1000) and its severity.
const char* OutcomeName(RunOutcome outcome);
unsigned long OutcomeEventId(RunOutcome outcome);
Severity SeverityOfOutcome(RunOutcome outcome);
