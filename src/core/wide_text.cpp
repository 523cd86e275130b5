// UTF-16 texts and their ANSI spelling.
#include "core/wide_text.h"

#include <string.h>

#include "core/byte_text.h"
#include "core/capacities.h"
#include "core/path_text.h"

static const OsWideChar WIDE_BACKSLASH = u'\\';

unsigned long WideLength(const OsWideChar* text)
{
    unsigned long length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

OsWideChar* LastWideBackslash(OsWideChar* text)
{
    OsWideChar* last = nullptr;
    for (OsWideChar* at = text; *at != 0; ++at)
        if (*at == WIDE_BACKSLASH)
            last = at;
    return last;
}

int AnsiSpellsWide(const char* ansi, const OsWideChar* wide)
{
    // Room for the longest command line: every byte one character at most.
    OsWideChar back[COMMAND_CAPACITY];
    memset(back, 0, sizeof back);
    const int converted = ConvertFromAnsi(0, ansi, back, COMMAND_CAPACITY);
    back[COMMAND_CAPACITY - 1] = 0;
    if (converted <= 0)
        return 0;
    for (unsigned long at = 0;; ++at) {
        if (back[at] != wide[at])
            return 0;
        if (wide[at] == 0)
            return 1;
    }
}

int SpellInAnsi(const OsWideChar* wide, char* dest, unsigned long capacity)
{
    memset(dest, 0, capacity);
    const int converted = ConvertToAnsi(OS_WC_NO_BEST_FIT_CHARS, wide, dest, (int)capacity);
    dest[capacity - 1] = '\0';
    if (converted <= 0) {
        // What did fit still tells the reader of a log where it was.
        if (EndsInLoneLeadByte(dest))
            dest[TextLength(dest) - 1] = '\0';
        return 0;
    }
    return AnsiSpellsWide(dest, wide);
}
