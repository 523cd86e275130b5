// What must hold after any run, whatever the input.
#pragma once

#include <string>

// Aborts (so that libFuzzer reports a crash) when the condition is false.
void Require(bool condition, const char* what);

// No box text or caption beyond 511 characters, no misuse of the platform
// (double closes, unknown handles, over-long command lines), every handle
// and key closed, and only markers under markerDirectory deleted.
void RequireSoundEnd(const std::string& markerDirectory);
