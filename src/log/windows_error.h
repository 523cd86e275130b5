// Windows error numbers with the system's own words, for the run log.
#pragma once

// Puts "Windows error N: <the system's text>" into dest, or "Windows error N"
// where the system has no text for N. The text is U.S. English where the
// system has it (a fleet's logs then read alike), else in its default
// language; inserts stay as they are and line breaks become blanks.
void DescribeWindowsError(unsigned long code, char* dest, unsigned long capacity);
