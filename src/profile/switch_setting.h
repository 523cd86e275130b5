// [GENERAL] settings that take one of two values.
#pragma once

#include "core/exit_codes.h"
#include "profile/profile.h"
#include "text/capacities.h"

// Reads key as first or second (their letters in any case) into *choice (0
// or 1): 0 when the key is missing or empty. Any other value stops the run
// before it changes anything: OUTCOME_BAD_SETTING, with the text of a
// built-in box that names the key and its value.
StepVerdict ReadChoiceSetting(const ProfileKey& key, const char* first, const char* second,
                              int* choice, char value[TEXT_CAPACITY]);

// ReadChoiceSetting of "0" and "1": *on is 1 for "1".
StepVerdict ReadSwitchSetting(const ProfileKey& key, int* on, char value[TEXT_CAPACITY]);
