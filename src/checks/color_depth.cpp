// The installer's screens need more than 16 colours.
#include "checks/color_depth.h"

#include "core/exit_codes.h"
#include "core/run_log.h"
#include "platform/platform.h"
#include "profile/message_report.h"

// DEVMODEA without the display-panning fields: every Windows version takes it.
static const unsigned short DEVMODE_RECORD_SIZE = 148;
// Preset so that a query that writes nothing reads as too few colours.
static const unsigned long BITS_PER_PEL_PRESET = 4;
static const int FEWEST_BITS_REFUSED = 4;

static int DisplayAnswered = 0;

int QueryColorDepth(void)
{
    unsigned long bitsPerPel = BITS_PER_PEL_PRESET;
    DisplayAnswered =
        EnumDisplayBitsPerPel(OS_ENUM_CURRENT_SETTINGS, DEVMODE_RECORD_SIZE, 0, &bitsPerPel) != 0;
    return (int)bitsPerPel;
}

int ColorDepthAllowsRun(void)
{
    // Where nobody sees the window station nobody sees the installer's
    // screens either, and the display query there reports nothing.
    if (NobodySeesTheStation) {
        LogLine("colour check passed over: nobody sees this window station");
        return 1;
    }
    const int depth = QueryColorDepth();
    // An unattended run on a desktop checks a display that answers; one that
    // does not answer says nothing about the installer's screens.
    if (TheBoxPolicy == BOXES_PASSED_OVER_UNATTENDED && !DisplayAnswered) {
        LogLine("colour check passed over: the display does not answer");
        return 1;
    }
    LogLine("colour depth: %d bits per pixel", depth);
    if (depth > FEWEST_BITS_REFUSED)
        return 1;
    ShowProfileMessage(KEY_INSUFFICIENT_COLOR, "%s\n", "");
    EndRunWith(OUTCOME_TOO_FEW_COLOURS, 0);
    return 0;
}
