// What the seam contract cases need of the world, each side arranging it its
// own way: the scripted world of the host tests (tests/unit) and the real
// system under Wine or Windows (tests/e2e). The cases themselves, in
// seam_contract_test.cpp, call only the seam of src/platform/platform.h.
#pragma once

#include <string>

namespace seam {

// Makes the world fresh for one case, and tidies it after.
void BeginCase();
void EndCase();

// An empty folder of the case's own, as a full path without trailing backslash.
std::string Root();

// A file with these bytes (an INI file is a file too).
void PutFile(const std::string& path, const std::string& bytes, bool readOnly = false);
void PutFolder(const std::string& path);
// What the file holds now; empty when it is missing.
std::string FileBytes(const std::string& path);

// A key of the case's own under HKEY_LOCAL_MACHINE, empty at the start.
std::string ContractKey();
// A value under ContractKey()\subKey ("" for the key itself), keys made as needed.
void PutRegistryValue(const std::string& subKey, const std::string& name, unsigned long type,
                      const std::string& bytes);

// An environment variable this process (and what it starts) sees.
void PutEnvironment(const std::string& name, const std::string& value);

// Whether the ANSI code page is a double-byte one with 0x83 a lead byte
// (Japanese, 932). The scripted world makes it so; the real one tells.
bool DoubleByteCodePage();
// Whether the ANSI code page is Windows' Western one (1252). The scripted
// world makes it so; the real one tells.
bool WesternCodePage();

// A command line that starts a program which ends at once with exit code 3.
std::string ProgramEndingWithThree();
// A command line that starts a program which runs until it is ended.
std::string ProgramRunningLong();
// A command line whose program does not exist.
std::string ProgramThatDoesNotExist();
// A command line whose program shows one message box, caption "Box Maker",
// text "ok", with an OK button, and waits until it is ended.
std::string ProgramShowingABox();

}  // namespace seam
