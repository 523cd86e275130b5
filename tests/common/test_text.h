// Text helpers that every test layer shares (host, fuzz, Win32): one copy,
// so that the tests of one layer cannot drift from another's.
#pragma once

#include <string>

namespace testtext {

// a to z become A to Z, byte by byte: the launcher's own capitals of a
// single-byte name.
inline std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    return text;
}

// Every from in text becomes to; what to brings in is not searched again.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace testtext
