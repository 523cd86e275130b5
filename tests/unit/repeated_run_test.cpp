// Two runs in one process: whatever the first run learnt (its exit-code mode,
// its box policy, its log, its common-files directory, its installer's end)
// must not reach the second. Each run is the launcher's own from start to end.
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

const char kSecondTitle[] = "Corvalin Tessarin Backup Installation";
const char kOldClient[] =
    "Novell Client version 4.80 or higher is recommended to install this product.\n\n";

class RepeatedRunTest : public LauncherTest {
protected:
    // The first run: DETAILED, UNATTENDED, its own caption, a log in a folder
    // it makes, an installer that ends with 3010 after writing success.
    void RunTheFirst() {
        Profile("GENERAL", "EXIT_CODES", "DETAILED");
        Profile("GENERAL", "UNATTENDED", "1");
        Profile("GENERAL", "LOG_FILE", "C:\\Set\\Logs\\first.log");
        Profile("1033", "MESSAGE_TITLE", "First Title");
        world().writableFolders = {"C:\\SET"};
        ClientVersion(4, 79);
        EndsWith("install.cmd /s", 3010);
        InstallerWritesStatus("install.cmd /s", "1");
        ASSERT_EQ(Run("/s"), 3010);
        ASSERT_EQ(world().boxes.size(), 0u) << "the first run's warning is passed over";
    }

    // A fresh machine for the second run, in the same process: the launcher's
    // process-wide values are left as the first run left them.
    void NewWorld() {
        ResetWorld();
        World& w = world();
        w.modulePath = "C:\\Set\\setup.exe";
        w.currentDir = "C:\\Users\\Me";
        w.languageId = 1033;
        w.displayBits = 32ul;
        ClientVersion(4, 79);
    }
};

// The second machine has no profile, no common-files directory and no
// status file of its own; the first run's directory holds a success record.
TEST_F(RepeatedRunTest, TheSecondRunKnowsNothingOfTheFirst) {
    RunTheFirst();
    NewWorld();
    Status("1");   // where the first run's common-files directory points

    EXPECT_EQ(Run("/s"), 1) << "plain codes, and no success without a directory of its own";

    EXPECT_EQ(StartedCommandLines(), Lines{})
        << "no installer without a common-files directory: the first run's is not this one's";
    ASSERT_EQ(world().boxes.size(), 1u) << "boxes are shown: UNATTENDED was the first run's";
    EXPECT_EQ(world().boxes[0].caption, kSecondTitle);
    EXPECT_EQ(world().boxes[0].text, kOldClient);
    EXPECT_EQ(world().writtenFiles.size(), 0u) << "no log: LOG_FILE was the first run's";
    EXPECT_EQ(world().madeFolders.size(), 0u);
}

// The same second machine with a directory and a success of its own: the
// first run's installer end (3010) is not this run's.
TEST_F(RepeatedRunTest, TheSecondRunsExitCodeIsItsOwn) {
    RunTheFirst();
    NewWorld();
    SetRegistryString(kWindowsKey, "CommonFilesDir", "C:\\Program Files\\Common Files");
    Status("1");
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    Profile("GENERAL", "LOG_FILE", "C:\\Set\\second.log");
    world().writableFolders = {"C:\\SET"};
    world().failingStarts.insert("install.cmd /s");
    world().startErrors["install.cmd /s"] = 5;

    EXPECT_EQ(Run("/s"), 5) << "the start's error, not the first run's 3010";

    ASSERT_EQ(world().boxes.size(), 2u);
    EXPECT_EQ(world().boxes[1].caption, kSecondTitle);
    const std::string log = FileBytesOf("C:\\Set\\second.log");
    EXPECT_EQ(log.find("First"), std::string::npos) << log;
    EXPECT_EQ(log.find("log folder made"), std::string::npos) << "the first run made it";
    EXPECT_NE(log.find("] exit code 5: installer could not be started\r\n"), std::string::npos)
        << log;
}

}  // namespace
