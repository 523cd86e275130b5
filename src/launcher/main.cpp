// The GUI entry point: restrict the DLL search, cut the argument text, run,
// exit with the result.
#include "launcher/argument_text.h"
#include "launcher/launcher.h"
#include "platform/platform.h"

// Declared without <windows.h>: the instance handles and the show state are
// not used, so plain pointers stand for them.
extern "C" int __stdcall WinMain(void* instance, void* previousInstance, char* commandLine,
                                 int showState)
{
    (void)instance;
    (void)previousInstance;
    (void)commandLine;
    (void)showState;
    // First of all: the first message box makes user32 load more DLLs, and
    // a copy planted beside setup.exe must not be among them.
    RestrictDllSearch();
    // The C runtime's own cut differs in details (it treats blanks only), so
    // the argument text is cut here from the untouched line.
    return RunLauncher(ArgumentTextOf(GetProcessCommandLine()));
}
