// The launch sequence.
#pragma once

// Runs the whole launch once with the argument text; returns the exit code.
int RunLauncher(const char* argumentText);

// Sets LanguageSection to the system default language identifier in decimal.
void FormatLanguageSection(void);

// Keeps DLLs planted beside setup.exe (or in the current directory) from
// being loaded for it: the system directory only, where the system allows
// saying so; else at least not the current directory.
void RestrictDllSearch(void);
