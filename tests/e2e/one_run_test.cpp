// One run at a time on a real system: two launchers a second apart, another
// installation holding Windows Installer, a setting that is not a number of
// seconds, and the restart Windows still needs.
#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

using e2e::Finished;
using e2e::LanguageSection;

namespace {

const char kTitle[] = "One Run Setup";
const char kSetupRunningBox[] =
    "Another installation of this product is in progress.\n"
    "Please run setup again when it has finished.";
// Logged by the launcher that finds the guard taken; the one that gets it logs "taken" instead.
const char kHeldLine[] =
    "run guard Global\\Corvalin.Tessarin.Setup is held by another setup.exe: nothing is removed, "
    "started or read";
// It is the key's presence that counts, not a value in it. It is opened with KEY_WOW64_64KEY
// because a 32-bit process would otherwise be sent to the other registry view.
const char kCbsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";

// Holds a named mutex from a thread of this process for holdMs, as another
// installation holds Windows Installer's, and gives it back before it ends.
class HeldMutex {
public:
    // Returns once the thread has made its CreateMutexA call, or after 10 seconds at most, so a
    // launch that follows meets the mutex already there. The hold time runs from then, not from
    // the launch.
    HeldMutex(const char* name, DWORD holdMs) {
        made_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, name, holdMs] {
            // A mutex belongs to the thread that took it and only that thread can release it, so
            // taking, holding and releasing all happen in here.
            HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
            SetEvent(made_);
            Sleep(holdMs);
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        });
        WaitForSingleObject(made_, 10000);
    }
    // Waits out whatever is left of the hold time. The event is closed only after the join because
    // the thread uses it.
    ~HeldMutex() {
        thread_.join();
        CloseHandle(made_);
    }
    // Puts an empty thread in place of the joined one: the destructor joins again, and joining a
    // thread that is no longer joinable throws.
    void Join() { thread_.join(); thread_ = std::thread([] {}); }

private:
    HANDLE made_ = nullptr;
    std::thread thread_;
};

class OneRunTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        if (!SetUpWithStandIns({"installer.exe", "cmd1.exe"})) return;
        AddZip("base.zip");
        AddMarker("base.ver", "v1");
        ArrangeClient(4, 91);
        InstallerRecordsStatus("installer", "1");
    }

    // Wants the whole line, where IndexInLog takes a prefix. Both read the log afresh on each
    // call, so they show its state at that moment.
    bool Logged(const std::string& text) const {
        const std::vector<std::string> texts = RunLogTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Index of the first line with this prefix, or -1 when there is none; comparing two indexes
    // tells which line was written first.
    int IndexInLog(const std::string& prefix) const {
        const std::vector<std::string> texts = RunLogTexts();
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
        return -1;
    }
    // True while the marker from SetUp is still in place, that is, while the run has not removed
    // it.
    bool MarkerThere() const { return e2e::Exists(MarkerDir() + "\\base.ver"); }
};

// ----- two launchers a second apart ------------------------------------------------

class TwoLaunchersTest : public OneRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoLaunchersTest, SecondStopsAndOnlyOneInstallerRuns) {
    const bool detailed = GetParam();
    WriteRunProfile(detailed ? std::vector<std::string>{"EXIT_CODES=DETAILED"}
                                : std::vector<std::string>{}, kTitle);
    // Long enough for the second launcher to start while the first still waits for its installer.
    Behave("installer", "SleepMs", "5000");

    WatchedRun first;
    // RunWatched comes back only when the run is over, so the first launch needs a thread of its
    // own. That thread writes first, which must not be read before the join.
    std::thread firstRun([&] {
        first = RunWatched("\"" + LauncherPath() + "\"", Elsewhere());
    });
    // The first one holds the run once its installer has started.
    for (int i = 0; i < 200 && StartsOf("installer").empty(); ++i) Sleep(50);
    // Uses up one of the installer's 5 seconds and leaves about four in which the second launcher
    // has to meet the guard.
    Sleep(1000);
    WatchedRun second = Launch("");
    // Joined before the first ASSERT: a failing one returns from the test, and destroying a thread
    // that is still joinable ends the whole process.
    firstRun.join();

    ASSERT_TRUE(Finished(first));
    ASSERT_TRUE(Finished(second));
    EXPECT_EQ(0u, first.exitCode);
    EXPECT_EQ(detailed ? 1618u : 1u, second.exitCode);
    EXPECT_EQ(first.boxes, std::vector<SeenBox>{});
    EXPECT_EQ(second.boxes, (std::vector<SeenBox>{{kTitle, kSetupRunningBox}}));
    // Two launchers but one start of each program: the second started neither the installer nor
    // cmd1.
    EXPECT_EQ(1u, StartsOf("installer").size());
    EXPECT_EQ(1u, StartsOf("cmd1").size());
    EXPECT_TRUE(Logged(kHeldLine));
    EXPECT_TRUE(Logged("run guard Global\\Corvalin.Tessarin.Setup taken"));
    EXPECT_TRUE(Logged(std::string("exit code ") + (detailed ? "1618" : "1") +
                       ": another setup.exe holds the run"));
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoLaunchersTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Detailed" : "Plain");
                         });

TEST_F(OneRunTest, RunAfterAnEndedRunFindsTheGuardFree) {
    WriteRunProfile({}, kTitle);
    ASSERT_TRUE(Finished(Launch("")));
    WatchedRun again = Launch("");
    ASSERT_TRUE(Finished(again));
    EXPECT_EQ(0u, again.exitCode);
    // The start records of both runs add up, so 2 means that each run started its installer once.
    EXPECT_EQ(2u, StartsOf("installer").size());
    // Given back, not abandoned: no run says it found it so.
    for (const std::string& text : RunLogTexts())
        EXPECT_EQ(std::string::npos, text.find("abandoned")) << text;
}

// A user may make any name in Global\: one whose owner is nobody the launcher
// trusts holds nothing off.
TEST_F(OneRunTest, GuardSquattedByAnotherOwnerIsIgnored) {
    WriteRunProfile({"EXIT_CODES=DETAILED"}, kTitle);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The entry after D: gives Everyone access, and the owner after O: is a made-up account, the
    // same one the expected log line names.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "O:S-1-5-21-7-7-7-1105D:(A;;0x1F0001;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    // TRUE makes this thread hold the mutex during the launch: if the launcher respected it, the
    // run would end with 1618 as in the test above.
    HANDLE squat = CreateMutexA(&security, TRUE, "Global\\Corvalin.Tessarin.Setup");
    LocalFree(descriptor);
    ASSERT_NE(nullptr, squat) << GetLastError();

    WatchedRun run = Launch("");
    // Released before the assertions, so that a failing one does not leave the name held for later
    // tests.
    ReleaseMutex(squat);
    CloseHandle(squat);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(1u, StartsOf("installer").size());
    EXPECT_TRUE(Logged("run guard Global\\Corvalin.Tessarin.Setup is squatted by "
                       "S-1-5-21-7-7-7-1105, neither SYSTEM, Administrators nor this account: "
                       "ignored, the run goes on unguarded"))
        << ::testing::PrintToString(RunLogTexts());
}

// ----- another installation holds Windows Installer -------------------------------------

TEST_F(OneRunTest, InstallerStartsOnceWindowsInstallerIsFree) {
    WriteRunProfile({"EXIT_CODES=DETAILED", "WAIT_FOR_WINDOWS_INSTALLER=30"}, kTitle);
    // Held for 3 seconds against a limit of 30, so the wait has to end because the mutex becomes
    // free.
    HeldMutex other("Global\\_MSIExecute", 3000);

    WatchedRun run = Launch("");
    other.Join();

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(1u, StartsOf("installer").size());
    const int waits = IndexInLog(
        "Windows Installer is busy with another installation: waiting up to 30 seconds");
    const int free = IndexInLog("Windows Installer free after ");
    const int started = IndexInLog("installer started, process id");
    ASSERT_GE(waits, 0);
    // With waits at 0 or more, this also proves that free is not -1, which the index into the log
    // below relies on.
    ASSERT_GT(free, waits);
    EXPECT_GT(started, free);
    const std::string freeLine = RunLogTexts()[free];
    // sizeof counts the literal's terminator, so minus 1 gives its length and the pointer lands on
    // the first digit; atoi stops at the space after the number.
    const int seconds = std::atoi(freeLine.c_str() + sizeof "Windows Installer free after " - 1);
    // The hold began before the launch, so the launcher may count fewer than the 3 seconds; the
    // upper bound leaves room for a slow machine.
    EXPECT_GE(seconds, 1) << freeLine;
    EXPECT_LE(seconds, 10) << freeLine;
}

TEST_F(OneRunTest, WindowsInstallerBusyLongerThanTheWaitStartsNothing) {
    WriteRunProfile({"EXIT_CODES=DETAILED", "WAIT_FOR_WINDOWS_INSTALLER=2"}, kTitle);
    HeldMutex other("Global\\_MSIExecute", 8000);

    const DWORD start = GetTickCount();
    WatchedRun run = Launch("");
    // Taken before Join, which would add the rest of the 8 seconds. The unsigned difference stays
    // right even when the tick count wraps.
    const DWORD took = GetTickCount() - start;
    other.Join();

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(1618u, run.exitCode);
    EXPECT_EQ(0u, StartsOf("installer").size());
    EXPECT_EQ(0u, StartsOf("cmd1").size());
    EXPECT_EQ(run.boxes, std::vector<SeenBox>{});
    // 7 seconds lie between the limit of 2 and the hold of 8, so a launcher that waited for the
    // mutex itself would fail here.
    EXPECT_LT(took, 7000u) << "the wait ends at its limit, not with the other installation";
    EXPECT_TRUE(Logged("Windows Installer still busy after 2 seconds: installer not started"));
    EXPECT_EQ("exit code 1618: Windows Installer stayed busy with another installation",
              RunLogTexts().back());
}

TEST_F(OneRunTest, WithoutTheSettingABusyWindowsInstallerIsNotWaitedFor) {
    WriteRunProfile({}, kTitle);
    HeldMutex other("Global\\_MSIExecute", 3000);
    WatchedRun run = Launch("");
    other.Join();
    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    // No line may begin with these words, which rules out the waiting, the free and the still busy
    // line at once.
    EXPECT_EQ(-1, IndexInLog("Windows Installer"));
}

// ----- a setting that is not a number of seconds --------------------------------------------

TEST_F(OneRunTest, SettingThatIsNotAWholeNumberStopsBeforeAnythingIsRemoved) {
    // 90m begins with a valid number, so it shows that the value is refused as a whole and not
    // read as 90.
    WriteRunProfile({"EXIT_CODES=DETAILED", "WAIT_FOR_WINDOWS_INSTALLER=90m"}, kTitle);
    WatchedRun run = Launch("");
    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(1610u, run.exitCode);
    EXPECT_EQ(run.boxes,
              (std::vector<SeenBox>{
                  {kTitle, "The value \"90m\" of WAIT_FOR_WINDOWS_INSTALLER in [GENERAL] of "
                           "nissetup.ini is not a whole number of seconds.\nSetup has changed "
                           "nothing."}}));
    EXPECT_TRUE(MarkerThere());
    EXPECT_EQ(0u, StartsOf("installer").size());
    EXPECT_EQ("exit code 1610: a [GENERAL] setting was refused", RunLogTexts().back());
}

// ----- the restart Windows still needs ---------------------------------------------------------

TEST_F(OneRunTest, PendingRestartIsLoggedAndChangesNothing) {
    WriteRunProfile({}, kTitle);
    const char servicing[] =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing";
    HKEY key;
    // Noted first because RegCreateKeyExA also makes missing parent keys, and afterwards nothing
    // would tell whether this one was there before.
    const bool servicingWasThere =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, servicing, 0, KEY_READ | KEY_WOW64_64KEY, &key) ==
        ERROR_SUCCESS;
    if (servicingWasThere) RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCbsKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                                             nullptr));
    RegCloseKey(key);
    WatchedRun run = Launch("");
    // Put back as it was.
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kCbsKey, KEY_WOW64_64KEY, 0);
    // RegDeleteKeyExA does not delete a key that still has subkeys, so RebootPending goes first
    // and its parent after it. Both go before the assertions, since a failing ASSERT would skip
    // the cleanup.
    if (!servicingWasThere) RegDeleteKeyExA(HKEY_LOCAL_MACHINE, servicing, KEY_WOW64_64KEY, 0);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(Logged("restart pending: yes (Component Based Servicing)"));
    // A pending restart is only reported: the run still starts its command and ends with 0.
    EXPECT_EQ(1u, StartsOf("cmd1").size());
    EXPECT_NE(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCbsKey, 0, KEY_READ | KEY_WOW64_64KEY, &key));
}

}  // namespace
