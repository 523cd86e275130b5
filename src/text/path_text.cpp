// Walking texts of the code page character by character.
#include "text/path_text.h"

#include "platform/platform.h"

const char* NextCharacter(const char* at)
{
    if (IsLeadByte((unsigned char)*at) && at[1] != '\0')
        return at + 2;
    return at + 1;
}

int EndsInLoneLeadByte(const char* text)
{
    for (const char* at = text; *at != '\0'; at = NextCharacter(at))
        if (at[1] == '\0')
            return IsLeadByte((unsigned char)*at) != 0;
    return 0;
}
