// Seconds as digits only: a value the launcher would have to guess at is
// refused, never taken as a shorter or a longer limit.
#include "core/whole_seconds.h"

int ReadWholeSeconds(const char* text, unsigned long* seconds)
{
    *seconds = 0;
    unsigned long value = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9')
            return 0;
        const unsigned long digit = (unsigned long)(*at - '0');
        if (value > (LONGEST_WHOLE_SECONDS - digit) / 10u)
            return 0;
        value = value * 10u + digit;
    }
    *seconds = value;
    return 1;
}
