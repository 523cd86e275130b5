// Reporting to the user: one message box per failure, or, where nobody can
// answer a box, the same report passed over; the run log has it either way.
#pragma once

#include "profile/profile.h"

// Caption of every message box, read once at start-up.
extern char MessageTitle[TEXT_CAPACITY];

// Whether boxes are shown, and if not, why: a box nobody can answer would
// wait for ever. Set once at start-up; BOXES_SHOWN until then.
enum BoxPolicy {
    BOXES_SHOWN,
    BOXES_PASSED_OVER_UNATTENDED,    // the profile says so: [GENERAL] UNATTENDED
    BOXES_PASSED_OVER_STATION,       // the window station is not visible (a service's)
    BOXES_PASSED_OVER_SESSION_ZERO,  // session 0 since Windows Vista: nobody logs on there
};
extern BoxPolicy TheBoxPolicy;

// Non-zero on a window station nobody sees: a service's, or session 0 since
// Windows Vista. Set once at start-up, whatever UNATTENDED says.
extern int NobodySeesTheStation;

// Reads the message messageKey from the language section, lays it out with
// layout (message text, then detail) into a 512-byte box text, logs it and
// shows it under MessageTitle. Returns once the user has closed the box, or
// at once when boxes are passed over (as if OK had been pressed).
void ShowProfileMessage(const ProfileKey& messageKey, const char* layout, const char* detail);

// The same for a box text of the launcher's own, logged under name.
void ShowBuiltInMessage(const char* name, const char* boxText);
