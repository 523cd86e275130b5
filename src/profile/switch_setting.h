// [GENERAL] settings that are on or off.
#pragma once

#include "core/exit_codes.h"
#include "profile/profile.h"
#include "text/capacities.h"

// Reads key as "0" or "1" into *on: 0 when the key is missing or empty. Any
// other value stops the run before it changes anything: OUTCOME_BAD_SETTING,
// with the text of a built-in box that names the key and its value.
StepVerdict ReadSwitchSetting(const ProfileKey& key, int* on, char value[TEXT_CAPACITY]);
