// One run at a time, what a run waits for before its installer, settings in
// seconds, the restart Windows still needs, and no installer without a place
// to read its success from.
#include <functional>
#include <string>
#include <vector>

#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// The object name that setup.exe creates as its run guard. It reappears spelled out in the
// expected log lines below, so a change here has to be made in those strings too.
const char kGuard[] = "Global\\Corvalin.Tessarin.Setup";
// Windows Installer's own mutex. The launcher looks at this one but does not take it, unlike the
// guard above.
const char kMsi[] = "Global\\_MSIExecute";
const char kInstaller[] = "install.cmd /s";
// The text expected when no language section supplies SETUP_RUNNING; a later test puts its own
// text in section 1033.
const char kSetupRunningBox[] =
    "Another installation of this product is in progress.\n"
    "Please run setup again when it has finished.";
// A file the launcher deletes shortly before it starts the installer. With this path in
// world().deletes a test can tell that a run got past its checks, and an empty list shows that
// nothing was changed.
const char kMarker[] = "C:\\Program Files\\Common Files\\Novell\\ni\\base.ver";

// Common ground for the tests here. SetUp scripts a machine on which "/s" succeeds, so a test
// changes one thing, calls Run and reads the outcome from the exit code, the log, the boxes and
// the calls the scripted world recorded. Arrangements have to be made after SetUp and before Run.
class OneRunTest : public LauncherTest {
public:
    using LauncherTest::world;
    // The base SetUp comes first, since the lines after it add to the world it prepares. Log
    // folder, archive, marker, post-install command and a status of "1" together make exit code 0
    // the default, so any other code comes from what the test itself arranged.
    void SetUp() override {
        LauncherTest::SetUp();
        world().writableFolders = {"C:\\SET"};
        Profile("GENERAL", "LOG_FILE", "setup.log");
        ZipEntries({"base.zip"});
        AddFolder("C:\\Program Files\\Common Files\\Novell\\ni");
        AddFile(kMarker, 0x20);
        // Gives a run a post-install command to find, so that a test can show a stopped run never
        // gets as far as reading it.
        Profile("PostInstall", "Command1", "after.exe");
        InstallerWritesStatus(kInstaller, "1");
    }
    // Switches to the detailed exit codes; without this setting the stops tested here all return
    // 1. Call it before Run.
    void Detailed() { Profile("GENERAL", "EXIT_CODES", "DETAILED"); }

    // The log's lines without their stamps.
    Lines LogLines() {
        // Splits the bytes at CRLF and drops each line up to and including its first "] ", so
        // "[stamp] restart pending: no" becomes "restart pending: no". A line without "] " is kept
        // whole. If no log was written, operator[] makes an empty entry and the result is an empty
        // list.
        Lines lines;
        const std::string& bytes = world().writtenFiles["C:\\SET\\SETUP.LOG"].bytes;
        for (size_t at = 0; at < bytes.size();) {
            size_t end = bytes.find("\r\n", at);
            // A last line without CRLF runs to the end of the bytes; at then becomes size + 2,
            // which ends the loop.
            if (end == std::string::npos) end = bytes.size();
            const std::string line = bytes.substr(at, end - at);
            const size_t text = line.find("] ");
            lines.push_back(text == std::string::npos ? line : line.substr(text + 2));
            at = end + 2;
        }
        return lines;
    }
    // Compares whole lines, not parts of them, so a change of wording in the launcher's log fails
    // the tests that expect the old text.
    bool Logged(const std::string& line) {
        for (const std::string& l : LogLines())
            if (l == line) return true;
        return false;
    }
    // The placeholder keeps a test that compares the last line from calling back() on an empty
    // list, and makes a missing log plain in the failure message.
    std::string LastLine() {
        Lines lines = LogLines();
        return lines.empty() ? "<no log>" : lines.back();
    }
    bool InstallerRan() { return StartOf(kInstaller) != nullptr; }
    // Whether the installer's status file was consulted at all, whatever value came back.
    bool StatusRead() { return !ProfileReadsOf(kStatusFile).empty(); }
};

// --- the run guard -------------------------------------------------------------------

struct GuardCase {
    // Becomes part of the generated test name, so it may hold only letters, digits and underscores
    // and must differ from the other cases.
    const char* name;
    // Runs after SetUp and before Run, and puts the guard mutex into the state under test.
    std::function<void(World&)> arrange;
    // Expected exit code without EXIT_CODES=DETAILED; the next field is the one with it. A guard
    // held by another run gives 1 here and 1618 there.
    int plain;
    int detailed;
    bool ran;            // markers removed, installer started, status read
    const char* line;    // the guard's line in the log
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures;
// without it the struct would be dumped as raw bytes.
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class GuardTest : public OneRunTest,
                  public ::testing::WithParamInterface<std::tuple<GuardCase, bool>> {};

// Each guard state runs in both exit code modes, and c.ran decides nearly all expectations: either
// the marker is deleted, the installer starts and the status is read with no box, or none of that
// happens and the box appears. A partial stop, such as a marker deleted before the guard was
// checked, fails here.
TEST_P(GuardTest, OnlyAGuardHeldByATrustedOwnerStopsTheRun) {
    const GuardCase& c = std::get<0>(GetParam());
    const bool detailed = std::get<1>(GetParam());
    if (detailed) Detailed();
    c.arrange(world());

    EXPECT_EQ(Run("/s"), detailed ? c.detailed : c.plain);

    // On failure the whole log is printed, since a bare false would not show which line was
    // written instead.
    EXPECT_TRUE(Logged(c.line)) << ::testing::PrintToString(LogLines());
    EXPECT_EQ(InstallerRan(), c.ran);
    EXPECT_EQ(StatusRead(), c.ran);
    EXPECT_EQ(world().deletes, c.ran ? Lines{kMarker} : Lines{});
    // The guard box appears under "/s" as well. Runs that go on unguarded show no box; their only
    // trace is the log line.
    EXPECT_EQ(BoxTexts(), c.ran ? Lines{} : Lines{kSetupRunningBox});
    // Made for SYSTEM and Administrators only, with the mutex's own rights.
    ASSERT_EQ(world().mutexCreates,
              Lines{std::string(kGuard) + " D:P(A;;0x1F0001;;;SY)(A;;0x1F0001;;;BA)"});
    // Released before its last handle closes: never left held, nor dropped held.
    EXPECT_FALSE(world().mutexes.count(kGuard) && world().mutexes[kGuard].heldByUs);
    // Checked apart from heldByUs because a mutex whose last handle has closed may no longer be in
    // the map, and the count() test above would then pass without showing a release.
    EXPECT_EQ(world().droppedHeldMutexes, Lines{});
}

// A guard another process holds right now, with the given owner. The owner is what separates a
// real second run, which stops this one, from a squat, which is ignored.
ScriptedMutex Held(const std::string& owner) {
    ScriptedMutex m;
    m.ownerSid = owner;
    m.heldByOther = true;
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    States, GuardTest,
    ::testing::Combine(
        ::testing::Values(
            GuardCase{"Free", [](World&) {}, 0, 0, true,
                      "run guard Global\\Corvalin.Tessarin.Setup taken"},
            GuardCase{"FreeLeftBySystem", [](World& w) { w.mutexes[kGuard] = ScriptedMutex{}; },
                      0, 0, true, "run guard Global\\Corvalin.Tessarin.Setup taken"},
            GuardCase{"HeldBySystem", [](World& w) { w.mutexes[kGuard] = Held("S-1-5-18"); },
                      1, 1618, false,
                      "run guard Global\\Corvalin.Tessarin.Setup is held by another setup.exe: "
                      "nothing is removed, started or read"},
            GuardCase{"HeldByAdministrators",
                      [](World& w) { w.mutexes[kGuard] = Held("S-1-5-32-544"); }, 1, 1618, false,
                      "run guard Global\\Corvalin.Tessarin.Setup is held by another setup.exe: "
                      "nothing is removed, started or read"},
            // Wine gives objects the token's owner, neither SYSTEM nor Administrators.
            GuardCase{"HeldByThisAccountsOwner",
                      [](World& w) {
                          // The process's own owner has to be set to the same SID as the mutex's.
                          // The SID is neither SYSTEM nor Administrators, so without this line the
                          // case would be the same as SquattedByAUser and the run would go on.
                          w.processOwnerSid = "S-1-5-21-0-0-0-513";
                          w.mutexes[kGuard] = Held("S-1-5-21-0-0-0-513");
                      },
                      1, 1618, false,
                      "run guard Global\\Corvalin.Tessarin.Setup is held by another setup.exe: "
                      "nothing is removed, started or read"},
            // Seen only where another process kept the mutex open: on Windows a
            // mutex whose last handle closes is gone with its name.
            GuardCase{"Abandoned",
                      [](World& w) {
                          ScriptedMutex m;
                          // An abandoned mutex still passes to the one who waits on it, so the run
                          // owns the guard as usual and must release it; only the log line
                          // differs.
                          m.abandoned = true;
                          w.mutexes[kGuard] = m;
                      },
                      0, 0, true,
                      "run guard Global\\Corvalin.Tessarin.Setup taken; a setup.exe that held "
                      "it ended without releasing it"},
            GuardCase{"SquattedByAUser",
                      [](World& w) { w.mutexes[kGuard] = Held("S-1-5-21-7-7-7-1105"); }, 0, 0,
                      true,
                      "run guard Global\\Corvalin.Tessarin.Setup is squatted by "
                      "S-1-5-21-7-7-7-1105, neither SYSTEM, Administrators nor this account: "
                      "ignored, the run goes on unguarded"},
            GuardCase{"OwnerUnreadable",
                      [](World& w) {
                          // The owner is SYSTEM, which would stop the run if it could be read. The
                          // case shows that an unreadable owner is not counted as a trusted one.
                          ScriptedMutex m = Held("S-1-5-18");
                          m.ownerUnreadable = true;
                          w.mutexes[kGuard] = m;
                      },
                      0, 0, true,
                      "run guard Global\\Corvalin.Tessarin.Setup has an owner that cannot be "
                      "read: the run goes on unguarded (Windows error 5: Access is denied.)"},
            // A list that leaves this account out may be a squat's as well as a run's.
            GuardCase{"DeniedToThisAccount",
                      [](World& w) {
                          // Here opening itself fails with error 5, so the launcher has no handle
                          // to ask for an owner, and the SYSTEM owner set here has no effect.
                          ScriptedMutex m = Held("S-1-5-18");
                          m.openError = 5;
                          w.mutexes[kGuard] = m;
                      },
                      0, 0, true,
                      "run guard Global\\Corvalin.Tessarin.Setup cannot be made or opened: the "
                      "run goes on unguarded (Windows error 5: Access is denied.)"}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<GuardCase, bool>>& info) {
        // Yields names such as HeldBySystemPlain and HeldBySystemDetailed. The suffix is needed
        // because Combine pairs each case with both modes and test names must be unique.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "Detailed" : "Plain");
    });

// The wait setting "90m" is one the launcher refuses with 1610. Getting 1618 instead shows that
// the guard is decided before that setting is judged.
TEST_F(OneRunTest, SecondLauncherReadsNothingAfterTheGuardAndSaysWhyLast) {
    Detailed();
    world().mutexes[kGuard] = Held("S-1-5-18");
    Profile("GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", "90m");

    EXPECT_EQ(Run("/s"), 1618);

    // Not even the settings: the other run is what matters.
    EXPECT_EQ(CountOf(Call::ReadProfile, "GENERAL/WAIT_FOR_WINDOWS_INSTALLER"), 0);
    // No file search and no look at Windows Installer's mutex either: the run ends at the guard.
    EXPECT_EQ(world().searches, Lines{});
    EXPECT_EQ(world().mutexOpens, Lines{});
    EXPECT_EQ(LastLine(), "exit code 1618: another setup.exe holds the run");
}

// UNATTENDED suppresses the box but not the stop: the exit code stays 1, and the log keeps the
// caption and text that would have been shown.
TEST_F(OneRunTest, SetupRunningTextComesFromTheLanguageSectionAndIsPassedOverUnattended) {
    world().mutexes[kGuard] = Held("S-1-5-18");
    Profile("1033", "SETUP_RUNNING", "Setup laeuft schon.");
    Profile("GENERAL", "UNATTENDED", "yes");

    EXPECT_EQ(Run("/s"), 1);

    EXPECT_EQ(BoxTexts(), Lines{});
    EXPECT_TRUE(Logged("message box SETUP_RUNNING passed over (UNATTENDED is set): caption "
                       "\"Corvalin Tessarin Backup Installation\", text \"Setup laeuft schon.\""));
}

// --- settings in whole seconds -------------------------------------------------------

struct SecondsCase {
    // The raw setting as it stands in the ini file. An empty value counts as 0.
    const char* value;
    bool whole;            // accepted
    // False for a refused value and also for zero, since a wait of 0 seconds skips the look
    // altogether; "000" is accepted and still opens no mutex.
    bool looks;            // Windows Installer is looked at
};

// Quotes the value, so that the empty string and "3 0" can be told apart in a failure message.
void PrintTo(const SecondsCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class SecondsTest : public OneRunTest, public ::testing::WithParamInterface<SecondsCase> {};

// A refused value stops the run before the marker is deleted, which is what the box's "Setup has
// changed nothing." promises. An accepted one goes through to the installer, with Windows
// Installer's mutex opened once if the wait is above zero.
TEST_P(SecondsTest, OnlyAWholeNumberOfSecondsIsTaken) {
    const SecondsCase& c = GetParam();
    Detailed();
    Profile("GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", c.value);

    const int code = Run("/s");

    EXPECT_EQ(code, c.whole ? 0 : 1610);
    EXPECT_EQ(InstallerRan(), c.whole);
    EXPECT_EQ(world().deletes, c.whole ? Lines{kMarker} : Lines{});
    EXPECT_EQ(world().mutexOpens, c.looks ? Lines{kMsi} : Lines{});
    if (c.whole) {
        EXPECT_EQ(BoxTexts(), Lines{});
    } else {
        EXPECT_EQ(BoxTexts(), Lines{"The value \"" + std::string(c.value) +
                                    "\" of WAIT_FOR_WINDOWS_INSTALLER in [GENERAL] of "
                                    "nissetup.ini is not a whole number of seconds.\n"
                                    "Setup has changed nothing."});
        // The upper limit is the largest whole number of seconds whose milliseconds fit a signed
        // 32-bit number: 2147483000 fits below 2147483647, 2147484000 does not.
        EXPECT_TRUE(Logged("WAIT_FOR_WINDOWS_INSTALLER=\"" + std::string(c.value) +
                           "\": not a whole number of seconds from 0 to 2147483"));
        EXPECT_EQ(LastLine(), "exit code 1610: a [GENERAL] setting was refused");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, SecondsTest,
    ::testing::Values(SecondsCase{"", true, false}, SecondsCase{"0", true, false},
                      SecondsCase{"000", true, false}, SecondsCase{"30", true, true},
                      SecondsCase{"007", true, true}, SecondsCase{"2147483", true, true},
                      SecondsCase{"2147484", false, false},
                      SecondsCase{"4294967296", false, false}, SecondsCase{"90m", false, false},
                      SecondsCase{"-5", false, false}, SecondsCase{"+5", false, false},
                      SecondsCase{"1e3", false, false}, SecondsCase{"1.5", false, false},
                      SecondsCase{"3 0", false, false}, SecondsCase{"0x10", false, false},
                      SecondsCase{"99999999999999999999", false, false},
                      SecondsCase{"18446744073709551617", false, false}),
    [](const ::testing::TestParamInfo<SecondsCase>& info) {
        // Numbered by position, because values such as "-5", "1.5" or the empty string cannot
        // stand in a test name. Inserting a case in the middle renumbers those after it.
        std::string name = "Value" + std::to_string(info.index);
        return name;
    });

TEST_F(OneRunTest, NotAWholeNumberStopsInPlainModeWithOne) {
    Profile("GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", "90m");
    EXPECT_EQ(Run("/s"), 1);
    EXPECT_FALSE(InstallerRan());
    EXPECT_FALSE(StatusRead());
}

// In code page 932 the byte 0x81 opens a two-byte character, so the 600 bytes are 300 characters.
// Cutting the text at an odd place would leave half a character at its end.
TEST_F(OneRunTest, ValueCutToItsBufferIsRefusedAndTheBoxEndsOnAWholeCharacter) {
    world().ansiCodePage = 932;
    Profile("GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", std::string(600, '\x81'));
    EXPECT_EQ(Run("/s"), 1);
    // ASSERT rather than EXPECT, since the next line takes the first box and must not run when
    // there is none.
    ASSERT_EQ(world().boxes.size(), 1u);
    const std::string& text = world().boxes[0].text;
    EXPECT_EQ(text.compare(0, 11, "The value \""), 0);
    // The value alone is longer than this, so the message has to be cut; 511 bytes and a
    // terminating zero make 512.
    EXPECT_LE(text.size(), 511u);
    // Whole characters of two bytes after the 11-byte opening.
    EXPECT_EQ((text.size() - 11) % 2, 0u);
}

// --- waiting for Windows Installer ---------------------------------------------------

struct MsiCase {
    // Used as the test name as it stands, so letters and digits only.
    const char* name;
    std::function<void(World&)> arrange;
    int detailed;
    bool ran;
    // The expected sleeps in milliseconds, in order, as text. An empty list means the launcher
    // went on without waiting.
    Lines sleeps;
    Lines lines;   // the wait's lines in the log
};

void PrintTo(const MsiCase& c, std::ostream* os) { *os << c.name; }

class MsiWaitTest : public OneRunTest, public ::testing::WithParamInterface<MsiCase> {};

// Turns the numbers into strings so that they compare with, and print like, the other lists of
// lines.
Lines SleepsOf(const World& w) {
    Lines out;
    for (unsigned long ms : w.sleeps) out.push_back(std::to_string(ms));
    return out;
}

// The limit is 3 seconds in all cases, looked at in steps of one second. A mutex that becomes free
// lets the run go on to exit code 0; one that stays busy ends it with 1618 and the installer is
// not started.
TEST_P(MsiWaitTest, WaitsOnlyWhileAnotherInstallationHoldsWindowsInstaller) {
    const MsiCase& c = GetParam();
    Detailed();
    Profile("GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", "3");
    c.arrange(world());

    EXPECT_EQ(Run("/s"), c.detailed);

    EXPECT_EQ(InstallerRan(), c.ran);
    EXPECT_EQ(StatusRead(), c.ran);
    EXPECT_EQ(SleepsOf(world()), c.sleeps);
    Lines waitLines;
    // Keeps the lines about the wait. The closing "exit code ..." line also names Windows
    // Installer when the wait fails, so it is left out by its beginning.
    for (const std::string& l : LogLines())
        if (l.find("Windows Installer") != std::string::npos && l.find("exit code") != 0)
            waitLines.push_back(l);
    EXPECT_EQ(waitLines, c.lines);
    // Looked at only, its state read: never waited on, never taken, not even
    // for a moment (another installation would meet 1618 then).
    EXPECT_FALSE(world().mutexes.count(kMsi) && world().mutexes[kMsi].heldByUs);
    EXPECT_EQ(CountOf(Call::WaitProcess, "mutex:Global\\_MSIExecute"), 0);
    EXPECT_EQ(CountOf(Call::ReleaseMutex, "Global\\_MSIExecute"), 0);
    // Right before the installer: after the checks and the markers.
    if (c.ran)
        EXPECT_LT(IndexOfLast(Call::OpenMutex), IndexOf(Call::CreateProcess, kInstaller));
    // The first look comes after the display check, so a machine that fails the checks is not made
    // to wait first.
    EXPECT_GT(IndexOf(Call::OpenMutex), IndexOf(Call::EnumDisplay));
}

// No owner is set, unlike Held: for Windows Installer's mutex it matters whether it is held, not
// by whom.
ScriptedMutex Busy() {
    ScriptedMutex m;
    m.heldByOther = true;
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    States, MsiWaitTest,
    ::testing::Values(
        MsiCase{"Absent", [](World&) {}, 0, true, {},
                {"Windows Installer: no other installation in progress"}},
        // Present but free: its count says so, and it is not taken.
        MsiCase{"PresentAndFree", [](World& w) { w.mutexes[kMsi] = ScriptedMutex{}; }, 0, true,
                {}, {"Windows Installer: no other installation in progress"}},
        MsiCase{"BusyThenGone",
                [](World& w) {
                    w.mutexes[kMsi] = Busy();
                    // The hook runs once the sleep has been recorded, so size() == 2 means during
                    // the second sleep. The look after it finds no mutex, which gives two sleeps
                    // and "free after 2 seconds".
                    w.onSleep = [](World& world) {
                        if (world.sleeps.size() == 2) world.mutexes.erase(kMsi);
                    };
                },
                0, true, {"1000", "1000"},
                {"Windows Installer is busy with another installation: waiting up to 3 seconds",
                 "Windows Installer: no msiexec.exe process runs",
                 "Windows Installer free after 2 seconds"}},
        MsiCase{"BusyThenReleased",
                [](World& w) {
                    w.mutexes[kMsi] = Busy();
                    // The mutex stays in place and merely stops being held, so the launcher must
                    // read its state again after each sleep and not just test whether the name
                    // exists.
                    w.onSleep = [](World& world) { world.mutexes[kMsi].heldByOther = false; };
                },
                0, true, {"1000"},
                {"Windows Installer is busy with another installation: waiting up to 3 seconds",
                 "Windows Installer: no msiexec.exe process runs",
                 "Windows Installer free after 1 seconds"}},
        // The msiexec.exe processes are named, in any letter case, and nothing else.
        MsiCase{"BusyThroughout",
                [](World& w) {
                    w.mutexes[kMsi] = Busy();
                    // Process 701 is listed despite its capitals, while 702 is not, because the
                    // whole name has to match and not just its beginning.
                    w.otherProcesses = {{700, 600, "msiexec.exe", 1},
                                        {701, 700, "MSIEXEC.EXE", 2},
                                        {702, 600, "msiexec.exe.bak", 3},
                                        {703, 600, "notepad.exe", 4}};
                },
                1618, false, {"1000", "1000", "1000"},
                {"Windows Installer is busy with another installation: waiting up to 3 seconds",
                 "Windows Installer: msiexec.exe running, process id 700, 701",
                 "Windows Installer still busy after 3 seconds: installer not started"}},
        MsiCase{"DeniedThroughout",
                [](World& w) {
                    ScriptedMutex m;
                    // The error lasts through all three sleeps, yet the expected log names it
                    // once, not after each step.
                    m.openError = 5;
                    w.mutexes[kMsi] = m;
                },
                1618, false, {"1000", "1000", "1000"},
                {"Windows Installer's mutex Global\\_MSIExecute cannot be looked at: taken as busy "
                 "(Windows error 5: Access is denied.)",
                 "Windows Installer is busy with another installation: waiting up to 3 seconds",
                 "Windows Installer: no msiexec.exe process runs",
                 "Windows Installer still busy after 3 seconds: installer not started"}},
        // A step that oversleeps is counted as slept: the wait never runs long.
        MsiCase{"SlowSleeps",
                [](World& w) {
                    w.mutexes[kMsi] = Busy();
                    // Each step takes 1700 ms by the tick counter. After two of them 3400 ms have
                    // passed and the limit of 3000 is reached, so there is no third sleep, and the
                    // log gives whole seconds, 3.
                    w.onSleep = [](World& world) { world.tickCount += 700; };
                },
                1618, false, {"1000", "1000"},
                {"Windows Installer is busy with another installation: waiting up to 3 seconds",
                 "Windows Installer: no msiexec.exe process runs",
                 "Windows Installer still busy after 3 seconds: installer not started"}}),
    [](const ::testing::TestParamInfo<MsiCase>& info) { return std::string(info.param.name); });

// The log still tells why although the plain code is just 1. No box is shown, and the post-install
// commands are not even read.
TEST_F(OneRunTest, BusyWindowsInstallerEndsWithWhyAndPlainOne) {
    Profile("GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", "2");
    world().mutexes[kMsi] = Busy();
    EXPECT_EQ(Run("/s"), 1);
    EXPECT_EQ(LastLine(),
              "exit code 1: Windows Installer stayed busy with another installation");
    EXPECT_EQ(BoxTexts(), Lines{});
    EXPECT_EQ(CountOf(Call::ReadProfile, "PostInstall/Command1"), 0);
}

// Steps that oversleep by a day each still end the longest wait at its limit,
// counted right across the tick counter's wrap.
TEST_F(OneRunTest, LongestWaitEndsAtItsLimitWhateverTheStepsOversleep) {
    Profile("GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", "2147483");
    world().mutexes[kMsi] = Busy();
    // A day on top of the one second slept makes 86401 seconds a step. 24 steps give 2073624,
    // still below the limit of 2147483; the 25th gives 2160025 and ends the wait, hence the 25
    // sleeps and the logged figure.
    world().onSleep = [](World& w) { w.tickCount += 86400000ul; };
    EXPECT_EQ(Run("/s"), 1);
    EXPECT_FALSE(InstallerRan());
    EXPECT_EQ(world().sleeps.size(), 25u);
    EXPECT_TRUE(Logged("Windows Installer still busy after 2160025 seconds: installer not started"));
}

// Even a busy mutex does not hold up a run that sets no wait: the installer's own outcome decides,
// here 0.
TEST_F(OneRunTest, WithoutTheKeyWindowsInstallerIsNotLookedAtNorSlept) {
    world().mutexes[kMsi] = Busy();
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(world().mutexOpens, Lines{});
    EXPECT_EQ(world().sleeps, std::vector<unsigned long>{});
}

// --- the restart Windows still needs ---------------------------------------------------

struct RestartCase {
    const char* name;
    // Takes no World, because the registry helpers it calls are free functions.
    std::function<void()> arrange;
    const char* line;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class RestartTest : public OneRunTest, public ::testing::WithParamInterface<RestartCase> {};

const char kCbs[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";
const char kWu[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
const char kSm[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// Copies by iterators, so the zero bytes inside a multi-string value are kept.
std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// The 32-bit view carries all three signs and the 64-bit view only an empty Session Manager key,
// to which each case adds its own. Reading the wrong view would therefore log all three signs,
// even for the case None. The exit code stays 0 and the installer runs whatever is found.
TEST_P(RestartTest, PendingRestartIsReadFromTheSystemsOwnViewAndOnlyLogged) {
    world().separate64BitView = true;
    // The 32-bit view says yes everywhere: it must not be what is read.
    RegistryKeyAt(kCbs);
    RegistryKeyAt(kWu);
    // Type 7 is REG_MULTI_SZ, a list of strings closed by an empty one. The length 12 is given
    // because a string built from the bare literal would stop at the first zero; it counts 8
    // characters, the three written zeros and the literal's own.
    SetRegistryValue(kSm, "PendingFileRenameOperations", 7, Bytes(std::string("\\??\\C:\\a\0\0\0", 12)));
    RegistryKeyAt64(kSm);
    GetParam().arrange();

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_TRUE(Logged(GetParam().line)) << ::testing::PrintToString(LogLines());
    EXPECT_TRUE(InstallerRan());
}

INSTANTIATE_TEST_SUITE_P(
    Signs, RestartTest,
    ::testing::Values(
        RestartCase{"None", [] {}, "restart pending: no"},
        RestartCase{"Servicing", [] { RegistryKeyAt64(kCbs); },
                    "restart pending: yes (Component Based Servicing)"},
        RestartCase{"WindowsUpdate", [] { RegistryKeyAt64(kWu); },
                    "restart pending: yes (Windows Update)"},
        RestartCase{"FileRenames",
                    [] {
                        // Written straight into the 64-bit key's values, with the name in lower
                        // case, whereas SetRegistryValue above is given the usual spelling.
                        RegistryKeyAt64(kSm).values["pendingfilerenameoperations"] =
                            RegistryValue{7, Bytes(std::string("\\??\\C:\\old.dll\0\0\0", 18))};
                    },
                    "restart pending: yes (PendingFileRenameOperations)"},
        RestartCase{"EmptyFileRenameList",
                    [] {
                        // The value exists but holds just its closing zeros, so no rename is
                        // waiting. Its mere presence must not count as a pending restart.
                        RegistryKeyAt64(kSm).values["pendingfilerenameoperations"] =
                            RegistryValue{7, Bytes(std::string("\0\0", 2))};
                    },
                    "restart pending: no"},
        RestartCase{"AllThree",
                    [] {
                        RegistryKeyAt64(kCbs);
                        RegistryKeyAt64(kWu);
                        RegistryKeyAt64(kSm).values["pendingfilerenameoperations"] =
                            RegistryValue{7, Bytes(std::string("a\0\0", 3))};
                    },
                    "restart pending: yes (Component Based Servicing, Windows Update, "
                    "PendingFileRenameOperations)"},
        RestartCase{"ServicingClosedToUs",
                    [] { RegistryKeyAt64(kCbs).allowsRead = false; }, "restart pending: no"}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

// --- no common files directory -----------------------------------------------------------

TEST_F(OneRunTest, WithoutTheCommonFilesDirectoryNothingStartsAndDetailedSays1603) {
    Detailed();
    RemoveRegistryValue(kWindowsKey, "CommonFilesDir");
    // With no common files directory the path of the status file would shrink to this rooted one.
    // A success is planted there, so a launcher that built the path anyway would read "1" and
    // report a success that means nothing.
    SetIniValue("\\Novell\\ni\\data\\TessarinStatus.ini", "Tessarin", "InstallStatus", "1");

    EXPECT_EQ(Run("/s"), 1603);

    EXPECT_EQ(StartedCommandLines(), Lines{});
    // The stop comes before the markers are removed, so the machine is left as it was.
    EXPECT_EQ(world().deletes, Lines{});
    EXPECT_EQ(ProfileReadsOf("\\Novell\\ni\\data\\TessarinStatus.ini"), Lines{});
    EXPECT_TRUE(Logged("installer not started: the common files directory is unknown, so whether "
                       "the installer succeeded could not be read from its status file"));
    EXPECT_EQ(LastLine(),
              "exit code 1603: common files directory unknown");
}

// Both faults are present at once. The box about the Novell client shows that the checks run
// first, so the user hears of the missing client and not merely of the unknown directory.
TEST_F(OneRunTest, ChecksStillSpeakBeforeTheCommonFilesStop) {
    RemoveRegistryValue(kWindowsKey, "CommonFilesDir");
    RemoveRegistryKey("SOFTWARE\\Novell");
    EXPECT_EQ(Run("/s"), 1);
    ASSERT_EQ(BoxTexts().size(), 1u);
    // Compares the 26 characters of the opening, up to and including the space after "Windows";
    // the rest of the text is left open.
    EXPECT_EQ(BoxTexts()[0].compare(0, 26, "Novell Client for Windows "), 0);
}

}  // namespace
