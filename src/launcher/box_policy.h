// Who can answer a box on this run: the profile's UNATTENDED, the window
// station and the session decide whether boxes are shown, once at start-up.
#pragma once

#include "profile/message_report.h"

enum WindowStation { STATION_VISIBLE, STATION_NOT_VISIBLE, STATION_UNKNOWN };

struct BoxDecision {
    BoxPolicy boxes;
    // Nobody sees this window station at all (a service's, or session 0
    // since Windows Vista), whatever UNATTENDED says: the colour check asks it.
    int nobodySeesTheStation;
    int station;                 // a WindowStation
    unsigned long stationError;  // when the station could not be asked
};

// Asks whether the window station is visible; STATION_UNKNOWN with the
// query's error in *queryError when it cannot say.
int AskWindowStation(unsigned long* queryError);

// Non-zero when [GENERAL] UNATTENDED says nobody answers boxes.
int IsUnattendedOn(const char* value);

// Boxes only where somebody can answer them: not where unattendedValue says
// the run is unattended, not on a station that is not visible, and not in
// session 0 of Windows Vista and later. A query that fails tells nothing,
// so boxes are shown.
BoxDecision DecideBoxPolicy(int station, unsigned long stationError, const char* unattendedValue);

// The log's line that says whether boxes are shown, and why not.
void LogBoxPolicy(const BoxDecision& decision);
