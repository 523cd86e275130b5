// The ANSI code pages the scripted world speaks, as Windows reads them: 1252
// (Western European, one byte a character) and 932 (Japanese, Shift-JIS).
// World::ansiCodePage chooses one; lead bytes, both conversions and best fit
// follow it. 932 holds ASCII, the half-width katakana, hiragana, katakana,
// the ideographic punctuation and a few kanji, each at its Windows place;
// a valid pair of bytes outside those is no character of this model.
#pragma once

#include <string>

namespace scripted {

// IsDBCSLeadByteEx(codePage, byte).
bool IsLeadByteIn(unsigned long codePage, unsigned char byte);

// MultiByteToWideChar(codePage, 0, ...): a pair of bytes the model lacks, or a
// lead byte with an invalid trail, becomes U+30FB, the default character of
// 932; a lead byte with nothing after it becomes itself, as a byte of its own.
std::u16string FromAnsiIn(unsigned long codePage, const std::string& text);

// MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, ...): false where the
// text holds half a character or a pair the model lacks.
bool FromAnsiStrictlyIn(unsigned long codePage, const std::string& text, std::u16string* out);

// WideCharToMultiByte(codePage, bestFit ? 0 : WC_NO_BEST_FIT_CHARS, ...,
// default character "?"): a character the code page lacks is "?", or with
// bestFit its look-alike where Windows has one (932: U+00DC "U", U+00A5 "\";
// 1252: U+0141 "L").
std::string ToAnsiIn(unsigned long codePage, const std::u16string& text, bool bestFit);

}  // namespace scripted
