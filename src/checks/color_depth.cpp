// The installer's screens need more than 16 colours.
#include "checks/color_depth.h"

#include "core/run_log.h"
#include "platform/platform.h"
#include "profile/message_report.h"

// DEVMODEA without the display-panning fields: every Windows version takes it.
static const unsigned short DEVMODE_RECORD_SIZE = 148;
// Preset so that a query that writes nothing reads as too few colours.
static const unsigned long BITS_PER_PEL_PRESET = 4;
static const int FEWEST_BITS_REFUSED = 4;

int QueryColorDepth(void)
{
    unsigned long bitsPerPel = BITS_PER_PEL_PRESET;
    EnumDisplayBitsPerPel(OS_ENUM_CURRENT_SETTINGS, DEVMODE_RECORD_SIZE, 0, &bitsPerPel);
    return (int)bitsPerPel;
}

int ColorDepthAllowsRun(void)
{
    // Where nobody can answer a box nobody sees the installer's screens
    // either, and the display query there reports nothing.
    if (!BoxesCanBeAnswered) {
        LogLine("colour check passed over: nobody sees this window station");
        return 1;
    }
    const int depth = QueryColorDepth();
    LogLine("colour depth: %d bits per pixel", depth);
    if (depth > FEWEST_BITS_REFUSED)
        return 1;
    ShowProfileMessage(KEY_INSUFFICIENT_COLOR, "%s\n", "");
    return 0;
}
