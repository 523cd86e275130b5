// The silent-installation template named by "TEMPLATE=" on the command line.
#pragma once

#include "platform/platform.h"

// 1: no template named; 2: the named template exists and is writable;
// 0: the check has shown its box and the run must stop. Where the ANSI
// argument text lost characters, wideArgumentText (else nullptr) is the
// whole one: the template is looked for and tested there.
int CheckTemplateArgument(const char* argumentText, const OsWideChar* wideArgumentText = nullptr);
