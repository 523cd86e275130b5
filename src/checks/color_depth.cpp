// The installer's screens need more than 16 colours.
#include "checks/color_depth.h"

#include "core/exit_codes.h"
#include "log/run_log.h"
#include "platform/platform.h"

// DEVMODEA without the display-panning fields: every Windows version takes it.
static const unsigned short DEVMODE_RECORD_SIZE = 148;
// Preset so that a query that writes nothing reads as too few colours.
static const unsigned long BITS_PER_PEL_PRESET = 4;
static const int FEWEST_BITS_REFUSED = 4;

// The depth as the query leaves it; *answered says whether the query succeeded.
static int AskColorDepth(int* answered)
{
    unsigned long bitsPerPel = BITS_PER_PEL_PRESET;
    *answered =
        EnumDisplayBitsPerPel(OS_ENUM_CURRENT_SETTINGS, DEVMODE_RECORD_SIZE, 0, &bitsPerPel) != 0;
    return (int)bitsPerPel;
}

StepVerdict CheckColorDepth(int nobodySeesTheStation, int unattended)
{
    // Where nobody sees the window station nobody sees the installer's
    // screens either, and the display query there reports nothing.
    if (nobodySeesTheStation) {
        LogLine("colour check passed over: nobody sees this window station");
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    }
    int answered = 0;
    const int depth = AskColorDepth(&answered);
    // An unattended run on a desktop checks a display that answers; one that
    // does not answer says nothing about the installer's screens.
    if (unattended && !answered) {
        LogLine("colour check passed over: the display does not answer");
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    }
    LogLine("colour depth: %d bits per pixel", depth);
    if (depth > FEWEST_BITS_REFUSED)
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    return VerdictOf(OUTCOME_TOO_FEW_COLOURS, 0, nullptr);
}
