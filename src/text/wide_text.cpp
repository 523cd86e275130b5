// UTF-16 texts and their ANSI spelling.
#include "text/wide_text.h"

#include <string.h>

#include "text/byte_text.h"
#include "text/capacities.h"
#include "text/path_text.h"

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

unsigned long WidePathRootLength(const OsWideChar* path)
{
    if (path[0] != 0 && path[1] == u':' && path[2] == WIDE_BACKSLASH)
        return 3;
    if (path[0] != WIDE_BACKSLASH || path[1] != WIDE_BACKSLASH)
        return 0;
    // \\server\share\: a device path (\\?\, \\.\) is no share.
    if ((path[2] == u'?' || path[2] == u'.') && path[3] == WIDE_BACKSLASH)
        return 0;
    unsigned long at = 2;
    for (int part = 0; part < 2; ++part) {
        const unsigned long first = at;
        while (path[at] != 0 && path[at] != WIDE_BACKSLASH)
            ++at;
        if (at == first || path[at] == 0)
            return 0;
        ++at;
    }
    return at;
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
