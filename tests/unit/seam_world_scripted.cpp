// The scripted world's side of the seam contract.
#include "scripted_platform.h"
#include "seam_world.h"

namespace seam {

namespace {

// BeginCase makes this folder, and Root hands it out; modulePath lies below it, currentDir outside
// it.
const char kRoot[] = "C:\\Contract";
const char kContractKey[] = "SOFTWARE\\CorvalinSeamContract";
const char kProgramEndingWithThree[] = "seam-three.exe";
const char kProgramRunningLong[] = "seam-long.exe";
const char kProgramThatDoesNotExist[] = "no-such-program-anywhere.exe /s";

}  // namespace

// ResetWorld has to come first: it empties the world, so anything arranged before it would be
// lost.
void BeginCase() {
    scripted::ResetWorld();
    scripted::World& world = scripted::TheWorld();
    world.modulePath = "C:\\Contract\\bin\\unit_tests.exe";
    world.currentDir = "C:\\Elsewhere";
    world.exitCodes[kProgramEndingWithThree] = 3;
    world.failingStarts.insert(kProgramThatDoesNotExist);
    // Without this entry the program would end at its first wait, and a wait with a time-out could
    // not run out.
    world.runMillis[kProgramRunningLong] = scripted::kRunsForever;
    PutFolder(kRoot);
}

// Nothing to undo: the world lives in memory, and the next BeginCase empties it.
void EndCase() {}

std::string Root() { return kRoot; }

// 0x20 is the archive attribute; 0x21 adds the read-only bit, 0x1.
void PutFile(const std::string& path, const std::string& bytes, bool readOnly) {
    scripted::PutFileBytes(path, bytes, readOnly ? 0x21ul : 0x20ul);
}

void PutFolder(const std::string& path) { scripted::AddFolder(path); }

std::string FileBytes(const std::string& path) { return scripted::FileBytesOf(path); }

std::string ContractKey() { return kContractKey; }

// An empty subKey means the contract key itself. The bytes are stored as passed, zeros included,
// so a string value needs its terminator in bytes.
void PutRegistryValue(const std::string& subKey, const std::string& name, unsigned long type,
                      const std::string& bytes) {
    scripted::SetRegistryValue(subKey.empty() ? ContractKey() : ContractKey() + "\\" + subKey, name,
                               type, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

void PutEnvironment(const std::string& name, const std::string& value) {
    std::string upper = name;
    // The world keeps variable names in upper case: "Path" is stored as "PATH". Letters outside a
    // to z stay as they are.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    scripted::TheWorld().environment[upper] = value;
}

bool DoubleByteCodePage() {
    scripted::World& world = scripted::TheWorld();
    // These two ranges are the lead bytes of code page 932; they stay set until the world is
    // reset.
    for (int byte = 0x81; byte <= 0x9F; ++byte) world.leadBytes.insert(static_cast<unsigned char>(byte));
    for (int byte = 0xE0; byte <= 0xFC; ++byte) world.leadBytes.insert(static_cast<unsigned char>(byte));
    return true;
}

std::string ProgramEndingWithThree() { return kProgramEndingWithThree; }

std::string ProgramRunningLong() { return kProgramRunningLong; }

std::string ProgramThatDoesNotExist() { return kProgramThatDoesNotExist; }

}  // namespace seam
