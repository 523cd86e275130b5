// The silent-installation template named by "TEMPLATE=" on the command line.
#pragma once

#include "core/exit_codes.h"
#include "platform/platform.h"

// OUTCOME_SUCCESS when no template is named or the named one exists and is
// writable; else OUTCOME_TEMPLATE_NOT_OPENED (with the open's error) or
// OUTCOME_TEMPLATE_READ_ONLY, the name in capitals as the detail. Where the
// ANSI argument text lost characters, wideArgumentText (else nullptr) is the
// whole one: the template is looked for and tested there, and the detail
// says that the name shown was tested by its UTF-16 form.
StepVerdict CheckTemplateArgument(const char* argumentText,
                                  const OsWideChar* wideArgumentText = nullptr);
