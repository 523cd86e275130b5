// [GENERAL] settings given in whole seconds.
#pragma once

#include "text/capacities.h"
#include "core/exit_codes.h"
#include "profile/profile.h"

// The most seconds a setting takes (24 days): their milliseconds fit half of
// GetTickCount's 32 bits, so a wait that oversleeps its last step is still
// measured right and never mistaken, past the counter's wrap, for a short one.
#define LONGEST_SECONDS_SETTING 2147483ul

// Reads key as a whole number of seconds into *seconds: 0 when the key is
// missing, empty or 0. Any other value that is not a whole number from 0 to
// LONGEST_SECONDS_SETTING ("90m", "-5", "1e3", too many digits) means the
// administrator asked for something the launcher cannot honour: the run
// stops before it changes anything: OUTCOME_BAD_SETTING, with the text of a
// built-in box that names the key and its value as the detail.
StepVerdict ReadSecondsSetting(const ProfileKey& key, unsigned long* seconds,
                               char value[TEXT_CAPACITY]);
