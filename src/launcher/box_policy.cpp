// Whether a box can be answered on this run, and the line that says so.
#include "launcher/box_policy.h"

#include "log/run_log.h"
#include "text/text_format.h"
#include "platform/platform.h"

// [GENERAL] UNATTENDED: these values, in any letter case, mean nobody answers boxes.
static const char* const UNATTENDED_ON[] = {"1", "YES", "TRUE", "ON"};
// Session 0 holds only services since Windows Vista (6.0): nobody sees a box there.
static const unsigned long FIRST_MAJOR_WITHOUT_SESSION_ZERO_DESKTOP = 6;

// A service's window station (session 0, an agent running as SYSTEM) is not
// visible: nobody there can answer a box. A query that fails tells nothing,
// so the session counts as interactive.
int AskWindowStation(unsigned long* queryError)
{
    unsigned long flags = 0;
    if (!QueryWindowStationFlags(&flags)) {
        *queryError = LastOsError();
        return STATION_UNKNOWN;
    }
    return (flags & OS_WSF_VISIBLE) != 0 ? STATION_VISIBLE : STATION_NOT_VISIBLE;
}

int IsUnattendedOn(const char* value)
{
    for (const char* on : UNATTENDED_ON)
        if (SameLetters(value, on))
            return 1;
    return 0;
}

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

BoxDecision DecideBoxPolicy(int station, unsigned long stationError, const char* unattendedValue)
{
    BoxDecision decision;
    decision.station = station;
    decision.stationError = stationError;
    decision.nobodySeesTheStation = station == STATION_NOT_VISIBLE || InSessionZeroSinceVista();
    if (IsUnattendedOn(unattendedValue))
        decision.boxes = BOXES_PASSED_OVER_UNATTENDED;
    else if (station == STATION_NOT_VISIBLE)
        decision.boxes = BOXES_PASSED_OVER_STATION;
    else if (decision.nobodySeesTheStation)
        decision.boxes = BOXES_PASSED_OVER_SESSION_ZERO;
    else
        decision.boxes = BOXES_SHOWN;
    return decision;
}

void LogBoxPolicy(const BoxDecision& decision)
{
    switch (decision.boxes) {
    case BOXES_PASSED_OVER_UNATTENDED:
        LogLineOf(SEVERITY_WARNING, "message boxes: passed over, UNATTENDED is set");
        break;
    case BOXES_PASSED_OVER_STATION:
        LogLineOf(SEVERITY_WARNING,
                  "message boxes: passed over, the window station is not visible");
        break;
    case BOXES_PASSED_OVER_SESSION_ZERO:
        LogLineOf(SEVERITY_WARNING, "message boxes: passed over, setup.exe runs in session 0, "
                                    "which nobody sees since Windows Vista");
        break;
    case BOXES_SHOWN:
        if (decision.station == STATION_VISIBLE)
            LogLine("message boxes: shown, the window station is visible");
        else
            LogLineWithError(decision.stationError,
                             "message boxes: shown, the window station cannot be asked");
        break;
    }
}
