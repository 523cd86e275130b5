// Texts read by characters of the ANSI code page: in a double-byte code page
// the byte 0x5C is also the second byte of many characters (Japanese "表" is
// 95 5C), and only a 0x5C that starts a character is a backslash.
#pragma once

// The character after the one at at: a lead byte takes its trail byte along,
// unless the text ends there.
const char* NextCharacter(const char* at);

// Non-zero when text ends in a lead byte with nothing after it: a cut, or a
// byte that belongs to no character.
int EndsInLoneLeadByte(const char* text);

