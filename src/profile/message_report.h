// Reporting to the user: one message box per failure, or, where nobody can
// answer a box, the same report passed over; the run log has it either way.
#pragma once

#include "profile/profile.h"

// Caption of every message box, read once at start-up.
extern char MessageTitle[TEXT_CAPACITY];

// Zero when the launcher's window station is not visible (a service, an
// agent running as SYSTEM): a box there would wait for ever. Set once at
// start-up; 1 until then.
extern int BoxesCanBeAnswered;

// Reads the message messageKey from the language section, lays it out with
// layout (message text, then detail) into a 512-byte box text, logs it and
// shows it under MessageTitle. Returns once the user has closed the box, or
// at once when nobody can answer it (as if OK had been pressed).
void ShowProfileMessage(const ProfileKey& messageKey, const char* layout, const char* detail);
