// The run's one event in the Application log: its ID, its type and its one
// string, for every way a run ends; the source's registration; a refused
// report.
#include <functional>
#include <string>
#include <vector>

#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// The path is in upper case because the scripted machine's file table is looked up by upper-case
// names. The profile spells the same file C:\Logs\setup.log, and the event text repeats the
// profile's spelling, not this one.
const char kLog[] = "C:\\LOGS\\SETUP.LOG";

class RunEventTest : public LauncherTest {
protected:
    // The base class sets up first, and the assignment then replaces the whole set of writable
    // folders. A folder left out of the list here is not writable, whatever the base class had put
    // there.
    void SetUp() override {
        LauncherTest::SetUp();
        world().writableFolders = {"C:\\SET", "C:\\LOGS"};
    }
    Lines LogLines() { return LogLinesOf(kLog); }
    // at() throws when there is no event i, so a missing event fails the test instead of reading
    // past the end. Each UTF-16 unit is cut to one char, which is right for ASCII text only; the
    // texts compared here are ASCII.
    std::string EventText(size_t i = 0) {
        const std::u16string& text = world().reportedEvents.at(i).text;
        return std::string(text.begin(), text.end());
    }
};

// One way for a run to end, with the event it must leave. The text is the whole event string: the
// log's last line, a CR LF, then the log's path or the reason why there is no log.
struct EventCase {
    const char* name;
    // Runs after the test's own profile and status settings and before the launcher, so a case can
    // overwrite any of them.
    std::function<void(RunEventTest&, World&)> arrange;
    unsigned long eventId;
    unsigned short type;   // 4 information, 2 warning, 1 error
    const char* text;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class EventOfEachEndTest : public RunEventTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventOfEachEndTest, OneEventWithTheOutcomesIdTypeAndLastLine) {
    const EventCase& c = GetParam();
    // Without DETAILED the launcher ends with 0 or 1, and the texts below could not show 3010,
    // 1618 or 15613.
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    InstallerWritesStatus("install.cmd /s", "1");
    // This must follow the lines above: LogTurnedOff, for one, replaces the LOG_FILE that was just
    // set.
    c.arrange(*this, world());

    Run("/s");

    // ASSERT and not EXPECT, because the next line takes element 0.
    ASSERT_EQ(world().reportedEvents.size(), 1u);
    const World::ReportedEvent& event = world().reportedEvents[0];
    EXPECT_EQ(event.source, "Corvalin Tessarin Setup");
    EXPECT_EQ(event.eventId, c.eventId);
    EXPECT_EQ(event.type, c.type);
    EXPECT_EQ(EventText(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EventOfEachEndTest,
    ::testing::Values(
        EventCase{"Success", [](RunEventTest&, World&) {}, 1, 4,
                  "exit code 0: success\r\nC:\\Logs\\setup.log"},
        EventCase{"RestartRequired",
                  [](RunEventTest&, World& w) { w.exitCodes["install.cmd /s"] = 3010; },
                  2, 4, "exit code 3010: success, restart required\r\nC:\\Logs\\setup.log"},
        // What an engine retries is a warning, so that a query for errors finds failures.
        EventCase{"SecondLauncher",
                  [](RunEventTest&, World& w) {
                      // The run guard is a named mutex, and here another process has it already.
                      // This end and the busy Windows Installer share exit code 1618, so only the
                      // event IDs, 11 and 25, and the texts tell them apart.
                      ScriptedMutex held;
                      held.heldByOther = true;
                      w.mutexes["Global\\Corvalin.Tessarin.Setup"] = held;
                  },
                  11, 2,
                  "exit code 1618: another setup.exe holds the run\r\nC:\\Logs\\setup.log"},
        EventCase{"WindowsInstallerBusy",
                  [](RunEventTest&, World& w) {
                      // The case needs both halves: the profile asks the launcher to wait, and the
                      // mutex that Windows Installer holds while it installs belongs to somebody
                      // else.
                      SetIniValue(kProfileFile, "GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", "1");
                      ScriptedMutex busy;
                      busy.heldByOther = true;
                      w.mutexes["Global\\_MSIExecute"] = busy;
                  },
                  25, 2,
                  "exit code 1618: Windows Installer stayed busy with another installation\r\n"
                  "C:\\Logs\\setup.log"},
        EventCase{"ClientMissing",
                  [](RunEventTest&, World&) { RemoveRegistryKey("SOFTWARE\\Novell"); },
                  23, 1, "exit code 15613: network client not installed\r\nC:\\Logs\\setup.log"},
        EventCase{"LogTurnedOff",
                  [](RunEventTest&, World&) {
                      SetIniValue(kProfileFile, "GENERAL", "LOG_FILE", "none");
                  },
                  1, 4, "exit code 0: success\r\nno log: LOG_FILE=NONE"},
        EventCase{"DefaultLog",
                  [](RunEventTest&, World& w) {
                      // An empty LOG_FILE, unlike "none", sends the log to the default place below
                      // the Windows folder, so the case has to give the machine such a folder.
                      SetIniValue(kProfileFile, "GENERAL", "LOG_FILE", "");
                      w.windowsFolder = u"C:\\Windows";
                      AddFolder("C:\\Windows");
                  },
                  1, 4, "exit code 0: success\r\nC:\\Windows\\Logs\\Software\\nissetup.log"},
        EventCase{"LogRefusedAndNoDefault",
                  [](RunEventTest&, World& w) {
                      SetIniValue(kProfileFile, "GENERAL", "LOG_FILE", "\\\\.\\pipe\\setup");
                      w.windowsFolder = u"C:\\Windows";
                      AddFolder("C:\\Windows");
                      // The default log's first folder cannot be made either, so both places fall
                      // away. The event then carries both reasons, the profile's file first and
                      // the default second.
                      w.failingFolders.insert("C:\\WINDOWS\\LOGS");
                  },
                  1, 4,
                  "exit code 0: success\r\nno log: LOG_FILE \"\\\\.\\pipe\\setup\" not used: it is a "
                  "device path; the default log C:\\Windows\\Logs\\Software\\nissetup.log not used: "
                  "it could not be opened (Windows error 5: Access is denied.)"},
        // Before any profile is read, so without its log.
        EventCase{"OwnFolderUnusable",
                  [](RunEventTest&, World& w) { w.wideModulePath = u"setup.exe"; }, 10, 1,
                  "exit code 1: setup.exe cannot use its own folder\r\nno log: the profile was "
                  "not read"}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// --- the source's registration ------------------------------------------------------------

const char kSourceKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Corvalin Tessarin Setup";

// Keeps the terminating NUL that belongs to a registry string's data, which is why the expected
// strings add '\0'.
std::string Bytes(const RegistryValue& value) {
    return std::string(value.bytes.begin(), value.bytes.end());
}

TEST_F(RunEventTest, ElevatedRunRegistersTheSourceAsEventcreateDoesAndSaysSo) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    RemoveRegistryKey(kSourceKey);

    EXPECT_EQ(Run("/s"), 0);

    RegistryKey& key = RegistryKeyAt(kSourceKey);
    // The count comes before the lookups, because operator[] would add an entry for a missing
    // name. The names are in lower case, as the scripted registry stores them.
    ASSERT_EQ(key.values.size(), 3u);
    EXPECT_EQ(key.values["eventmessagefile"].type, 2ul) << "REG_EXPAND_SZ";
    EXPECT_EQ(Bytes(key.values["eventmessagefile"]),
              std::string("%SystemRoot%\\System32\\EventCreate.exe") + '\0');
    // A little-endian DWORD of 7, that is error 1 + warning 2 + information 4: the three types
    // that the runs above report.
    EXPECT_EQ(key.values["typessupported"].bytes, (std::vector<unsigned char>{7, 0, 0, 0}));
    EXPECT_EQ(key.values["customsource"].bytes, (std::vector<unsigned char>{1, 0, 0, 0}));
    const Lines lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "event source Corvalin Tessarin Setup registered: HKLM\\SYSTEM\\"
                        "CurrentControlSet\\Services\\EventLog\\Application\\Corvalin Tessarin "
                        "Setup"),
              lines.end());
    EXPECT_EQ(world().reportedEvents.size(), 1u);
}

TEST_F(RunEventTest, SourceThatIsThereIsLeftAsItIs) {
    RemoveRegistryKey(kSourceKey);
    SetRegistryString(kSourceKey, "EventMessageFile", "C:\\Other\\messages.dll");

    EXPECT_EQ(Run("/s"), 0);

    RegistryKey& key = RegistryKeyAt(kSourceKey);
    // One value still: neither TypesSupported nor CustomSource was added to a key that somebody
    // else made.
    EXPECT_EQ(key.values.size(), 1u);
    EXPECT_EQ(Bytes(key.values["eventmessagefile"]), std::string("C:\\Other\\messages.dll") + '\0');
    EXPECT_EQ(world().reportedEvents.size(), 1u);
}

TEST_F(RunEventTest, RunThatIsNotElevatedReportsUnregistered) {
    RemoveRegistryKey(kSourceKey);
    world().elevated = 0ul;

    EXPECT_EQ(Run("/s"), 0);

    // Not even an attempt to create the key is allowed. The event goes out all the same, under the
    // same source name.
    EXPECT_EQ(CountOf(Call::RegCreate, kSourceKey), 0);
    ASSERT_EQ(world().reportedEvents.size(), 1u);
    EXPECT_EQ(world().reportedEvents[0].source, "Corvalin Tessarin Setup");
}

// A network logon may not write the Application log: the log says so, and
// the last line stays last.
TEST_F(RunEventTest, RefusedReportIsLoggedBeforeTheLastLine) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    world().eventReportError = 5ul;

    EXPECT_EQ(Run("/s"), 0);

    const Lines lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    // The failed report is logged after the outcome is known but ahead of the exit code line, so a
    // reader who takes the last line still gets the outcome.
    EXPECT_EQ(lines[lines.size() - 2],
              "event 1 not reported to the Application log (Windows error 5: Access is denied.)");
    EXPECT_EQ(lines.back(), "exit code 0: success");
}

}  // namespace
