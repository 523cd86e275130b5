// Walking paths character by character.
#include "core/path_text.h"

#include "platform/platform.h"

static const char BACKSLASH = '\\';

const char* NextCharacter(const char* at)
{
    if (IsLeadByte((unsigned char)*at) && at[1] != '\0')
        return at + 2;
    return at + 1;
}

const char* NextBackslash(const char* from)
{
    for (const char* at = from; *at != '\0'; at = NextCharacter(at))
        if (*at == BACKSLASH)
            return at;
    return nullptr;
}

char* LastBackslash(char* text)
{
    char* last = nullptr;
    for (char* at = text; *at != '\0'; at = (char*)NextCharacter(at))
        if (*at == BACKSLASH)
            last = at;
    return last;
}

int EndsInLoneLeadByte(const char* text)
{
    for (const char* at = text; *at != '\0'; at = NextCharacter(at))
        if (at[1] == '\0')
            return IsLeadByte((unsigned char)*at) != 0;
    return 0;
}

unsigned long PathRootLength(const char* path)
{
    if (path[0] != '\0' && path[1] == ':' && path[2] == BACKSLASH)
        return 3;
    if (path[0] != BACKSLASH || path[1] != BACKSLASH)
        return 0;
    // \\server\share\: a device path (\\?\, \\.\) is no share.
    if ((path[2] == '?' || path[2] == '.') && path[3] == BACKSLASH)
        return 0;
    const char* server = path + 2;
    const char* afterServer = NextBackslash(server);
    if (afterServer == nullptr || afterServer == server)
        return 0;
    const char* share = afterServer + 1;
    const char* afterShare = NextBackslash(share);
    if (afterShare == nullptr || afterShare == share)
        return 0;
    return (unsigned long)(afterShare + 1 - path);
}
