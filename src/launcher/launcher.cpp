// The launch sequence: start-up, the checks in their fixed order, the
// recursion guard, the installer and its wait, then the post-install chain.
#include "launcher/launcher.h"

#include <string.h>

#include "checks/color_depth.h"
#include "checks/novell_client.h"
#include "checks/template_check.h"
#include "launcher/messages.h"
#include "launcher/text_format.h"
#include "profile/profile.h"
#include "state/post_install.h"
#include "state/version_markers.h"

static const char PROFILE_NAME[] = "nissetup.ini";
static const char PROGRAM_BOX_LAYOUT[] = "%s\nProgram name==>%s";
static const char LAUNCHER_DIRECTORY[] = ".";

// CreateProcessA takes at most 32,767 characters, its terminator included.
static const unsigned long LONGEST_COMMAND_LINE = COMMAND_CAPACITY - 2;

void FormatLanguageSection(void)
{
    FormatText(LanguageSection, sizeof LanguageSection, "%d", (int)GetSystemLanguageId());
}

OsHandle StartProcess(const char* commandLine, const char* workingDirectory)
{
    // CreateProcessA may write into the line, so it gets a copy of its own.
    char writableLine[COMMAND_CAPACITY];
    if (strlen(commandLine) > LONGEST_COMMAND_LINE)
        return OS_NO_HANDLE;
    strcpy(writableLine, commandLine);

    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    // The installer's window is shown normally even when the launcher was
    // started minimised or hidden.
    if (!CreateProcessFor(writableLine, 1, OS_NORMAL_PRIORITY_CLASS, workingDirectory,
                          OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &process, &thread))
        return OS_NO_HANDLE;
    CloseOsHandle(thread);
    return process;
}

// Makes the launcher's own directory current and points ProfilePath at the
// profile beside it.
static void FindOwnProfile(void)
{
    char modulePath[TEXT_CAPACITY];
    char currentDirectory[TEXT_CAPACITY];
    modulePath[0] = '\0';
    GetOwnModulePath(modulePath, sizeof modulePath);
    modulePath[sizeof modulePath - 1] = '\0';
    char* lastBackslash = strrchr(modulePath, '\\');
    if (lastBackslash != nullptr) {
        *lastBackslash = '\0';
        SetCurrentDir(modulePath);
    }
    currentDirectory[0] = '\0';
    GetCurrentDir(sizeof currentDirectory, currentDirectory);
    currentDirectory[sizeof currentDirectory - 1] = '\0';
    FormatText(ProfilePath, sizeof ProfilePath, "%s\\%s", currentDirectory, PROFILE_NAME);
}

// Starts the installer and waits for it. 1 when it ran, 0 after its box.
static int RunInstaller(const char* argumentText)
{
    char programText[COMMAND_CAPACITY];
    char commandLine[COMMAND_CAPACITY];
    ReadProfileValue(KEY_PROGRAM_TO_LAUNCH, programText, sizeof programText);

    // Starting a program that already stands on our own command line would
    // start the launcher again, or the installer twice.
    if (strstr(GetProcessCommandLine(), programText) != nullptr) {
        ShowProfileMessage(KEY_PROGRAM_RECURSIVE, PROGRAM_BOX_LAYOUT, programText);
        return 0;
    }

    // A line that does not fit is refused like any failed start: running a
    // cut command line would run something other than the profile says.
    OsHandle installer = OS_NO_HANDLE;
    if (FormatText(commandLine, sizeof commandLine, "%s %s", programText, argumentText))
        installer = StartProcess(commandLine, LAUNCHER_DIRECTORY);
    if (installer == OS_NO_HANDLE) {
        ShowProfileMessage(KEY_PROGRAM_NOT_EXIST, PROGRAM_BOX_LAYOUT, programText);
        return 0;
    }
    WaitForProcessEnd(installer);
    CloseOsHandle(installer);
    return 1;
}

int RunLauncher(const char* argumentText)
{
    char abortText[TEXT_CAPACITY];

    FindOwnProfile();
    FormatLanguageSection();
    ReadProfileValue(KEY_MESSAGE_TITLE, MessageTitle, sizeof MessageTitle);
    ReadProfileValue(KEY_ABORT, abortText, sizeof abortText);

    // Stale markers go first: a stop by any later check still leaves the
    // network client's installer without them.
    RemoveVersionMarkers();

    if (!CheckTemplateArgument(argumentText))
        return EXIT_STOPPED;
    if (!ColorDepthAllowsRun())
        return EXIT_STOPPED;
    if (!NovellClientAllowsRun(abortText))
        return EXIT_STOPPED;
    if (!RunInstaller(argumentText))
        return EXIT_STOPPED;

    return RunPostInstallCommands();
}
