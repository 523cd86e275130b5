// Bounded composition of message boxes, paths and command lines. wsprintfA
// neither bounds its output nor takes more than 1,024 characters, and the C
// runtime's printf family is far larger than the two directives needed here.
#include "text/text_format.h"

namespace {

// Appends one byte unless the text is full; clears *whole on overflow.
void PutByte(char* dest, unsigned long capacity, unsigned long* used, int* whole, char byte)
{
    if (*used + 1 < capacity) {
        dest[*used] = byte;
        ++*used;
    } else {
        *whole = 0;
    }
}

// Stops at the first byte that does not fit: the text is full by then.
void PutText(char* dest, unsigned long capacity, unsigned long* used, int* whole, const char* text)
{
    for (; *text != '\0' && *whole; ++text)
        PutByte(dest, capacity, used, whole, *text);
}

void PutUnsigned(char* dest, unsigned long capacity, unsigned long* used, int* whole,
                 unsigned long value)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = (char)('0' + value % 10u);
        value /= 10u;
    } while (value != 0u);
    while (count > 0)
        PutByte(dest, capacity, used, whole, digits[--count]);
}

void PutDecimal(char* dest, unsigned long capacity, unsigned long* used, int* whole, int value)
{
    // Through unsigned, so that INT_MIN has a magnitude too.
    if (value < 0)
        PutByte(dest, capacity, used, whole, '-');
    PutUnsigned(dest, capacity, used, whole,
                value < 0 ? 0u - (unsigned int)value : (unsigned int)value);
}

} // namespace

int FormatText(char* dest, unsigned long capacity, const char* layout, ...)
{
    va_list arguments;
    va_start(arguments, layout);
    const int whole = FormatTextList(dest, capacity, layout, arguments);
    va_end(arguments);
    return whole;
}

int FormatTextList(char* dest, unsigned long capacity, const char* layout, va_list arguments)
{
    if (capacity == 0)
        return 0;
    unsigned long used = 0;
    int whole = 1;
    for (const char* at = layout; *at != '\0'; ++at) {
        if (at[0] == '%' && at[1] == 's') {
            const char* text = va_arg(arguments, const char*);
            PutText(dest, capacity, &used, &whole, text != nullptr ? text : "");
            ++at;
        } else if (at[0] == '%' && at[1] == 'd') {
            PutDecimal(dest, capacity, &used, &whole, va_arg(arguments, int));
            ++at;
        } else if (at[0] == '%' && at[1] == 'u') {
            PutUnsigned(dest, capacity, &used, &whole, va_arg(arguments, unsigned long));
            ++at;
        } else if (at[0] == '%' && at[1] == '%') {
            PutByte(dest, capacity, &used, &whole, '%');
            ++at;
        } else {
            PutByte(dest, capacity, &used, &whole, *at);
        }
    }
    dest[used] = '\0';
    return whole;
}

// Writes value in decimal with exactly width digits.
char* PutDigits(char* at, unsigned long value, int width)
{
    for (int place = width - 1; place >= 0; --place) {
        at[place] = (char)('0' + value % 10u);
        value /= 10u;
    }
    return at + width;
}

void FormatDateTime(char* dest, const OsLocalTime& time, int withMilliseconds)
{
    char* at = dest;
    at = PutDigits(at, time.year, 4);
    *at++ = '-';
    at = PutDigits(at, time.month, 2);
    *at++ = '-';
    at = PutDigits(at, time.day, 2);
    *at++ = ' ';
    at = PutDigits(at, time.hour, 2);
    *at++ = ':';
    at = PutDigits(at, time.minute, 2);
    *at++ = ':';
    at = PutDigits(at, time.second, 2);
    if (withMilliseconds) {
        *at++ = '.';
        at = PutDigits(at, time.milliseconds, 3);
    }
    *at = '\0';
}

int SameLetters(const char* text, const char* capitals)
{
    for (; *text != '\0' && *capitals != '\0'; ++text, ++capitals) {
        const char upper = (*text >= 'a' && *text <= 'z') ? (char)(*text - ('a' - 'A')) : *text;
        if (upper != *capitals)
            return 0;
    }
    return *text == '\0' && *capitals == '\0';
}
