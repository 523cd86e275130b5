// Runs where nobody can answer a box: a service's window station. Every stop
// still ends the run at its place with exit code 1, a warning lets it go on,
// and no box call is ever made there.
#include <optional>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// What makes the run show its one box (or none).
enum class Scene {
    Healthy,          // no box at all
    ClientTooOld,     // the warning, then the installer
    ClientMissing,    // the not-installed stop
    TemplateMissing,  // the template stop
    TooFewColours,    // the colour stop
    Recursion,        // the installer's name on the command line
    InstallerMissing, // the installer cannot start
};

struct StationCase {
    const char* name;
    Station station;
    Scene scene;
    int exitCode;
    Lines started;   // command lines the launcher started
    Lines boxes;     // box texts shown; none where nobody can answer
    bool displayAsked;
};

void PrintTo(const StationCase& c, std::ostream* os) { *os << c.name; }

class StationTest : public LauncherTest, public ::testing::WithParamInterface<StationCase> {};

TEST_P(StationTest, BoxesOnlyWhereSomebodyCanAnswerThem) {
    const StationCase& c = GetParam();
    world().station = c.station;
    Profile("PostInstall", "Command1", "after.exe");
    std::string args = "/s";
    switch (c.scene) {
    case Scene::Healthy: break;
    case Scene::ClientTooOld: ClientVersion(4, 79); break;
    case Scene::ClientMissing: RemoveRegistryKey("SOFTWARE\\Novell"); break;
    case Scene::TemplateMissing: args = "TEMPLATE=C:\\none.ini"; break;
    case Scene::TooFewColours: world().displayBits = 4ul; break;
    case Scene::Recursion: args = "/log=install.cmd.txt"; break;
    case Scene::InstallerMissing: world().failingStarts.insert("install.cmd /s"); break;
    }

    EXPECT_EQ(Run(args), c.exitCode);

    EXPECT_EQ(StartedCommandLines(), c.started);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(CountOf(Call::MessageBox), static_cast<int>(c.boxes.size()));
    EXPECT_EQ(CountOf(Call::EnumDisplay), c.displayAsked ? 1 : 0);
    EXPECT_EQ(CountOf(Call::QueryStation), 1);
    for (const Box& box : world().boxes) EXPECT_EQ(box.style, 0ul) << "MB_OK alone";
}

const char kNotInstalled[] =
    "Novell Client for Windows is not installed on the computer.\n\n"
    "Please install the Novell Client prior to installing the Corvalin Tessarin Backup "
    "components.\n";
const char kTooOld[] =
    "Novell Client version 4.80 or higher is recommended to install this product.\n\n";

INSTANTIATE_TEST_SUITE_P(
    Stations, StationTest,
    ::testing::Values(
        // A service's station: each box is passed over as if OK had been pressed.
        StationCase{"NotVisibleHealthy", Station::NotVisible, Scene::Healthy, 0,
                    {"install.cmd /s", "after.exe"}, {}, false},
        StationCase{"NotVisibleWarningGoesOn", Station::NotVisible, Scene::ClientTooOld, 0,
                    {"install.cmd /s", "after.exe"}, {}, false},
        StationCase{"NotVisibleClientMissingStops", Station::NotVisible, Scene::ClientMissing, 1,
                    {}, {}, false},
        StationCase{"NotVisibleTemplateStops", Station::NotVisible, Scene::TemplateMissing, 1,
                    {}, {}, false},
        // Nobody sees the installer's screens there: the depth is not asked.
        StationCase{"NotVisibleColoursNotAsked", Station::NotVisible, Scene::TooFewColours, 0,
                    {"install.cmd /s", "after.exe"}, {}, false},
        StationCase{"NotVisibleRecursionStops", Station::NotVisible, Scene::Recursion, 1,
                    {}, {}, false},
        StationCase{"NotVisibleInstallerMissingStops", Station::NotVisible,
                    Scene::InstallerMissing, 1, {"install.cmd /s"}, {}, false},
        // A visible station, and one that cannot be asked, show every box.
        StationCase{"VisibleWarning", Station::Visible, Scene::ClientTooOld, 0,
                    {"install.cmd /s", "after.exe"}, {kTooOld}, true},
        StationCase{"VisibleClientMissing", Station::Visible, Scene::ClientMissing, 1, {},
                    {kNotInstalled}, true},
        StationCase{"VisibleTooFewColours", Station::Visible, Scene::TooFewColours, 1, {},
                    {"The minimum color requirement is 8-bit (256) colors.\n"}, true},
        StationCase{"QueryFailsCountsAsInteractive", Station::QueryFails, Scene::ClientMissing, 1,
                    {}, {kNotInstalled}, true},
        StationCase{"QueryFailsTooFewColours", Station::QueryFails, Scene::TooFewColours, 1, {},
                    {"The minimum color requirement is 8-bit (256) colors.\n"}, true},
        StationCase{"QueryFailsRecursion", Station::QueryFails, Scene::Recursion, 1, {},
                    {"The launched program is the same as the running program.\n"
                     "Program name==>install.cmd"},
                    true}),
    [](const ::testing::TestParamInfo<StationCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, StationIsAskedOnceBeforeTheProfileIsReadAndBeforeTheFirstBox) {
    world().station = Station::NotVisible;
    RemoveRegistryKey("SOFTWARE\\Novell");
    EXPECT_EQ(Run(""), 1);
    const int station = IndexOf(Call::QueryStation);
    ASSERT_GE(station, 0);
    EXPECT_LT(station, IndexOf(Call::ReadProfile)) << "asked after the first profile read";
    // The not-installed message is still read: the log reports it.
    EXPECT_EQ(CountOf(Call::ReadProfile, "1033/NOVELL_NOT_EXIST"), 1);
}

// --- UNATTENDED and session 0 ------------------------------------------------------------

struct PolicyCase {
    const char* name;
    const char* unattended;           // [GENERAL] UNATTENDED; nullptr: no key
    Station station;
    std::optional<unsigned long> session;
    std::optional<unsigned long> windowsMajor;   // empty: RtlGetVersion fails
    Scene scene;                      // ClientTooOld, TooFewColours, or Healthy
    bool displayAnswers;
    int exitCode;
    bool boxShown;
    bool displayAsked;
    std::string boxesLine;            // the log's "message boxes: ..." line
};

void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.name; }

class BoxPolicyTest : public LauncherTest, public ::testing::WithParamInterface<PolicyCase> {};

const char kShownVisible[] = "message boxes: shown, the window station is visible";
const char kPassedUnattended[] = "message boxes: passed over, UNATTENDED is set";
const char kPassedSessionZero[] =
    "message boxes: passed over, setup.exe runs in session 0, which nobody sees since Windows Vista";

TEST_P(BoxPolicyTest, BoxesArePassedOverWhereTheProfileOrTheSessionSaysNobodyAnswers) {
    const PolicyCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", "C:\\Set\\setup.log");
    world().writableFolders = {"C:\\SET"};
    if (c.unattended) Profile("GENERAL", "UNATTENDED", c.unattended);
    world().station = c.station;
    world().sessionId = c.session;
    if (c.windowsMajor)
        world().windowsVersion = World::Version{*c.windowsMajor, 0, 6000};
    else
        world().windowsVersion.reset();
    if (c.scene == Scene::ClientTooOld) ClientVersion(4, 79);
    if (c.scene == Scene::TooFewColours) world().displayBits = 4ul;
    if (!c.displayAnswers) world().displayBits.reset();

    EXPECT_EQ(Run("/s"), c.exitCode);

    EXPECT_EQ(world().boxes.size(), c.boxShown ? 1u : 0u);
    EXPECT_EQ(CountOf(Call::EnumDisplay), c.displayAsked ? 1 : 0);
    const std::string log = FileBytesOf("C:\\Set\\setup.log");
    EXPECT_NE(log.find("] " + c.boxesLine + "\r\n"), std::string::npos) << log;
    if (c.unattended) {
        const std::string value = std::string("UNATTENDED=\"") + c.unattended + "\": ";
        const bool on = c.boxesLine == kPassedUnattended;
        EXPECT_NE(log.find("] " + value + (on ? "on" : "off") + "\r\n"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Policies, BoxPolicyTest,
    ::testing::Values(
        PolicyCase{"UnattendedYes", "yes", Station::Visible, 1ul, 10ul, Scene::ClientTooOld, true, 0,
                   false, true, kPassedUnattended},
        PolicyCase{"UnattendedOnMixedCase", "On", Station::Visible, 1ul, 10ul, Scene::ClientTooOld,
                   true, 0, false, true, kPassedUnattended},
        PolicyCase{"UnattendedTrue", "TRUE", Station::Visible, 1ul, 10ul, Scene::ClientTooOld, true,
                   0, false, true, kPassedUnattended},
        PolicyCase{"UnattendedOne", "1", Station::Visible, 1ul, 10ul, Scene::ClientTooOld, true, 0,
                   false, true, kPassedUnattended},
        PolicyCase{"UnattendedNo", "no", Station::Visible, 1ul, 10ul, Scene::ClientTooOld, true, 0,
                   true, true, kShownVisible},
        PolicyCase{"UnattendedZero", "0", Station::Visible, 1ul, 10ul, Scene::ClientTooOld, true, 0,
                   true, true, kShownVisible},
        PolicyCase{"UnattendedEmpty", "", Station::Visible, 1ul, 10ul, Scene::ClientTooOld, true, 0,
                   true, true, kShownVisible},
        PolicyCase{"UnattendedOther", "always", Station::Visible, 1ul, 10ul, Scene::ClientTooOld,
                   true, 0, true, true, kShownVisible},
        // The colour check still runs where the display answers; its stop shows no box.
        PolicyCase{"UnattendedTooFewColoursStops", "yes", Station::Visible, 1ul, 10ul,
                   Scene::TooFewColours, true, 1, false, true, kPassedUnattended},
        PolicyCase{"UnattendedDisplayNotAnsweringPasses", "yes", Station::Visible, 1ul, 10ul,
                   Scene::Healthy, false, 0, false, true, kPassedUnattended},
        // Nobody sees the installer's screens there either: the depth is not asked.
        PolicyCase{"UnattendedOnAServiceStation", "yes", Station::NotVisible, 1ul, 10ul,
                   Scene::TooFewColours, true, 0, false, false, kPassedUnattended},
        PolicyCase{"UnattendedInSessionZero", "yes", Station::Visible, 0ul, 10ul,
                   Scene::TooFewColours, true, 0, false, false, kPassedUnattended},
        // Session 0 holds no user's desktop since Windows Vista.
        PolicyCase{"SessionZeroOnVista", nullptr, Station::Visible, 0ul, 6ul, Scene::ClientTooOld,
                   true, 0, false, false, kPassedSessionZero},
        PolicyCase{"SessionZeroOnWindows10", nullptr, Station::Visible, 0ul, 10ul,
                   Scene::TooFewColours, true, 0, false, false, kPassedSessionZero},
        PolicyCase{"SessionZeroOnXpIsTheConsole", nullptr, Station::Visible, 0ul, 5ul,
                   Scene::ClientTooOld, true, 0, true, true, kShownVisible},
        PolicyCase{"SessionZeroVersionUnknown", nullptr, Station::Visible, 0ul, std::nullopt,
                   Scene::ClientTooOld, true, 0, true, true, kShownVisible},
        PolicyCase{"SessionUnknown", nullptr, Station::Visible, std::nullopt, 10ul,
                   Scene::ClientTooOld, true, 0, true, true, kShownVisible},
        PolicyCase{"SessionOne", nullptr, Station::Visible, 1ul, 10ul, Scene::ClientTooOld, true,
                   0, true, true, kShownVisible}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, PassedOverBoxIsLoggedWithItsCaptionTextAndWhy) {
    Profile("GENERAL", "LOG_FILE", "C:\\Set\\setup.log");
    Profile("GENERAL", "UNATTENDED", "YES");
    Profile("1033", "MESSAGE_TITLE", "Backup Setup");
    world().writableFolders = {"C:\\SET"};
    RemoveRegistryKey("SOFTWARE\\Novell");

    EXPECT_EQ(Run("/s"), 1);

    EXPECT_EQ(CountOf(Call::MessageBox), 0);
    const std::string log = FileBytesOf("C:\\Set\\setup.log");
    EXPECT_NE(log.find("] message box NOVELL_NOT_EXIST passed over (UNATTENDED is set): caption "
                       "\"Backup Setup\", text \"Novell Client for Windows is not installed on "
                       "the computer.\\n\\nPlease install the Novell Client prior to installing "
                       "the Corvalin Tessarin Backup components.\\n\"\r\n"),
              std::string::npos)
        << log;
}

// --- the DLL search ----------------------------------------------------------------

struct DllSearchCase {
    const char* name;
    bool hasDefaultDirectories;
    bool hasDllDirectory;
    Lines calls;
};

void PrintTo(const DllSearchCase& c, std::ostream* os) { *os << c.name; }

class DllSearchTest : public ::testing::TestWithParam<DllSearchCase> {
protected:
    void SetUp() override { ResetWorld(); }
};

TEST_P(DllSearchTest, SystemDirectoryOnlyWhereTheSystemAllowsIt) {
    const DllSearchCase& c = GetParam();
    TheWorld().hasSetDefaultDllDirectories = c.hasDefaultDirectories;
    TheWorld().hasSetDllDirectory = c.hasDllDirectory;
    RestrictDllSearch();
    EXPECT_EQ(TheWorld().dllSearchCalls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, DllSearchTest,
    ::testing::Values(
        DllSearchCase{"Windows8AndLater", true, true, {"SetDefaultDllDirectories(0x800)"}},
        DllSearchCase{"OlderWindows", false, true, {"SetDllDirectoryA(\"\")"}},
        DllSearchCase{"NeitherCall", false, false, {}}),
    [](const ::testing::TestParamInfo<DllSearchCase>& info) { return std::string(info.param.name); });

}  // namespace
