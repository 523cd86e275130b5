// Reporting to the user: one message box per failure.
#pragma once

#include "profile/profile.h"

// Caption of every message box, read once at start-up.
extern char MessageTitle[TEXT_CAPACITY];

// Reads the message messageKey from the language section, lays it out with
// layout (message text, then detail) into a 512-byte box text and shows it
// under MessageTitle. Returns once the user has closed the box.
void ShowProfileMessage(const ProfileKey& messageKey, const char* layout, const char* detail);
