// Terminated text taken byte by byte: the few string routines the launcher
// needs, as its own loops, so that setup.exe needs no C runtime DLL. They see
// bytes, not characters: a double-byte caller keeps its own character steps
// (path_text.h) and uses these only where a byte is a byte.
#pragma once

// The count of bytes before text's terminator.
unsigned long TextLength(const char* text);

// The first of count bytes from bytes that equals byte, or nullptr.
const char* FindByteWithin(const char* bytes, unsigned long count, char byte);

// The first byte of text that equals byte, or nullptr; the terminator is part
// of text, so looking for '\0' finds it.
const char* FindByteInText(const char* text, char byte);
char* FindByteInText(char* text, char byte);

// The first place where part stands in text, or nullptr; an empty part stands
// at text's start.
const char* FindText(const char* text, const char* part);

// 0 when both texts are the same bytes; otherwise below or above 0 as the
// first byte that differs is smaller or larger in left, bytes taken unsigned.
int CompareText(const char* left, const char* right);

// Copies source with its terminator into dest (capacity bytes) and returns 1
// when it fits; otherwise makes dest empty (capacity > 0) and returns 0: a
// copy is whole or nothing, never half a character.
int CopyText(char* dest, unsigned long capacity, const char* source);
