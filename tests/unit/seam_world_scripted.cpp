// The scripted world's side of the seam contract.
#include "scripted_platform.h"
#include "seam_world.h"

namespace seam {

namespace {

// BeginCase spells this prefix out again in the module path and the temp folder, so a change here
// must be made there too.
const char kRoot[] = "C:\\Contract";
const char kContractKey[] = "SOFTWARE\\CorvalinSeamContract";
// These command lines double as map keys: BeginCase files exit codes, run times and failing starts
// under them, and the accessors at the end hand cases the same spelling.
const char kProgramEndingWithThree[] = "seam-three.exe";
const char kProgramRunningLong[] = "seam-long.exe";
const char kProgramThatDoesNotExist[] = "no-such-program-anywhere.exe /s";
const char kProgramShowingABox[] = "seam-box.exe ok";

}  // namespace

void BeginCase() {
    scripted::ResetWorld();
    scripted::World& world = scripted::TheWorld();
    world.modulePath = "C:\\Contract\\bin\\unit_tests.exe";
    world.currentDir = "C:\\Elsewhere";
    world.exitCodes[kProgramEndingWithThree] = 3;
    world.failingStarts.insert(kProgramThatDoesNotExist);
    // Without an entry here a program ends at its first wait.
    world.runMillis[kProgramRunningLong] = scripted::kRunsForever;
    world.runMillis[kProgramShowingABox] = scripted::kRunsForever;
    scripted::ScriptedWindow box;   // as MessageBoxA makes it: a dialog with a text and a button
    box.ownerCommand = kProgramShowingABox;
    box.caption = "Box Maker";
    box.children = {{"Static", "ok"}, {"Button", "OK"}};
    world.windows.push_back(box);
    world.windowsFolder = u"C:\\Windows";
    // Ends with a backslash, as GetTempPathW answers; the folder itself is made below without one.
    world.tempFolder = u"C:\\Contract\\Temp\\";
    PutFolder("C:\\Windows");
    PutFolder("C:\\Contract\\Temp");
    PutFolder(kRoot);
}

// Nothing to undo: the world lives in memory and the next BeginCase resets it.
void EndCase() {}

std::string Root() { return kRoot; }

void PutFile(const std::string& path, const std::string& bytes, bool readOnly) {
    // 0x20 is the archive attribute; 0x21 adds the read-only bit, 0x01.
    scripted::PutFileBytes(path, bytes, readOnly ? 0x21ul : 0x20ul);
}

void PutFolder(const std::string& path) { scripted::AddFolder(path); }

std::string FileBytes(const std::string& path) { return scripted::FileBytesOf(path); }

std::string ContractKey() { return kContractKey; }

void PutRegistryValue(const std::string& subKey, const std::string& name, unsigned long type,
                      const std::string& bytes) {
    // An empty subKey means the contract key itself, with no trailing backslash. The bytes go in
    // unchanged, so a string's terminator must already be among them.
    scripted::SetRegistryValue(subKey.empty() ? ContractKey() : ContractKey() + "\\" + subKey, name,
                               type, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

void PutEnvironment(const std::string& name, const std::string& value) {
    // The world keeps variable names in upper case, so "Path" is stored as "PATH"; only a to z are
    // changed.
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    scripted::TheWorld().environment[upper] = value;
}

bool DoubleByteCodePage() {
    // Call this after BeginCase, whose reset would discard the choice.
    scripted::TheWorld().ansiCodePage = 932;
    return true;
}

bool WesternCodePage() {
    scripted::TheWorld().ansiCodePage = 1252;
    return true;
}

std::string ProgramEndingWithThree() { return kProgramEndingWithThree; }

std::string ProgramRunningLong() { return kProgramRunningLong; }

std::string ProgramThatDoesNotExist() { return kProgramThatDoesNotExist; }

std::string ProgramShowingABox() { return kProgramShowingABox; }

}  // namespace seam
