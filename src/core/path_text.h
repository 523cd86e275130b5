// Paths read by characters of the ANSI code page: in a double-byte code page
// the byte 0x5C is also the second byte of many characters (Japanese "表" is
// 95 5C), and only a 0x5C that starts a character is a backslash.
#pragma once

// The character after the one at at: a lead byte takes its trail byte along,
// unless the text ends there.
const char* NextCharacter(const char* at);

// The first backslash at or after from, or nullptr. from must start a character.
const char* NextBackslash(const char* from);

// The last backslash of text, or nullptr.
char* LastBackslash(char* text);

// Non-zero when text ends in a lead byte with nothing after it: a cut, or a
// byte that belongs to no character.
int EndsInLoneLeadByte(const char* text);

// The length of path's root with its backslash: 3 for "C:\...", the length of
// "\\server\share\" for a share. 0 for a path without such a root (relative,
// rooted at the current drive, or a \\?\ or \\.\ device path).
unsigned long PathRootLength(const char* path);
