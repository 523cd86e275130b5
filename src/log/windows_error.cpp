// FormatMessageA's text of a Windows error, cleaned for one log line.
#include "log/windows_error.h"

#include <string.h>

#include "text/capacities.h"
#include "text/text_format.h"
#include "platform/platform.h"

static const unsigned long LANGUAGE_US_ENGLISH = 0x0409;
static const unsigned long LANGUAGE_DEFAULT = 0;

// Line breaks become single blanks; blanks at the end go.
static void MakeOneLine(char* text)
{
    char* to = text;
    for (const char* from = text; *from != '\0'; ++from) {
        if (*from == '\r' || *from == '\n') {
            if (to != text && to[-1] != ' ')
                *to++ = ' ';
        } else {
            *to++ = *from;
        }
    }
    while (to != text && to[-1] == ' ')
        --to;
    *to = '\0';
}

void DescribeWindowsError(unsigned long code, char* dest, unsigned long capacity)
{
    char systemText[TEXT_CAPACITY];
    const unsigned long flags = OS_FORMAT_MESSAGE_FROM_SYSTEM | OS_FORMAT_MESSAGE_IGNORE_INSERTS;
    // The count the call returns is not trusted: the buffer is terminated
    // before and after, and measured here.
    memset(systemText, 0, sizeof systemText);
    if (FormatSystemMessage(flags, code, LANGUAGE_US_ENGLISH, systemText, sizeof systemText) == 0) {
        memset(systemText, 0, sizeof systemText);
        if (FormatSystemMessage(flags, code, LANGUAGE_DEFAULT, systemText, sizeof systemText) == 0)
            systemText[0] = '\0';
    }
    systemText[sizeof systemText - 1] = '\0';
    MakeOneLine(systemText);
    if (systemText[0] == '\0')
        FormatText(dest, capacity, "Windows error %u", code);
    else
        FormatText(dest, capacity, "Windows error %u: %s", code, systemText);
}
