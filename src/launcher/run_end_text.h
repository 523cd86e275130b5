// The log's last line: the exit code and, in words, why.
#pragma once

#include "core/exit_codes.h"

// "<reason>" for result, with what the installer's own exit code adds: a
// success the status file recorded though the installer ended with a failing
// code; the installer's code, with its Windows text, where it leaves as the
// exit code (detailed mode); a 259 turned into 1603; an installer the time
// limit ended. Cut to capacity, terminated.
void FormatRunEnd(const RunResult& result, unsigned long exitCode, int detailed, char* dest,
                  unsigned long capacity);
