// The prerequisite network client: presence and version.
#include <cstring>
#include <string>
#include <vector>

#include "checks/novell_client.h"
#include "launcher_fixture.h"
#include "profile/profile.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// Checks how the launcher judges the prerequisite network client from the registry. Most tests
// change the version values, the keys or their access rights, run the whole launcher, and look at
// the message boxes and at whether the installer was started. An old or unreadable version only
// warns and lets the run go on, while a key that is missing or cannot be opened ends it with exit
// code 1. ClientProbeTest calls CheckNovellClient directly to see its result codes and that it
// closes its keys.
const char* const kWarning =
    "Novell Client version 4.80 or higher is recommended to install this product.\n\n";
// The last paragraph is the ABORT text used when a test sets none. The final test of this file
// replaces it through the profile and keeps the first sentence.
const char* const kNotInstalled =
    "Novell Client for Windows is not installed on the computer.\n\n"
    "Please install the Novell Client prior to installing the Corvalin Tessarin Backup "
    "components.\n";

// --- versions --------------------------------------------------------------------

struct VersionCase {
    const char* name;
    unsigned long major;
    unsigned long minor;
    bool warns;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class ClientVersionTest : public LauncherTest,
                          public ::testing::WithParamInterface<VersionCase> {};

// The exit code is 0 and the installer starts in every case, so the box is the only difference
// between a version that is too old and one that is recent enough.
TEST_P(ClientVersionTest, OlderThan480Warns) {
    ClientVersion(GetParam().major, GetParam().minor);
    EXPECT_EQ(Run("/s"), 0);
    EXPECT_EQ(BoxTexts(), GetParam().warns ? Lines{kWarning} : Lines{});
    // A warning lets the run go on to the installer.
    EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd /s"});
}

// The major number decides first: 5.0 passes although its minor is below 80, and 3.99 warns
// although its minor is above. The values with all bits set must be compared as unsigned; as
// signed numbers they would be -1 and warn.
INSTANTIATE_TEST_SUITE_P(
    Versions, ClientVersionTest,
    ::testing::Values(VersionCase{"v4_79", 4, 79, true}, VersionCase{"v4_80", 4, 80, false},
                      VersionCase{"v4_91", 4, 91, false}, VersionCase{"v5_0", 5, 0, false},
                      VersionCase{"v3_99", 3, 99, true}, VersionCase{"v0_100", 0, 100, true},
                      VersionCase{"v4_0", 4, 0, true},
                      VersionCase{"MajorAllBitsSet", 0xFFFFFFFFul, 0, false},
                      VersionCase{"MinorAllBitsSet", 4, 0xFFFFFFFFul, false}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(LauncherTest, WarningComesBeforeTheInstallerStarts) {
    ClientVersion(4, 79);
    EXPECT_EQ(Run(""), 0);
    // IndexOf gives a call's place in the recorded order, so the smaller number came first.
    EXPECT_LT(IndexOf(Call::MessageBox), IndexOf(Call::CreateProcess));
}

// --- version values that cannot be read as numbers ------------------------------

struct ValueCase {
    const char* name;
    // When this is false the value stays absent, and the type and bytes that follow it in the case
    // are ignored.
    bool majorPresent;
    unsigned long majorType;
    std::vector<unsigned char> major;
    bool minorPresent;
    unsigned long minorType;
    std::vector<unsigned char> minor;
    bool warns;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ClientValueTest : public LauncherTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ClientValueTest, UnreadableValuesWarn) {
    const ValueCase& c = GetParam();
    // The healthy machine has both values, so they are removed first. Otherwise a case with a
    // missing value would still find the original one.
    RemoveRegistryValue(kClientKey, "MajorVersion");
    RemoveRegistryValue(kClientKey, "MinorVersion");
    if (c.majorPresent) SetRegistryValue(kClientKey, "MajorVersion", c.majorType, c.major);
    if (c.minorPresent) SetRegistryValue(kClientKey, "MinorVersion", c.minorType, c.minor);

    EXPECT_EQ(Run(""), 0);

    EXPECT_EQ(BoxTexts(), c.warns ? Lines{kWarning} : Lines{});
    // The space at the end belongs to the command line: it separates the installer from its
    // arguments and stays even when there are none.
    EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd "});
    // Both values are asked for, each with room for four bytes.
    std::string key = kClientKey;
    // Both values are read even if the first is already unusable, so the count is 1 for each in
    // every case of the table.
    EXPECT_EQ(CountOf(Call::RegQuery, key + ":MajorVersion"), 1);
    EXPECT_EQ(CountOf(Call::RegQuery, key + ":MinorVersion"), 1);
    for (const RegistryQuery& q : world().registryQueries) {
        // Queries on other keys are skipped, since the limit of four bytes concerns only the two
        // version numbers.
        if (q.key == key) {
            EXPECT_EQ(q.sizeIn, 4ul) << q.valueName;
        }
    }
}

// A DWORD is stored with its low byte first, so the 4 comes before the zeros.
const std::vector<unsigned char> kFour{4, 0, 0, 0};
const std::vector<unsigned char> kFive{5, 0, 0, 0};
const std::vector<unsigned char> kEighty{80, 0, 0, 0};
// Five bytes with the closing zero, one more than the room offered, so the query cannot deliver
// it.
const std::vector<unsigned char> kText480{'4', '.', '8', '0', 0};

// The size decides, not the type: four bytes of binary or string data are taken as a number, five
// bytes are not. Shorter data is filled up with zeros, so {0, 1} is 256 and passes; read with the
// high byte first it would be 1 and warn. A missing minor warns even beside a major of 5, so it is
// not treated as 0, which would pass.
INSTANTIATE_TEST_SUITE_P(
    Values, ClientValueTest,
    ::testing::Values(
        ValueCase{"MajorMissing", false, 0, {}, true, kRegDword, kEighty, true},
        ValueCase{"MinorMissing", true, kRegDword, kFive, false, 0, {}, true},
        ValueCase{"BothMissing", false, 0, {}, false, 0, {}, true},
        ValueCase{"MajorIsTheString480", true, kRegSz, kText480, true, kRegDword, kEighty, true},
        ValueCase{"MinorIsTheString480", true, kRegDword, kFive, true, kRegSz, kText480, true},
        ValueCase{"FiveBytesOfBinary", true, kRegBinary, {5, 0, 0, 0, 0}, true, kRegDword,
                  kEighty, true},
        ValueCase{"FourBytesOfAnyTypeAreANumber", true, kRegBinary, kFive, true, kRegSz,
                  kEighty, false},
        ValueCase{"TwoByteMajorFive", true, kRegBinary, {5, 0}, true, kRegDword, {0, 0, 0, 0},
                  false},
        ValueCase{"TwoByteMajorFourWithMinor79", true, kRegBinary, {4, 0}, true, kRegDword,
                  {79, 0, 0, 0}, true},
        ValueCase{"TwoByteMinorEighty", true, kRegDword, kFour, true, kRegBinary, {80, 0},
                  false},
        ValueCase{"OneByteMinorSeventyNine", true, kRegDword, kFour, true, kRegBinary, {79},
                  true},
        ValueCase{"TwoByteMajorStoredLowByteFirst", true, kRegBinary, {0, 1}, true, kRegDword,
                  {0, 0, 0, 0}, false}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// --- missing keys --------------------------------------------------------------------

struct MissingCase {
    const char* name;
    std::string keyPath;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class ClientMissingTest : public LauncherTest,
                          public ::testing::WithParamInterface<MissingCase> {};

// The run must stop before the installer and also before the commands that follow it, whose first
// profile entry may not even be read.
TEST_P(ClientMissingTest, MissingKeyStopsWithTheNotInstalledBox) {
    RemoveRegistryKey(GetParam().keyPath);
    EXPECT_EQ(Run("/s"), 1);
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].caption, "Corvalin Tessarin Backup Installation");
    EXPECT_EQ(world().boxes[0].text, kNotInstalled);
    EXPECT_EQ(StartedCommandLines(), Lines{});
    EXPECT_EQ(CountOf(Call::ReadProfile, "PostInstall/Command1"), 0);
}

TEST_P(ClientMissingTest, UnreadableKeyCountsAsMissing) {
    // The key stays in place and only refuses access, both for reading and in full, so opening it
    // fails in a different way than for a key that does not exist. The user is to see the same
    // box.
    RegistryKey& key = RegistryKeyAt(GetParam().keyPath);
    key.allowsRead = false;
    key.allowsFullAccess = false;
    EXPECT_EQ(Run("/s"), 1);
    EXPECT_EQ(BoxTexts(), Lines{kNotInstalled});
    EXPECT_EQ(StartedCommandLines(), Lines{});
}

// Breaks the path at each of its four levels in turn, because the check can fail at any of them
// and has to give the same answer.
INSTANTIATE_TEST_SUITE_P(
    Levels, ClientMissingTest,
    ::testing::Values(MissingCase{"VersionKey",
                                  "SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion"},
                      MissingCase{"ClientKey", "SOFTWARE\\Novell\\NetWareWorkstation"},
                      MissingCase{"VendorKey", "SOFTWARE\\Novell"},
                      MissingCase{"SoftwareKey", "SOFTWARE"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(LauncherTest, AbortTextIsReadOnceAtStartUp) {
    RemoveRegistryKey("SOFTWARE\\Novell");
    EXPECT_EQ(Run(""), 1);
    EXPECT_EQ(CountOf(Call::ReadProfile, "1033/ABORT"), 1);
    // The text has to be at hand before the first registry key is opened, since that is the
    // earliest point at which the check can fail and need it.
    EXPECT_LT(IndexOf(Call::ReadProfile, "1033/ABORT"), IndexOf(Call::RegOpen));
}

// --- access rights -------------------------------------------------------------------

TEST_F(LauncherTest, KeysThatOnlyAllowReadingPass) {
    // Every level is restricted, as it is for an account without administrator rights. A request
    // for full access anywhere on the way would fail and wrongly report the client as missing.
    RegistryKeyAt("SOFTWARE").allowsFullAccess = false;
    RegistryKeyAt("SOFTWARE\\Novell").allowsFullAccess = false;
    RegistryKeyAt("SOFTWARE\\Novell\\NetWareWorkstation").allowsFullAccess = false;
    RegistryKeyAt(kClientKey).allowsFullAccess = false;
    RegistryKeyAt(kWindowsKey).allowsFullAccess = false;
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(BoxTexts(), Lines{});
    EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd "});
}

TEST_F(LauncherTest, EveryRegistryKeyIsOpenedForReadingOnly) {
    EXPECT_EQ(Run(""), 0);
    // Without any recorded open the loop below would pass without having checked anything.
    ASSERT_FALSE(world().registryOpens.empty());
    // Comparing the whole mask, and not just testing for the read bits, also catches a right that
    // was asked for in addition.
    for (const RegistryOpen& open : world().registryOpens) {
        // KEY_READ, in the 64-bit view or not.
        EXPECT_EQ(open.access & ~0x100ul, 0x20019ul) << open.parent << "\\" << open.subKey;
    }
}

// --- names from the profile ----------------------------------------------------------

TEST_F(LauncherTest, ProfileRedirectsTheVendorKey) {
    // With the usual key gone, the run can only pass by following the profile to the other one.
    RemoveRegistryKey("SOFTWARE\\Novell");
    SetRegistryDword("SOFTWARE\\Netzwerk\\NetWareWorkstation\\CurrentVersion", "MajorVersion", 4);
    SetRegistryDword("SOFTWARE\\Netzwerk\\NetWareWorkstation\\CurrentVersion", "MinorVersion", 80);
    Profile("GENERAL", "NOVELL_KEY", "Netzwerk");
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(BoxTexts(), Lines{});
    EXPECT_GE(IndexOf(Call::RegOpen, "SOFTWARE\\Netzwerk"), 0);
    // -1 means that no such call was recorded: the redirected name replaces the usual one and is
    // not tried in addition to it.
    EXPECT_EQ(IndexOf(Call::RegOpen, "SOFTWARE\\Novell"), -1);
}

TEST_F(LauncherTest, RedirectedVendorKeyThatIsMissingStops) {
    // The usual key is still there with a good version, but the launcher must not fall back to it
    // once the profile names another.
    Profile("GENERAL", "NOVELL_KEY", "Netzwerk");
    EXPECT_EQ(Run(""), 1);
    EXPECT_EQ(BoxTexts(), Lines{kNotInstalled});
}

TEST_F(LauncherTest, ProfileRedirectsEveryName) {
    RemoveRegistryKey("SOFTWARE\\Novell");
    SetRegistryDword("SOFTWARE\\Wow6432Node\\Vendor\\Client\\Ver", "Hi", 5);
    SetRegistryDword("SOFTWARE\\Wow6432Node\\Vendor\\Client\\Ver", "Lo", 0);
    // The first name may hold more than one level; the remaining names are appended below it.
    Profile("GENERAL", "SOFTWARE_KEY", "SOFTWARE\\Wow6432Node");
    Profile("GENERAL", "NOVELL_KEY", "Vendor");
    Profile("GENERAL", "NETWAREWORKSTATION_KEY", "Client");
    Profile("GENERAL", "NETWARE_CURRENT_VERSION_KEY", "Ver");
    Profile("GENERAL", "NETWARE_MAJOR_VERSION_KEY", "Hi");
    Profile("GENERAL", "NETWARE_MINOR_VERSION_KEY", "Lo");
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(BoxTexts(), Lines{});
    EXPECT_EQ(CountOf(Call::RegQuery, "SOFTWARE\\Wow6432Node\\Vendor\\Client\\Ver:Hi"), 1);
    EXPECT_EQ(CountOf(Call::RegQuery, "SOFTWARE\\Wow6432Node\\Vendor\\Client\\Ver:Lo"), 1);
}

// --- CheckNovellClient on its own ----------------------------------------------------

struct ProbeCase {
    const char* name;
    std::string removedKey;
    std::string removedValue;
    unsigned long major;
    unsigned long minor;
    // 0 means recent enough, -2 a version that is too old or a value that is missing, and -1 a key
    // on the path that could not be opened.
    int result;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class ClientProbeTest : public LauncherTest, public ::testing::WithParamInterface<ProbeCase> {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        // Without a run nothing fills in the profile's path, and the check takes the names of its
        // keys from that profile, so it is set by hand after the base set-up.
        std::strcpy(ProfilePath, "C:\\Set\\nissetup.ini");
    }
};

TEST_P(ClientProbeTest, ResultCodeAndEveryKeyClosed) {
    const ProbeCase& c = GetParam();
    // The version is written before anything is removed. The other way round, it would put back
    // the value or key that the case wants gone.
    ClientVersion(c.major, c.minor);
    if (!c.removedValue.empty()) RemoveRegistryValue(kClientKey, c.removedValue);
    if (!c.removedKey.empty()) RemoveRegistryKey(c.removedKey);
    EXPECT_EQ(CheckNovellClient(), c.result);
    // Holds for the failing cases too, where the check leaves early with some of the upper keys
    // already open.
    EXPECT_EQ(OpenKeyPaths(), Lines{});
    // The check only returns its code; showing a box is left to its caller.
    EXPECT_EQ(world().boxes.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ClientProbeTest,
    ::testing::Values(
        ProbeCase{"Ok", "", "", 4, 80, 0}, ProbeCase{"Low", "", "", 4, 79, -2},
        ProbeCase{"ValueMissing", "", "MinorVersion", 4, 80, -2},
        ProbeCase{"NoVersionKey", "SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion", "",
                  4, 80, -1},
        ProbeCase{"NoClientKey", "SOFTWARE\\Novell\\NetWareWorkstation", "", 4, 80, -1},
        ProbeCase{"NoVendorKey", "SOFTWARE\\Novell", "", 4, 80, -1},
        ProbeCase{"NoSoftwareKey", "SOFTWARE", "", 4, 80, -1}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, TheNotInstalledBoxEndsWithTheAbortText) {
    // The ABORT text follows the fixed first sentence after an empty line, and a line break is
    // added behind it.
    Profile("1033", "ABORT", "Abort here.");
    RemoveRegistryKey("SOFTWARE\\Novell");
    EXPECT_EQ(Run(""), 1);
    EXPECT_EQ(BoxTexts(),
              Lines{"Novell Client for Windows is not installed on the computer.\n\nAbort here.\n"});
}

}  // namespace
