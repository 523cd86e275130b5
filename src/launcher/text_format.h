// Bounded text composition.
#pragma once

// Composes layout into dest, never writing more than capacity bytes, and
// always terminates (capacity > 0). The layout is literal text with "%s" (a
// text) and "%d" (an int in decimal); "%%" stands for one percent sign.
// Returns 1 when the whole text fitted, 0 when it was cut.
int FormatText(char* dest, unsigned long capacity, const char* layout, ...);
