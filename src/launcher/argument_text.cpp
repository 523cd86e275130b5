// Cuts the launcher's own program name off the command line, the way the C
// runtime's start-up does for a GUI program's entry point.
#include "launcher/argument_text.h"

#include "text/path_text.h"

static const unsigned char QUOTE = '"';
static const unsigned char BLANK = ' ';

const char* ArgumentTextOf(const char* commandLine)
{
    const unsigned char* at = (const unsigned char*)commandLine;
    if (*at == QUOTE) {
        ++at;
        // A lead byte takes its trail byte along, unless the line ends there.
        while (*at != '\0' && *at != QUOTE)
            at = (const unsigned char*)NextCharacter((const char*)at);
        if (*at == QUOTE)
            ++at;
    } else {
        while (*at > BLANK)
            ++at;
    }
    while (*at != '\0' && *at <= BLANK)
        ++at;
    return (const char*)at;
}

const OsWideChar* WideArgumentTextOf(const OsWideChar* commandLine)
{
    // The same rule in UTF-16, where every character stands whole in itself
    // or in a surrogate pair, neither of which holds a quote or a blank.
    const OsWideChar* at = commandLine;
    if (*at == QUOTE) {
        ++at;
        while (*at != 0 && *at != QUOTE)
            ++at;
        if (*at == QUOTE)
            ++at;
    } else {
        while (*at > BLANK)
            ++at;
    }
    while (*at != 0 && *at <= BLANK)
        ++at;
    return at;
}
