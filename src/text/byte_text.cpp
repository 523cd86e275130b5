// Byte-wise text routines. Plain loops with no structured exception handling
// behind them (unlike lstrlenA and its kin): a bad pointer is a crash that
// shows, not a length of 0 that goes on.
#include "text/byte_text.h"

unsigned long TextLength(const char* text)
{
    unsigned long length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

const char* FindByteWithin(const char* bytes, unsigned long count, char byte)
{
    for (unsigned long at = 0; at < count; ++at)
        if (bytes[at] == byte)
            return bytes + at;
    return nullptr;
}

const char* FindByteInText(const char* text, char byte)
{
    for (;; ++text) {
        if (*text == byte)
            return text;
        if (*text == '\0')
            return nullptr;
    }
}

char* FindByteInText(char* text, char byte)
{
    return const_cast<char*>(FindByteInText(const_cast<const char*>(text), byte));
}

const char* FindText(const char* text, const char* part)
{
    for (;; ++text) {
        unsigned long matched = 0;
        while (part[matched] != '\0' && text[matched] == part[matched])
            ++matched;
        if (part[matched] == '\0')
            return text;
        if (*text == '\0')
            return nullptr;
    }
}

int CompareText(const char* left, const char* right)
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(left);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(right);
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return (int)*a - (int)*b;
}

int CopyText(char* dest, unsigned long capacity, const char* source)
{
    const unsigned long length = TextLength(source);
    if (length >= capacity) {
        if (capacity > 0)
            dest[0] = '\0';
        return 0;
    }
    for (unsigned long at = 0; at <= length; ++at)
        dest[at] = source[at];
    return 1;
}
