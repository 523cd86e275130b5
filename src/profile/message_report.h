// Reporting to the user: one message box per failure, or, where nobody can
// answer a box, the same report passed over; the run log has it either way.
#pragma once

#include "log/run_log.h"
#include "profile/profile.h"

// Caption of every message box, read once at start-up.
extern char MessageTitle[TEXT_CAPACITY];

// Whether boxes are shown, and if not, why: a box nobody can answer would
// wait for ever. The launcher decides it once at start-up and hands it to
// every report.
enum BoxPolicy {
    BOXES_SHOWN,
    BOXES_PASSED_OVER_UNATTENDED,    // the profile says so: [GENERAL] UNATTENDED
    BOXES_PASSED_OVER_STATION,       // the window station is not visible (a service's)
    BOXES_PASSED_OVER_SESSION_ZERO,  // session 0 since Windows Vista: nobody logs on there
};

// Reads the message messageKey from the language section, lays it out with
// layout (message text, then detail) into a 512-byte box text, logs it and
// shows it under MessageTitle. Returns once the user has closed the box, or
// at once when boxes says they are passed over (as if OK had been pressed).
// The log's line has severity: a stop's, or a warning's.
void ShowProfileMessage(BoxPolicy boxes, const ProfileKey& messageKey, const char* layout,
                        const char* detail, Severity severity);

// Shows boxText as it stands, by the same policy, logged under name: for a
// report whose text is the launcher's own, not the profile's.
void ShowBuiltInMessage(BoxPolicy boxes, const char* name, const char* boxText,
                        Severity severity);
