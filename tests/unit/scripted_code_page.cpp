// The scripted code pages, from Windows' own tables (the rows of 1252 and the
// places of 932 listed here are Windows'; the contract holds them against the
// real calls on a system of each code page).
#include "scripted_code_page.h"

#include <map>
#include <utility>

namespace scripted {

namespace {

constexpr unsigned long kJapanese = 932;
constexpr char16_t kJapaneseDefault = u'\u30FB';   // what 932 reads for a pair it lacks

// Windows-1252's row 0x80-0x9F; the five bytes it leaves open read as C1 controls.
const char16_t kWestern80[32] = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

// Look-alikes WideCharToMultiByte writes without WC_NO_BEST_FIT_CHARS.
const std::map<char16_t, char> kWesternBestFit = {{u'\u0141', 'L'}, {u'\u0142', 'l'}};
const std::map<char16_t, char> kJapaneseBestFit = {{u'\u00DC', 'U'}, {u'\u00FC', 'u'},
                                                   {u'\u00A5', '\\'}};

bool IsJapaneseTrail(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// 932's double-byte characters of this model, by their two bytes.
const std::map<unsigned, char16_t>& JapanesePairs() {
    static const std::map<unsigned, char16_t> pairs = [] {
        std::map<unsigned, char16_t> made = {
            {0x8140, u'\u3000'}, {0x8141, u'\u3001'}, {0x8142, u'\u3002'}, {0x8145, u'\u30FB'},
            {0x815B, u'\u30FC'}, {0x815F, u'\uFF3C'},
            {0x955C, u'\u8868'},   // 表, whose trail byte is a backslash
            {0x8EA6, u'\u793A'},   // 示
            {0x93FA, u'\u65E5'}, {0x967B, u'\u672C'}, {0x8CEA, u'\u8A9E'}};   // 日本語
        for (unsigned i = 0; i <= 0x3093 - 0x3041; ++i)   // hiragana
            made[0x829F + i] = static_cast<char16_t>(0x3041 + i);
        for (unsigned i = 0; i <= 0x30DF - 0x30A1; ++i)   // katakana up to ミ
            made[0x8340 + i] = static_cast<char16_t>(0x30A1 + i);
        for (unsigned i = 0; i <= 0x30F6 - 0x30E0; ++i)   // ム to ヶ, past the gap at 0x837F
            made[0x8380 + i] = static_cast<char16_t>(0x30E0 + i);
        return made;
    }();
    return pairs;
}

// One byte of 932 that starts no pair.
char16_t JapaneseSingle(unsigned char byte) {
    if (byte < 0x80) return byte;
    if (byte >= 0xA1 && byte <= 0xDF) return static_cast<char16_t>(0xFF61 + (byte - 0xA1));
    if (byte == 0x80) return u'\u0080';
    if (byte == 0xA0) return u'\uF8F0';
    return static_cast<char16_t>(0xF8F1 + (byte - 0xFD));   // 0xFD to 0xFF
}

char16_t WesternSingle(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kWestern80[byte - 0x80] : static_cast<char16_t>(byte);
}

// Each character's bytes, for the way back: a pair as one number, lead byte
// first.
const std::map<char16_t, unsigned>& JapaneseBytes() {
    static const std::map<char16_t, unsigned> bytes = [] {
        std::map<char16_t, unsigned> made;
        for (unsigned byte = 0; byte < 0x100; ++byte)
            if (!IsLeadByteIn(kJapanese, static_cast<unsigned char>(byte)))
                made[JapaneseSingle(static_cast<unsigned char>(byte))] = byte;
        for (const auto& pair : JapanesePairs()) made[pair.second] = pair.first;
        return made;
    }();
    return bytes;
}

const std::map<char16_t, unsigned>& WesternBytes() {
    static const std::map<char16_t, unsigned> bytes = [] {
        std::map<char16_t, unsigned> made;
        for (unsigned byte = 0; byte < 0x100; ++byte)
            made[WesternSingle(static_cast<unsigned char>(byte))] = byte;
        return made;
    }();
    return bytes;
}

// The characters of text as the code page reads them; *whole is false where
// a character was half or unknown.
std::u16string Read(unsigned long codePage, const std::string& text, bool* whole) {
    std::u16string wide;
    *whole = true;
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (codePage != kJapanese) {
            wide += WesternSingle(byte);
            continue;
        }
        if (!IsLeadByteIn(codePage, byte)) {
            wide += JapaneseSingle(byte);
            continue;
        }
        if (at + 1 >= text.size()) {   // half a character at the end
            *whole = false;
            wide += kJapaneseDefault;
            continue;
        }
        const unsigned char trail = static_cast<unsigned char>(text[at + 1]);
        if (!IsJapaneseTrail(trail)) {   // the lead byte alone; the next byte reads on its own
            *whole = false;
            wide += kJapaneseDefault;
            continue;
        }
        ++at;
        const auto known = JapanesePairs().find(byte << 8 | trail);
        if (known == JapanesePairs().end()) *whole = false;
        wide += known != JapanesePairs().end() ? known->second : kJapaneseDefault;
    }
    return wide;
}

}  // namespace

bool IsLeadByteIn(unsigned long codePage, unsigned char byte) {
    return codePage == kJapanese && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

std::u16string FromAnsiIn(unsigned long codePage, const std::string& text) {
    bool whole = true;
    return Read(codePage, text, &whole);
}

bool FromAnsiStrictlyIn(unsigned long codePage, const std::string& text, std::u16string* out) {
    bool whole = true;
    *out = Read(codePage, text, &whole);
    return whole;
}

std::string ToAnsiIn(unsigned long codePage, const std::u16string& text, bool bestFit) {
    const bool japanese = codePage == kJapanese;
    const std::map<char16_t, char>& fits = japanese ? kJapaneseBestFit : kWesternBestFit;
    const std::map<char16_t, unsigned>& bytes = japanese ? JapaneseBytes() : WesternBytes();
    std::string ansi;
    for (char16_t c : text) {
        const auto spelled = bytes.find(c);
        if (spelled != bytes.end()) {
            if (spelled->second > 0xFF) ansi += static_cast<char>(spelled->second >> 8);
            ansi += static_cast<char>(spelled->second & 0xFF);
            continue;
        }
        const auto fit = fits.find(c);
        ansi += bestFit && fit != fits.end() ? fit->second : '?';
    }
    return ansi;
}

}  // namespace scripted
