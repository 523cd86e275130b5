// A number of seconds from the profile, as the administrator wrote it.
#pragma once

// The most seconds a limit or a wait may last: its milliseconds still tell
// ahead from behind in a difference of GetTickCount values (24.8 days).
#define LONGEST_WHOLE_SECONDS 2147483ul

// Reads text as a whole number of seconds: decimal digits and nothing else.
// The empty text is 0. Returns 1 with the number in *seconds, or 0 for any
// other text ("90m", "-5", "1e3", " 5", "+5") and for more than
// LONGEST_WHOLE_SECONDS, with *seconds 0.
int ReadWholeSeconds(const char* text, unsigned long* seconds);
