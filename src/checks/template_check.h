// The silent-installation template named by "TEMPLATE=" on the command line.
#pragma once

#include "core/exit_codes.h"

// OUTCOME_SUCCESS when no template is named or the named one exists and is
// writable; else OUTCOME_TEMPLATE_NOT_OPENED (with the open's error) or
// OUTCOME_TEMPLATE_READ_ONLY, the name in capitals as the detail.
StepVerdict CheckTemplateArgument(const char* argumentText);
