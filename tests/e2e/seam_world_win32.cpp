// The real system's side of the seam contract: files in a folder of the
// temp directory, a key of the contract's own under HKLM, this process's
// environment.
#include <windows.h>

#include <string>

#include "harness.h"
#include "seam_world.h"

namespace seam {

namespace {

const char kContractKey[] = "SOFTWARE\\CorvalinSeamContract";
// EndCase clears only the names listed here, so a variable that a case sets must be added.
const char* const kVariables[] = {"SEAM_LOGS"};
std::string g_root;
int g_case = 0;

}  // namespace

// Starts each case with an empty folder and no contract key, even if an earlier run ended before
// its EndCase.
void BeginCase() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string base = temp;
    // GetTempPathA ends its result with a backslash, and the join below adds one.
    if (!base.empty() && base.back() == '\\') base.pop_back();
    // Process 4120 gets nis-seam-4120-1 for its first case. Process ids are reused, hence the
    // removal before the folder is made.
    g_root = base + "\\nis-seam-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(++g_case);
    e2e::RemoveTree(g_root);
    e2e::MakeDirectories(g_root);
    // The long form, as GetCurrentDirectoryA reports it.
    char longPath[MAX_PATH * 2];
    // Works only on an existing path, so it follows MakeDirectories. On failure or a short buffer
    // g_root keeps its first form.
    const DWORD n = GetLongPathNameA(g_root.c_str(), longPath, sizeof longPath);
    if (n > 0 && n < sizeof longPath) g_root = longPath;
    e2e::DeleteRegTree(HKEY_LOCAL_MACHINE, kContractKey);
}

void EndCase() {
    e2e::RemoveTree(g_root);
    e2e::DeleteRegTree(HKEY_LOCAL_MACHINE, kContractKey);
    for (const char* name : kVariables) SetEnvironmentVariableA(name, nullptr);
}

std::string Root() { return g_root; }

void PutFile(const std::string& path, const std::string& bytes, bool readOnly) {
    // The path must contain a backslash; what precedes the last one is the folder.
    e2e::MakeDirectories(path.substr(0, path.find_last_of('\\')));
    e2e::WriteBytes(path, bytes);
    // Set last, because a read-only file cannot be opened for writing.
    if (readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
}

void PutFolder(const std::string& path) { e2e::MakeDirectories(path); }

std::string FileBytes(const std::string& path) { return e2e::ReadBytes(path); }

std::string ContractKey() { return kContractKey; }

void PutRegistryValue(const std::string& subKey, const std::string& name, unsigned long type,
                      const std::string& bytes) {
    // An empty subKey means the contract key itself.
    const std::string path = subKey.empty() ? ContractKey() : ContractKey() + "\\" + subKey;
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot create HKLM\\" << path;
        return;
    }
    // Stores exactly the bytes given, so a case can leave a string without its terminating null.
    RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

void PutEnvironment(const std::string& name, const std::string& value) {
    SetEnvironmentVariableA(name.c_str(), value.c_str());
}

// Depends on the system's ANSI code page: true under Japanese 932, false under 1252.
bool DoubleByteCodePage() { return IsDBCSLeadByte(0x83) != 0; }

bool WesternCodePage() { return GetACP() == 1252; }

std::string ProgramEndingWithThree() { return "cmd.exe /c exit 3"; }

// A loop in cmd.exe: no helper program, and ended within a second or two.
std::string ProgramRunningLong() { return "cmd.exe /c for /l %i in (1,0,2) do @rem"; }

std::string ProgramThatDoesNotExist() { return "no-such-program-anywhere.exe /s"; }

std::string ProgramShowingABox() { return "\"" + e2e::Built().boxMakerExe + "\" ok"; }

}  // namespace seam
