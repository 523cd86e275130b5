// The argument text: the launcher's command line without its own program name.
#pragma once

#include "platform/platform.h"

// Returns the tail of commandLine behind the program name and the blanks and
// control bytes that follow it. Never reads past the terminator.
const char* ArgumentTextOf(const char* commandLine);

// The same cut of the UTF-16 command line.
const OsWideChar* WideArgumentTextOf(const OsWideChar* commandLine);
