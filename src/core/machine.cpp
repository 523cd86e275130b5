// The machine's architecture and whether setup.exe runs under WoW64.
#include "core/machine.h"

#include "platform/platform.h"

static const char* NameOfMachine(unsigned short machine)
{
    switch (machine) {
    case OS_IMAGE_FILE_MACHINE_I386: return "x86";
    case OS_IMAGE_FILE_MACHINE_AMD64: return "x64";
    case OS_IMAGE_FILE_MACHINE_ARM64: return "ARM64";
    }
    return "unknown";
}

static const char* NameOfArchitecture(unsigned short architecture)
{
    switch (architecture) {
    case OS_PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case OS_PROCESSOR_ARCHITECTURE_AMD64: return "x64";
    case OS_PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
    case OS_PROCESSOR_ARCHITECTURE_IA64: return "IA64";
    }
    return "unknown";
}

MachineKind AskMachineKind(void)
{
    MachineKind Machine = {WOW64_UNKNOWN, "unknown"};
    unsigned short processMachine = OS_IMAGE_FILE_MACHINE_UNKNOWN;
    unsigned short nativeMachine = OS_IMAGE_FILE_MACHINE_UNKNOWN;
    // Only IsWow64Process2 tells an x86 program on ARM64 from one on x64.
    if (CallIsWow64Process2(&processMachine, &nativeMachine) == 1) {
        Machine.underWow64 = processMachine != OS_IMAGE_FILE_MACHINE_UNKNOWN;
        Machine.architecture = NameOfMachine(nativeMachine);
        return Machine;
    }
    int wow64 = 0;
    const int answered = CallIsWow64Process(&wow64);
    // A system without IsWow64Process has no WoW64.
    if (answered == OS_CALL_MISSING)
        Machine.underWow64 = 0;
    else if (answered)
        Machine.underWow64 = wow64 != 0;
    Machine.architecture = NameOfArchitecture(GetNativeProcessorArchitecture());
    return Machine;
}
