// Bounded text composition.
#pragma once

#include <stdarg.h>

#include "platform/platform.h"

// Composes layout into dest, never writing more than capacity bytes, and
// always terminates (capacity > 0). The layout is literal text with "%s" (a
// text), "%d" (an int in decimal) and "%u" (an unsigned long in decimal);
// "%%" stands for one percent sign. Returns 1 when the whole text fitted, 0
// when it was cut.
int FormatText(char* dest, unsigned long capacity, const char* layout, ...);

// The same with the arguments of a variadic caller.
int FormatTextList(char* dest, unsigned long capacity, const char* layout, va_list arguments);

// value's last width decimal digits at at, with leading zeros; returns the
// end.
char* PutDigits(char* at, unsigned long value, int width);

// "YYYY-MM-DD HH:MM:SS", then ".mmm" when withMilliseconds is set, into dest
// (at least 24 bytes).
void FormatDateTime(char* dest, const OsLocalTime& time, int withMilliseconds);

// Non-zero when text is capitals in any letter case, byte for byte: only the
// letters a to z of text count as their capitals. For the profile's switches.
int SameLetters(const char* text, const char* capitals);
