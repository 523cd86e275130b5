// Stale ".ver" markers of the zip packages, and the common-files directory.
#include <string>
#include <vector>

#include "launcher_fixture.h"
#include "state/version_markers.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

const std::string kMarkers = "C:\\Program Files\\Common Files\\Novell\\ni\\";

struct MarkerCase {
    // Becomes the suffix of the generated test's name, so it must be unique within its
    // instantiation and hold only letters, digits or underscores.
    const char* name;
    Lines entries;
    // Full paths in the order the deletes are expected; empty when no delete may happen at all.
    Lines deleted;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case is shown as raw bytes.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class MarkerTest : public LauncherTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, EachPackageDeletesItsMarker) {
    ZipEntries(GetParam().entries);
    EXPECT_EQ(Run(""), 0);
    // Compares the whole ordered list, so an extra, missing or reordered delete fails as well as a
    // wrong path.
    EXPECT_EQ(world().deletes, GetParam().deleted);
    EXPECT_EQ(world().searches, Lines{".\\install\\zip\\*.zip"});
}

// The marker's name is the package name cut at its first dot, plus ".ver": "agent.x86.zip" gives
// "agent.ver", and ".zip" leaves an empty base and gives ".ver". A name with no dot is skipped
// without failing the run. Repeats are not merged: "agent.zip" and "agent.x86.zip" delete the same
// path twice.
INSTANTIATE_TEST_SUITE_P(
    Packages, MarkerTest,
    ::testing::Values(
        MarkerCase{"Base", {"base.zip"}, {kMarkers + "base.ver"}},
        MarkerCase{"CutAtTheFirstDot", {"agent.x86.zip"}, {kMarkers + "agent.ver"}},
        MarkerCase{"NothingBeforeTheDot", {".zip"}, {kMarkers + ".ver"}},
        MarkerCase{"SubDirectoryNamedLikeAPackage", {"old.zip"}, {kMarkers + "old.ver"}},
        MarkerCase{"NameWithoutADot", {"NOZIP"}, {}},
        MarkerCase{"CapitalsKeptExtensionAddedInSmallLetters", {"BASE.ZIP"},
                   {kMarkers + "BASE.ver"}},
        MarkerCase{"InTheOrderOfTheSearch",
                   {"base.zip", "agent.x86.zip", "NODOT", "tools.zip"},
                   {kMarkers + "base.ver", kMarkers + "agent.ver", kMarkers + "tools.ver"}},
        MarkerCase{"SameBaseNameTwice", {"agent.zip", "agent.x86.zip"},
                   {kMarkers + "agent.ver", kMarkers + "agent.ver"}},
        MarkerCase{"NoPackages", {}, {}}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(LauncherTest, CommonFilesDirIsReadForReadingAndClosedAtOnce) {
    ZipEntries({"base.zip"});
    EXPECT_EQ(Run(""), 0);
    // The first opens but the event source's look and the earlier run's
    // record, read while the guard is held.
    ASSERT_GE(world().registryOpens.size(), 3u);
    EXPECT_EQ(world().registryOpens[0].subKey,
              "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Corvalin Tessarin "
              "Setup");
    EXPECT_EQ(world().registryOpens[1].subKey, "SOFTWARE\\Corvalin Tessarin Setup Run");
    const RegistryOpen& open = world().registryOpens[2];
    EXPECT_EQ(open.parent, "HKLM");
    EXPECT_EQ(open.subKey, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
    EXPECT_EQ(open.access, 0x20019ul);
    ASSERT_FALSE(world().registryQueries.empty());
    const RegistryQuery& query = world().registryQueries[0];
    EXPECT_EQ(query.key, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
    EXPECT_EQ(query.valueName, "CommonFilesDir");
    EXPECT_EQ(query.sizeIn, 512ul);
    int closed = IndexOf(Call::RegClose, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
    EXPECT_GT(closed, IndexOf(Call::RegQuery));
    EXPECT_LT(closed, IndexOf(Call::FindFirst));
}

TEST_F(LauncherTest, SearchIsClosedWhenItEnds) {
    // Two packages make the search step forward at least once, and give a last delete to compare
    // the close against.
    ZipEntries({"a.zip", "b.zip"});
    EXPECT_EQ(Run(""), 0);
    int closed = IndexOf(Call::FindClose, ".\\install\\zip\\*.zip");
    // A negative position would mean that no such close was recorded, which makes the order checks
    // below pointless.
    ASSERT_GE(closed, 0);
    EXPECT_GT(closed, IndexOfLast(Call::FindNext));
    EXPECT_GT(closed, IndexOfLast(Call::DeleteFile));
}

// --- markers are gone even when a later check stops the run ------------------------

// A run that a check stops has already removed the markers.
struct StopCase {
    const char* name;
    std::string args;
    // A plain function pointer takes only lambdas without captures. They cannot reach the
    // fixture's members, so they change the scripted state through free functions such as
    // TheWorld().
    void (*arrange)();
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class MarkersBeforeStopTest : public LauncherTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(MarkersBeforeStopTest, MarkersAreGoneWhenALaterCheckStops) {
    ZipEntries({"base.zip"});
    // Runs after the package is listed and before the launcher starts, so the stop condition is in
    // place for the whole run.
    GetParam().arrange();
    EXPECT_EQ(Run(GetParam().args), 1);
    EXPECT_EQ(world().deletes, Lines{kMarkers + "base.ver"});
}

INSTANTIATE_TEST_SUITE_P(
    Stops, MarkersBeforeStopTest,
    ::testing::Values(StopCase{"Template", "TEMPLATE=C:\\missing.ini", [] {}},
                      StopCase{"Colour", "", [] { TheWorld().displayBits = 4ul; }},
                      StopCase{"Client", "", [] { RemoveRegistryKey("SOFTWARE\\Novell"); }}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// --- the common-files directory ---------------------------------------------------

// Without the common-files directory the status file would be read from the
// drive's root, where anyone can plant a success: the installer does not start.
TEST_F(LauncherTest, EmptyCommonFilesDirStopsBeforeTheInstaller) {
    SetRegistryString(kWindowsKey, "CommonFilesDir", "");
    ZipEntries({"base.zip"});
    // A success status and a post-install command are both in place, so a run that went on past
    // the empty directory would show up in the last two expectations.
    SetIniValue("\\Novell\\ni\\data\\TessarinStatus.ini", "Tessarin", "InstallStatus", "1");
    Profile("PostInstall", "Command1", "tool.exe");
    EXPECT_EQ(Run(""), 1);
    // An empty directory still counts as read, unlike a missing value: the marker path is built
    // from it and the delete is made before the run stops.
    EXPECT_EQ(world().deletes, Lines{"\\Novell\\ni\\base.ver"});
    EXPECT_EQ(StartedCommandLines(), Lines{});
    EXPECT_EQ(ProfileReadsOf("\\Novell\\ni\\data\\TessarinStatus.ini"), Lines{});
}

struct UnreadableCase {
    const char* name;
    // Checked first: when false, the whole key is removed and the other two fields have no effect.
    // The bytes count only when both flags are true.
    bool keyPresent;
    bool valuePresent;
    std::vector<unsigned char> bytes;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableCommonFilesTest : public LauncherTest,
                                  public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableCommonFilesTest, NothingIsDeletedAndNothingStarts) {
    const UnreadableCase& c = GetParam();
    if (!c.keyPresent) {
        RemoveRegistryKey(kWindowsKey);
    } else if (!c.valuePresent) {
        RemoveRegistryValue(kWindowsKey, "CommonFilesDir");
    } else {
        SetRegistryValue(kWindowsKey, "CommonFilesDir", kRegSz, c.bytes);
    }
    // The package, status and command give the run something to search, delete, read and start, so
    // the empty lists expected below are not empty for lack of input.
    ZipEntries({"base.zip"});
    SetIniValue("\\Novell\\ni\\data\\TessarinStatus.ini", "Tessarin", "InstallStatus", "1");
    Profile("PostInstall", "Command1", "tool.exe");

    EXPECT_EQ(Run(""), 1);

    EXPECT_EQ(world().deletes, Lines{});
    // Not even the search may begin, so the failed read has to end the run before packages are
    // looked up.
    EXPECT_EQ(world().searches, Lines{});
    EXPECT_EQ(ProfileReadsOf("\\Novell\\ni\\data\\TessarinStatus.ini"), Lines{});
    EXPECT_EQ(StartedCommandLines(), Lines{});
}

// The query offers 512 bytes. Values of 600 and 513 bytes exceed that; 512 bytes of 'x' fit
// exactly but leave no room for a terminating zero, and are refused too.
INSTANTIATE_TEST_SUITE_P(
    Values, UnreadableCommonFilesTest,
    ::testing::Values(
        UnreadableCase{"KeyMissing", false, false, {}},
        UnreadableCase{"ValueMissing", true, false, {}},
        UnreadableCase{"ValueTooLong", true, true, std::vector<unsigned char>(600, 'x')},
        UnreadableCase{"TerminatorBeyond512", true, true, std::vector<unsigned char>(513, 'x')},
        UnreadableCase{"Fills512WithoutTerminator", true, true,
                       std::vector<unsigned char>(512, 'x')}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(LauncherTest, TooLongValueStillClosesTheKey) {
    SetRegistryValue(kWindowsKey, "CommonFilesDir", kRegSz, std::vector<unsigned char>(600, 'x'));
    EXPECT_EQ(Run(""), 1);
    // Closed next, after the event source's look only.
    ASSERT_GE(world().registryCloses.size(), 2u);
    EXPECT_EQ(world().registryCloses[1], "SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
}

// What the value holds is taken as text up to its first zero byte, whatever
// its type, and used as it stands.
struct TakenCase {
    const char* name;
    unsigned long type;
    // A std::string rather than a C string, because a case may hold a zero byte in the middle.
    std::string bytes;
    std::string commonFilesDir;
};

void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.name; }

class CommonFilesValueTest : public LauncherTest, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(CommonFilesValueTest, ValueIsTakenUpToItsFirstZeroByte) {
    const TakenCase& c = GetParam();
    SetRegistryValue(kWindowsKey, "CommonFilesDir", c.type,
                     std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
    ZipEntries({"base.zip"});

    // The run ends with 1 only after the directory has been used, so the delete and the status
    // read below are still recorded.
    EXPECT_EQ(Run(""), 1) << "no status file under it";

    EXPECT_EQ(std::string(CommonFilesDir), c.commonFilesDir);
    EXPECT_EQ(world().deletes, Lines{c.commonFilesDir + "\\Novell\\ni\\base.ver"});
    EXPECT_EQ(ProfileReadsOf(c.commonFilesDir + "\\Novell\\ni\\data\\TessarinStatus.ini"),
              Lines{"Tessarin/InstallStatus"});
}

// The explicit lengths keep zero bytes that a plain literal would lose. "D:\Shared" is 9
// characters, so 10 takes in its terminator; "C:\CF", a zero and "junk" make 10 bytes, of which
// the first 5 are kept. The case without a terminator passes 5 bytes and must still end cleanly
// after "CF".
INSTANTIATE_TEST_SUITE_P(
    Values, CommonFilesValueTest,
    ::testing::Values(
        TakenCase{"String", kRegSz, std::string("D:\\Shared", 10), "D:\\Shared"},
        TakenCase{"BinaryWithJunkAfterTheZero", kRegBinary, std::string("C:\\CF\0junk", 10),
                  "C:\\CF"},
        TakenCase{"BinaryWithoutTerminator", kRegBinary, "C:\\CF", "C:\\CF"},
        // Not expanded: the value is used as the registry holds it.
        TakenCase{"ExpandableString", kRegExpandSz, std::string("%CommonProgramFiles%", 21),
                  "%CommonProgramFiles%"}),
    [](const ::testing::TestParamInfo<TakenCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, ValueOf511CharactersIsTakenWhole) {
    // 511 characters and a terminating zero fill the 512-byte buffer exactly, the longest text
    // that can be taken.
    SetRegistryString(kWindowsKey, "CommonFilesDir", std::string(511, 'c'));
    // Called directly instead of through a full run, as only the directory it leaves in
    // CommonFilesDir matters here.
    RemoveVersionMarkers();
    EXPECT_EQ(std::string(CommonFilesDir), std::string(511, 'c'));
}

// --- paths that would not fit ------------------------------------------------------

struct FitCase {
    const char* name;
    size_t dirLength;
    bool deleted;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class MarkerFitTest : public LauncherTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(MarkerFitTest, MarkerPathMustFitIn512Bytes) {
    // dirLength counts the three characters of "C:\", so it must be at least 3 or the unsigned
    // subtraction wraps round.
    std::string dir = "C:\\" + std::string(GetParam().dirLength - 3, 'c');
    SetRegistryString(kWindowsKey, "CommonFilesDir", dir);
    ZipEntries({"a.zip"});
    Run("");
    std::string path = dir + "\\Novell\\ni\\a.ver";
    EXPECT_EQ(world().deletes, GetParam().deleted ? Lines{path} : Lines{});
}

// "\Novell\ni\a.ver" adds 16 characters. 495 + 16 = 511 leaves one byte for the terminator; 496 +
// 16 = 512 does not. At 505 the directory with "\Novell\ni\" alone is already 516.
INSTANTIATE_TEST_SUITE_P(Lengths, MarkerFitTest,
                         ::testing::Values(FitCase{"Fits511", 495, true},
                                           FitCase{"Needs512", 496, false},
                                           FitCase{"DirectoryItselfTooLong", 505, false}),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LauncherTest, MarkerThatWouldNotFitIsPassedOverOthersStillGo) {
    std::string dir = "C:\\" + std::string(487, 'c');
    SetRegistryString(kWindowsKey, "CommonFilesDir", dir);
    // The directory is 490 characters long. The one-letter packages give paths of 490 + 16 = 506,
    // which fit; the 24 letters give 490 + 11 + 24 + 4 = 529, which does not. The long name stands
    // in the middle to show that the loop carries on after it.
    ZipEntries({"a.zip", std::string(24, 'b') + ".zip", "c.zip"});
    Run("");
    // The outer parentheses are needed: braces do not shield the comma from the preprocessor,
    // which would otherwise see three macro arguments.
    EXPECT_EQ(world().deletes,
              (Lines{dir + "\\Novell\\ni\\a.ver", dir + "\\Novell\\ni\\c.ver"}));
}

}  // namespace
