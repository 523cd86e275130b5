// What kind of machine setup.exe runs on. A 32-bit program on 64-bit Windows
// runs under WoW64: its HKLM\SOFTWARE is the 32-bit view (WOW6432Node) and its
// common files are "Program Files (x86)\Common Files".
#pragma once

#define WOW64_UNKNOWN (-1)

struct MachineKind {
    int underWow64;            // 1, 0, or WOW64_UNKNOWN
    const char* architecture;  // "x86", "x64", "ARM64", "IA64", or "unknown"
};

// Asks the system (IsWow64Process2 where it exists, else IsWow64Process and
// GetNativeSystemInfo) and returns its answer.
MachineKind AskMachineKind(void);
