// UTF-16 texts beside their spelling in the ANSI code page: a path or an
// argument the code page cannot spell is kept in UTF-16, where Windows keeps it.
#pragma once

#include "text/capacities.h"
#include "platform/platform.h"

unsigned long WideLength(const OsWideChar* text);

// The last backslash of text, or nullptr.
OsWideChar* LastWideBackslash(OsWideChar* text);

// The length of path's root with its backslash: 3 for "C:\...", the length of
// "\\server\share\" for a share. 0 for a path without such a root (relative,
// rooted at the current drive, or a \\?\ or \\.\ device path).
unsigned long WidePathRootLength(const OsWideChar* path);

// Non-zero when ansi, converted from the ANSI code page, is exactly wide.
int AnsiSpellsWide(const char* ansi, const OsWideChar* wide);

// Spells wide in the ANSI code page into dest (capacity bytes, always
// terminated, cut on a whole character): a character the code page lacks as
// "?", never as a look-alike that may name another file. Returns 1 when that
// spelling names wide exactly, 0 when it does not (or did not fit).
int SpellInAnsi(const OsWideChar* wide, char* dest, unsigned long capacity);
