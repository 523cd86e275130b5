// The GUI entry point: restrict the DLL search, cut the argument text, run,
// end the process with the result.
//
// setup.exe starts here rather than in the C runtime's start-up, which would
// add 8 KB for argument vectors, locale and atexit tables the launcher never
// uses. Nothing needs constructing (every value is constant-initialised) and
// nothing needs tearing down, so the process ends with ExitProcess, the same
// orderly exit the C runtime ends with.
#include "launcher/argument_text.h"
#include "launcher/launcher.h"
#include "platform/platform.h"

extern "C" void __stdcall WinMainCRTStartup(void)
{
    // First of all: the first message box makes user32 load more DLLs, and
    // a copy planted beside setup.exe must not be among them.
    RestrictDllSearch();
    // The C runtime's own cut differs in details (it treats blanks only), so
    // the argument text is cut here from the untouched line.
    EndProcess((unsigned long)RunLauncher(ArgumentTextOf(GetProcessCommandLine())));
}
