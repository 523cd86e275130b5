// The launcher's own folder, learnt in UTF-16 and named for the ANSI texts.
#include "launcher/own_folder.h"

#include <string.h>

#include "platform/platform.h"
#include "profile/profile.h"
#include "text/text_format.h"
#include "text/wide_text.h"

static const char PROFILE_NAME[] = "nissetup.ini";
static const char LAUNCHER_DIRECTORY[] = ".";
static const char OWN_FOLDER_STOP_LAYOUT[] =
    "setup.exe cannot use its own folder: %s.\n%s\nNothing was done.";
// What the start line adds where the ANSI texts name the folder otherwise:
// why, the folder as the code page spells it, and the name they use instead.
static const char RENAMED_FOLDER_START_LAYOUT[] = "; %s %s, named %s";
static const char FOLDER_UNSPELLED[] = "code page lacks folder";
static const char FOLDER_TOO_LONG[] = "profile path too long in the code page for folder";

static StepVerdict OwnFolderStop(const char* where, const char* cause, unsigned long error)
{
    char causeText[TEXT_CAPACITY];
    char boxText[TEXT_CAPACITY];
    FormatText(causeText, sizeof causeText, error != 0 ? "%s (Windows error %u)" : "%s", cause,
               error);
    FormatText(boxText, sizeof boxText, OWN_FOLDER_STOP_LAYOUT, causeText, where);
    return VerdictOf(OUTCOME_OWN_FOLDER_UNUSABLE, error, boxText);
}

// ProfilePath for the folder named folder in the ANSI texts; 0 when it
// would not fit whole, and would read another file.
static int PointProfilePathAt(const char* folder)
{
    return FormatText(ProfilePath, sizeof ProfilePath, "%s\\%s", folder, PROFILE_NAME);
}

// Names the folder by its short name where that spells in the code page and
// leaves room for the profile's name, else by "." (the directory is current
// already), and points ProfilePath there. A volume without short names gives
// the long name back, which the code page cannot spell either: only the
// round trip tells.
static void NameFolderOtherwise(const OsWideChar* folder, char name[TEXT_CAPACITY])
{
    OsWideChar shortFolder[WIDE_PATH_CAPACITY];
    memset(shortFolder, 0, sizeof shortFolder);
    const unsigned long shortLength = GetShortPathWide(folder, shortFolder, WIDE_PATH_CAPACITY);
    shortFolder[WIDE_PATH_CAPACITY - 1] = 0;
    if (shortLength == 0 || shortLength >= WIDE_PATH_CAPACITY ||
        !SpellInAnsi(shortFolder, name, TEXT_CAPACITY) || !PointProfilePathAt(name)) {
        FormatText(name, TEXT_CAPACITY, "%s", LAUNCHER_DIRECTORY);
        PointProfilePathAt(name);
    }
}

StepVerdict FindOwnProfile(char startText[START_TEXT_CAPACITY],
                           OsWideChar modulePath[WIDE_PATH_CAPACITY])
{
    memset(modulePath, 0, WIDE_PATH_CAPACITY * sizeof modulePath[0]);
    const unsigned long length = GetOwnModulePathWide(modulePath, WIDE_PATH_CAPACITY);
    const unsigned long pathError = length == 0 ? LastOsError() : 0;
    modulePath[WIDE_PATH_CAPACITY - 1] = 0;
    char spelledPath[TEXT_CAPACITY];
    SpellInAnsi(modulePath, spelledPath, sizeof spelledPath);
    startText[0] = '\0';
    // A cut path may name a neighbour's folder.
    if (length == 0 || length >= WIDE_PATH_CAPACITY)
        return OwnFolderStop(spelledPath, "its path cannot be read whole", pathError);
    OsWideChar ownDirectory[WIDE_PATH_CAPACITY];
    memcpy(ownDirectory, modulePath, sizeof ownDirectory);
    OsWideChar* lastBackslash = LastWideBackslash(ownDirectory);
    if (lastBackslash == nullptr)
        return OwnFolderStop(spelledPath, "its path names no folder", 0);
    // "E:" alone would be that drive's current directory, wherever the
    // caller stands: a launcher at a drive's or a share's root keeps it.
    if ((unsigned long)(lastBackslash - ownDirectory) + 1 == WidePathRootLength(ownDirectory))
        lastBackslash[1] = 0;
    else
        *lastBackslash = 0;
    char spelledFolder[TEXT_CAPACITY];
    const int folderSpelled = SpellInAnsi(ownDirectory, spelledFolder, sizeof spelledFolder);
    if (!SetCurrentDirWide(ownDirectory))
        return OwnFolderStop(spelledFolder, "it cannot be made current", LastOsError());

    char folder[TEXT_CAPACITY];
    memset(folder, 0, sizeof folder);
    const char* renamedBecause = FOLDER_UNSPELLED;
    if (folderSpelled) {
        const unsigned long folderLength = GetCurrentDir(sizeof folder, folder);
        folder[sizeof folder - 1] = '\0';
        renamedBecause = folderLength != 0 && folderLength < sizeof folder &&
                                 PointProfilePathAt(folder)
                             ? nullptr
                             : FOLDER_TOO_LONG;
    }
    if (renamedBecause != nullptr) {
        NameFolderOtherwise(ownDirectory, folder);
        FormatText(startText, START_TEXT_CAPACITY, RENAMED_FOLDER_START_LAYOUT, renamedBecause,
                   spelledFolder, folder);
    }
    return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
}
