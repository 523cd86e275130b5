// What the programs setup.exe starts receive besides their command line and
// directory: a normal show state whatever setup.exe itself was started with,
// and the standard handles setup.exe was given, passed on by inheritance.
#include <cstdint>

#include "harness.h"

using e2e::Finished;
using e2e::Record;

namespace {

class StartedProgramsTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        if (!SetUpWithStandIns({"installer.exe", "cmd1.exe", "cmd2.exe", "probe.exe"})) return;
        WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe", "[PostInstall]",
                      "Command1=cmd1.exe one", "Command2=cmd2.exe two"});
        ArrangeClient(4, 91);
        InstallerRecordsStatus("installer", "1");
    }

    // The starts setup.exe made, in their order.
    std::vector<Record> LauncherStarts() const {
        std::vector<Record> starts;
        for (const Record& record : Records())
            if (record.event == "start" && record.name != "probe") starts.push_back(record);
        return starts;
    }

    void ExpectAllShownNormally() const {
        const std::vector<Record> starts = LauncherStarts();
        std::vector<std::string> names;
        for (const Record& record : starts) {
            names.push_back(record.name);
            EXPECT_EQ(static_cast<unsigned long>(STARTF_USESHOWWINDOW), record.startupFlags)
                << record.name;
            EXPECT_EQ(static_cast<unsigned>(SW_SHOW), record.showWindow) << record.name;
        }
        EXPECT_EQ((std::vector<std::string>{"installer", "cmd1", "cmd2"}), names);
    }
};

// ----- the show state --------------------------------------------------------

struct ShowCase {
    const char* label;
    unsigned long startupFlags;  // what setup.exe is started with
    unsigned short showWindow;
};

void PrintTo(const ShowCase& c, std::ostream* out) { *out << c.label; }

class ShowStateTest : public StartedProgramsTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowStateTest, InstallerAndCommandsAreShownNormally) {
    const ShowCase& c = GetParam();
    WatchOptions options;
    options.startupFlags = c.startupFlags;
    options.showWindow = c.showWindow;

    // Started the same way, a stand-in sees what setup.exe is given.
    WatchedRun probe = RunWatched("\"" + InSet("probe.exe") + "\"", Elsewhere(), options);
    ASSERT_TRUE(Finished(probe));
    ASSERT_EQ(1u, StartsOf("probe").size());
    EXPECT_EQ(c.startupFlags, StartsOf("probe")[0].startupFlags);
    EXPECT_EQ(c.showWindow, StartsOf("probe")[0].showWindow);

    WatchedRun run = Launch("/s", options);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    ExpectAllShownNormally();
}

INSTANTIATE_TEST_SUITE_P(
    StartedPrograms, ShowStateTest,
    ::testing::Values(ShowCase{"NothingSet", 0, 0},
                      ShowCase{"Hidden", STARTF_USESHOWWINDOW, SW_HIDE},
                      ShowCase{"MinimisedNotActive", STARTF_USESHOWWINDOW, SW_SHOWMINNOACTIVE},
                      ShowCase{"Minimised", STARTF_USESHOWWINDOW, SW_MINIMIZE}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.label); });

// ----- inherited standard handles ------------------------------------------------

// An inheritable file handle of the test, open for writing.
HANDLE OpenInheritable(const std::string& path) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(StartedProgramsTest, OutputRedirectedToAFileGetsWhatTheStartedProgramsWrite) {
    Behave("installer", "StdOut", "installer: files copied");
    Behave("cmd1", "StdOut", "cmd1: one done");
    Behave("cmd2", "StdOut", "cmd2: two done");
    const std::string outPath = Root() + "\\setup-out.txt";
    HANDLE out = OpenInheritable(outPath);
    ASSERT_NE(INVALID_HANDLE_VALUE, out);
    // Wine hands a child its parent's standard handles even when it inherits
    // no handles; a handle of another number shows whether they were inherited.
    Behave("installer", "InheritedOut", "installer inherited it");
    Behave("cmd2", "InheritedOut", "cmd2 inherited it");
    const std::string sidePath = Root() + "\\inherited.txt";
    HANDLE side = OpenInheritable(sidePath);
    ASSERT_NE(INVALID_HANDLE_VALUE, side);
    SetEnvironmentVariableA("LAUNCHER_E2E_INHERITED_HANDLE",
                            std::to_string(reinterpret_cast<uintptr_t>(side)).c_str());
    // As a script's "setup.exe /quiet > setup-out.txt" starts it.
    WatchOptions options;
    options.startupFlags = STARTF_USESTDHANDLES;
    options.stdOutput = out;
    options.inheritHandles = true;

    WatchedRun run = Launch("/quiet", options);
    SetEnvironmentVariableA("LAUNCHER_E2E_INHERITED_HANDLE", nullptr);
    CloseHandle(out);
    CloseHandle(side);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("installer: files copied\r\ncmd1: one done\r\ncmd2: two done\r\n",
              e2e::ReadBytes(outPath));
    EXPECT_EQ("installer inherited it\r\ncmd2 inherited it\r\n", e2e::ReadBytes(sidePath));
    ExpectAllShownNormally();
}

}  // namespace
