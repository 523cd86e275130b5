// A DLL planted beside setup.exe: the installation set often lies on a share
// or in a download folder that others can write to. The first message box
// makes user32 load uxtheme.dll late, by name; a program that leaves its own
// folder in that search takes a planted copy from there, and runs it with
// the administrator's rights setup.exe asks for.
//
// Wine maps its builtin uxtheme whatever lies beside the program, so each run
// gets the override uxtheme=native,builtin for its program alone, which makes
// Wine search as Windows does. (WINEDLLOVERRIDES cannot carry it: Wine drops
// that variable from the environment a Wine process hands to its children;
// the per-program key HKCU\Software\Wine\AppDefaults\<exe>\DllOverrides is
// the same setting, scoped to the one program.) The planted uxtheme.dll
// (planted_uxtheme.c) notes every process that loads it. The control,
// plain_box.exe, shows a box beside the same planted copy: unprotected it
// must load it, or the fixture would prove nothing.
#include <windows.h>

#include <sstream>

#include "harness.h"

using e2e::Finished;

namespace {

const char kBuiltInTitle[] = "Corvalin Tessarin Backup Installation";
const char kNotInstalledBuiltIn[] =
    "Novell Client for Windows is not installed on the computer.\n\n"
    "Please install the Novell Client prior to installing the Corvalin Tessarin Backup "
    "components.\n";
const SeenBox kControlBox = {"Planted DLL control", "One box, as setup.exe shows one."};

std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::string BaseName(const std::string& path) {
    return e2e::Upper(path.substr(path.find_last_of('\\') + 1));
}

struct Load {
    unsigned long processId;
    std::string program;  // upper-case base name of the loading process's program
};

struct PlantedCase {
    const char* label;
    const char* program;    // started from the set, beside the planted DLL
    const char* arguments;
    bool nativeFirst;       // the override uxtheme=native,builtin for this program
    SeenBox box;
    unsigned long exitCode;
    bool loadsPlanted;
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.label; }

class PlantedDllTest : public e2e::LauncherTest, public ::testing::WithParamInterface<PlantedCase> {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Built beside recorder.exe: plain_box.exe, and planted\uxtheme.dll
        // (a folder of its own, so that no other test program finds it).
        const std::string built = Folder(e2e::Built().recorderExe);
        const std::pair<const char*, const char*> copies[] = {
            {"planted\\uxtheme.dll", "uxtheme.dll"}, {"plain_box.exe", "plain_box.exe"}};
        for (const auto& copy : copies) {
            const std::string from = built + "\\" + copy.first;
            ASSERT_TRUE(CopyFileA(from.c_str(), InSet(copy.second).c_str(), FALSE))
                << "cannot copy " << from << " (error " << GetLastError() << ")";
        }
    }

    void TearDown() override {
        if (!overrideKey_.empty()) {
            e2e::DeleteRegTree(HKEY_CURRENT_USER, overrideKey_);
            if (hadOverrideKey_) e2e::WriteRegTree(HKEY_CURRENT_USER, overrideKey_, savedOverrideKey_);
        }
        LauncherTest::TearDown();
    }

    // Wine's per-program DLL override, put back in TearDown.
    void PreferNativeUxtheme(const std::string& program) {
        overrideKey_ = "Software\\Wine\\AppDefaults\\" + program;
        hadOverrideKey_ = e2e::ReadRegTree(HKEY_CURRENT_USER, overrideKey_, &savedOverrideKey_);
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, (overrideKey_ + "\\DllOverrides").c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        const char value[] = "native,builtin";
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "uxtheme", 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(value), sizeof value));
        RegCloseKey(key);
    }

    // Who loaded the planted copy, from planted-dll.log.
    std::vector<Load> Loads() const {
        std::vector<Load> loads;
        std::istringstream log(e2e::ReadBytes(Root() + "\\planted-dll.log"));
        std::string line;
        while (std::getline(log, line)) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) {
                ADD_FAILURE() << "malformed line in planted-dll.log: " << line;
                continue;
            }
            loads.push_back({std::stoul(line.substr(0, tab)), BaseName(line.substr(tab + 1))});
        }
        return loads;
    }

private:
    std::string overrideKey_;
    bool hadOverrideKey_ = false;
    e2e::RegKey savedOverrideKey_;
};

TEST_P(PlantedDllTest, OnlyAnUnprotectedProgramLoadsTheUxthemeBesideIt) {
    const PlantedCase& c = GetParam();
    // On Windows the planted copy is searched for anyway; the rows without
    // the override show Wine's own default.
    if (!e2e::UnderWine() && !c.nativeFirst) GTEST_SKIP() << "shows Wine's builtin preference";
    if (c.nativeFirst && e2e::UnderWine()) PreferNativeUxtheme(c.program);
    if (HasFatalFailure()) return;

    std::string line = "\"" + InSet(c.program) + "\"";
    if (*c.arguments) line += std::string(" ") + c.arguments;
    WatchedRun run = LaunchLine(line);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{c.box}, run.boxes) << "the box that makes user32 load uxtheme";
    EXPECT_EQ(c.exitCode, run.exitCode);

    bool loadedByRun = false;
    for (const Load& load : Loads()) {
        EXPECT_EQ(e2e::Upper(c.program), load.program) << "another program loaded the planted copy";
        if (load.processId == run.processId) loadedByRun = true;
    }
    EXPECT_EQ(c.loadsPlanted, loadedByRun)
        << c.label << ": " << c.program << (c.loadsPlanted ? " did not load" : " loaded")
        << " the uxtheme.dll planted beside it";
}

INSTANTIATE_TEST_SUITE_P(
    PlantedDll, PlantedDllTest,
    ::testing::Values(
        PlantedCase{"SetupExeTakesTheSystemCopy", "setup.exe", "", true,
                    {kBuiltInTitle, kNotInstalledBuiltIn}, 1, false},
        // Without these two the row above could pass for want of a planted
        // copy that loads, or of a protection that works.
        PlantedCase{"UnprotectedControlTakesThePlantedCopy", "plain_box.exe", "", true, kControlBox,
                    0, true},
        PlantedCase{"ProtectedControlTakesTheSystemCopy", "plain_box.exe", "/protect", true,
                    kControlBox, 0, false},
        // Why the override: without it Wine maps its builtin.
        PlantedCase{"ControlWithoutOverrideTakesWinesBuiltin", "plain_box.exe", "", false, kControlBox,
                    0, false}),
    [](const ::testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.label); });

}  // namespace
