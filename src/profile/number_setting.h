// [GENERAL] settings given as whole numbers: seconds, kilobytes.
#pragma once

#include "text/capacities.h"
#include "core/exit_codes.h"
#include "profile/profile.h"

// The largest number a setting takes (24 days in seconds): their
// milliseconds fit half of GetTickCount's 32 bits, so a wait that oversleeps
// its last step is still measured right and never mistaken, past the
// counter's wrap, for a short one.
#define LONGEST_NUMBER_SETTING 2147483ul

// Reads key as a whole number of unit ("seconds", "kilobytes") into *number:
// whenEmpty when the key is missing or empty. Any other value that is not a
// whole number from 0 to LONGEST_NUMBER_SETTING ("90m", "-5", "1e3", too many
// digits) means the administrator asked for something the launcher cannot
// honour: the run stops before it changes anything: OUTCOME_BAD_SETTING, with
// the text of a built-in box that names the key and its value as the detail.
StepVerdict ReadNumberSetting(const ProfileKey& key, const char* unit, unsigned long whenEmpty,
                              unsigned long* number, char value[TEXT_CAPACITY]);
