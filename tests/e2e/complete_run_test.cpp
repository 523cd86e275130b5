// Whole runs on a real system: version markers, the template, the display,
// the Novell Client, the installer's status file and the post-install chain,
// in the order the launcher takes them.
//
// Every case that lets the launcher delete markers lists the scratch tree and
// the marker directory before and after the run and checks that nothing but
// the expected markers went.
#include <cstdlib>

#include "harness.h"
#include "test_text.h"

using e2e::Finished;
using e2e::LanguageSection;
using e2e::Record;
using e2e::Upper;

namespace {

// Expected as the box title when no profile is written; the cases that write the typical profile
// expect kTitle.
const char kBuiltInTitle[] = "Corvalin Tessarin Backup Installation";
const char kTitle[] = "Backup Setup";
// The two closing line feeds are part of the expected text, as boxes are compared character by
// character.
const char kVersionWarning[] =
    "Novell Client version 4.80 or higher is recommended to install this product.\n\n";
const char kNotInstalledBuiltIn[] =
    "Novell Client for Windows is not installed on the computer.\n\n"
    "Please install the Novell Client prior to installing the Corvalin Tessarin Backup "
    "components.\n";
const char kCustomAbort[] = "Ask your administrator for the network client.";
// The ABORT text of the profile takes the place of the second sentence only; the first stays as
// built in. The sentence repeats kCustomAbort by hand, so the two must change together.
const char kNotInstalledCustom[] =
    "Novell Client for Windows is not installed on the computer.\n\n"
    "Ask your administrator for the network client.\n";

using testtext::ReplaceAll;

// Lays out the scenes the cases share and builds the records they expect. A case arranges profile,
// markers, client and status first, then launches once, then compares boxes, exit code and
// records.
class CompleteRunTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        if (!SetUpWithStandIns({"installer.exe", "cmd1.exe", "cmd2.exe", "cmd4.exe"})) return;
    }

    // installer.exe, a titled language section with its own abort text,
    // three post-install commands with a gap before the last one.
    void WriteTypicalProfile(const std::vector<std::string>& extraGeneral = {},
                             const std::string& program = "installer.exe") {
        std::vector<std::string> lines = {"[GENERAL]", "PROGRAM_TO_LAUNCH=" + program};
        // These lines must come before the next section header, or they would no longer belong to
        // GENERAL.
        lines.insert(lines.end(), extraGeneral.begin(), extraGeneral.end());
        lines.insert(lines.end(), {"[" + LanguageSection() + "]", std::string("MESSAGE_TITLE=") + kTitle,
                                   std::string("ABORT=") + kCustomAbort,
                                   "[PostInstall]", "Command1=cmd1.exe /first \"arg two\"",
                                   "Command2=cmd2.exe", "Command4=cmd4.exe"});
        WriteProfile(lines);
    }

    // Packages base, agent.x86 and a folder old.zip (holding inner.zip, which
    // is not searched); markers for them and for things that must stay.
    void ArrangeMarkerScene() {
        AddZip("base.zip");
        AddZip("agent.x86.zip");
        AddZipDirectory("old.zip");
        // Written after AddZipDirectory, since old.zip has to be a folder before a file can go
        // into it.
        e2e::WriteBytes(InSet("install\\zip\\old.zip\\inner.zip"), "inner package");
        e2e::WriteBytes(InSet("install\\zip\\readme.txt"), "not a package");
        for (const char* marker : {"base.ver", "agent.ver", "agent.x86.ver", "old.ver", "inner.ver",
                                   "readme.ver", "keep.ver"})
            AddMarker(marker, std::string("version of ") + marker + "\r\n");
        // A file that is no .ver marker and one in a subfolder are there to show that the removal
        // does not reach beyond markers.
        AddMarker("notes.txt", "notes stay");
        AddMarker("data\\other.ini", "[Other]\r\nKeep=1\r\n");
    }
    // The marker's name is the package's name up to its first dot plus .ver: base.zip gives
    // base.ver, agent.x86.zip gives agent.ver and the folder old.zip gives old.ver. So
    // agent.x86.ver, inner.ver, readme.ver and keep.ver must survive.
    const std::set<std::string> kSceneGone = {"base.ver", "agent.ver", "old.ver"};

    // Every expected record carries the set directory, so a program that recorded another
    // directory would not compare equal.
    Record Start(const std::string& name, const std::string& line) const {
        return {"start", name, line, SetDir()};
    }
    Record End(const std::string& name, const std::string& line) const {
        return {"end", name, line, SetDir()};
    }
    // Start and end alternate because cmd2 may start only once cmd1 has ended. Records are
    // compared in order, so an overlap between the two would fail the test.
    std::vector<Record> TypicalChain() const {
        return {Start("cmd1", "cmd1.exe /first \"arg two\""), End("cmd1", "cmd1.exe /first \"arg two\""),
                Start("cmd2", "cmd2.exe"), End("cmd2", "cmd2.exe")};
    }
};

// ----- the typical run -------------------------------------------------------------

TEST_F(CompleteRunTest, TypicalRunFromStartToEnd) {
    // The one case in which everything passes: a writable template, client 4.91, status "1" and a
    // chain of two commands. The other cases each disturb some part of this scene.
    WriteTypicalProfile();
    ArrangeMarkerScene();
    ArrangeClient(4, 91);
    const std::string templatePath = Root() + "\\silent.ini";
    e2e::WriteBytes(templatePath, "[Silent]\r\nMode=1\r\n");
    // Each stand-in takes its time: what is not waited for shows in the order.
    Behave("installer", "SleepMs", "1000");
    InstallerRecordsStatus("installer", "1");
    Behave("cmd1", "SleepMs", "1500");
    // Taken after everything is arranged and right before the launch; a file added later would
    // count as a change made by the run.
    SnapshotTrees();

    WatchedRun run = Launch("template=" + templatePath);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    // The installer's end stands before the first command's start, so a launcher that did not wait
    // a second for the installer would give another order.
    std::vector<Record> expected = {Start("installer", "installer.exe template=" + templatePath),
                                    End("installer", "installer.exe template=" + templatePath)};
    for (const Record& r : TypicalChain()) expected.push_back(r);
    EXPECT_EQ(expected, Records()) << "Command3 is missing, so cmd4 never runs";
    // The second argument is true in the cases where the installer runs and records its status,
    // and left out where the run stops before it.
    ExpectOnlyMarkersGone(kSceneGone, true);
}

// ----- version markers ---------------------------------------------------------------

struct MarkerCase {
    // Also becomes part of the test's name, for which GoogleTest takes letters, digits and
    // underscores and wants no duplicates.
    const char* label;
    std::vector<std::string> packages;  // under install\zip; a trailing \ makes a folder
    std::vector<std::string> markers;   // in Novell\ni before the run
    // Every marker of the case that is not named here must still be there after the run.
    std::set<std::string> gone;
};

// GoogleTest finds PrintTo through the parameter's own namespace, so it has to stay beside the
// type; without it a failure would print the struct as raw bytes.
void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.label; }

// The fixture already is a GoogleTest test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second test base.
class MarkerRemovalTest : public CompleteRunTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerRemovalTest, OnlyMarkersOfZipPackagesGoEvenWhenTheRunStops) {
    const MarkerCase& c = GetParam();
    for (const std::string& package : c.packages) {
        // "old.zip\" becomes the folder old.zip. Packages are made in the order given, so a folder
        // has to be listed before the files inside it.
        if (!package.empty() && package.back() == '\\')
            AddZipDirectory(package.substr(0, package.size() - 1));
        else
            AddZip(package);
    }
    for (const std::string& marker : c.markers) AddMarker(marker, "marker " + marker);
    // Present in every case and in no list of expected removals, so the subfolder is checked each
    // time.
    AddMarker("data\\keep.ini", "[Keep]\r\n");
    SnapshotTrees();

    // No client: the run stops at the client check, after the markers went.
    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    // No profile is written here, hence the built-in title and the built-in abort text.
    EXPECT_EQ((std::vector<SeenBox>{{kBuiltInTitle, kNotInstalledBuiltIn}}), run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    ExpectOnlyMarkersGone(c.gone);
}

// The rule under test takes the name before the first dot: ".zip" leaves nothing and so removes
// ".ver", while agent.zip and agent.x86.zip both lead to agent.ver, and the second finding it gone
// does no harm. BIG.ZIP matches big.ver because case does not count; base.zip.bak does not end in
// .zip, so it is no package.
INSTANTIATE_TEST_SUITE_P(
    CompleteRun, MarkerRemovalTest,
    ::testing::Values(
        MarkerCase{"OnePackage", {"base.zip"}, {"base.ver", "other.ver", "base.txt"}, {"base.ver"}},
        MarkerCase{"CutAtFirstDot", {"agent.x86.zip"}, {"agent.ver", "agent.x86.ver"}, {"agent.ver"}},
        MarkerCase{"NothingBeforeTheDot", {".zip"}, {".ver", "zip.ver"}, {".ver"}},
        MarkerCase{"TwoPackagesOneMarker", {"agent.zip", "agent.x86.zip"}, {"agent.ver"}, {"agent.ver"}},
        MarkerCase{"FolderNamedLikeAPackage",
                   {"old.zip\\", "old.zip\\inner.zip"}, {"old.ver", "inner.ver"}, {"old.ver"}},
        MarkerCase{"NoMarkerForThePackage", {"new.zip"}, {"keep.ver"}, {}},
        MarkerCase{"OnlyZipFilesCount",
                   {"base.zip", "notes.txt", "base.zip.bak"}, {"base.ver", "notes.ver"}, {"base.ver"}},
        MarkerCase{"NoZipFolder", {}, {"base.ver"}, {}},
        MarkerCase{"UpperCasePackage", {"BIG.ZIP"}, {"big.ver"}, {"big.ver"}}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.label); });

// ----- the Novell Client missing ----------------------------------------------------------

struct ClientMissingCase {
    const char* label;
    bool profile;                      // the typical profile, or none at all
    std::vector<std::string> general;  // extra GENERAL lines
    std::vector<std::string> keys;     // keys that exist below HKLM
    bool versionUnderNovell;           // a 4.91 record under SOFTWARE\Novell
    SeenBox box;
};

void PrintTo(const ClientMissingCase& c, std::ostream* out) { *out << c.label; }

class ClientMissingTest : public CompleteRunTest,
                          public ::testing::WithParamInterface<ClientMissingCase> {};

// The markers are expected to be gone although the run stops, which fixes the order: markers
// first, then the client check, then the installer.
TEST_P(ClientMissingTest, StopsWithAbortTextBeforeTheInstallerAfterTheMarkers) {
    const ClientMissingCase& c = GetParam();
    if (c.profile) WriteTypicalProfile(c.general);
    AddInstallCmd();
    ArrangeMarkerScene();
    for (const std::string& key : c.keys) ArrangeKey(key);
    // Puts a good 4.91 record under the default vendor key while the profile names another one.
    // The run must still stop, which shows that the probe does not fall back to the default key.
    if (c.versionUnderNovell) ArrangeClient(4, 91);
    SnapshotTrees();

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{c.box}, run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(std::vector<Record>{}, Records()) << "the installer must not start";
    ExpectOnlyMarkersGone(kSceneGone);
}

// The keys go one level deeper from case to case but stop short of CurrentVersion, and each counts
// as not installed. Once CurrentVersion exists, even without values, the outcome is the version
// warning instead, as BothMissing in the next group shows.
INSTANTIATE_TEST_SUITE_P(
    CompleteRun, ClientMissingTest,
    ::testing::Values(
        ClientMissingCase{"NoKeysNoProfile", false, {}, {}, false, {kBuiltInTitle, kNotInstalledBuiltIn}},
        ClientMissingCase{"NoKeys", true, {}, {}, false, {kTitle, kNotInstalledCustom}},
        ClientMissingCase{"VendorKeyOnly", true, {}, {"SOFTWARE\\Novell"}, false,
                          {kTitle, kNotInstalledCustom}},
        ClientMissingCase{"NoVersionKey", true, {}, {"SOFTWARE\\Novell\\NetWareWorkstation"}, false,
                          {kTitle, kNotInstalledCustom}},
        ClientMissingCase{"ProfileNamesAnotherVendor", true, {"NOVELL_KEY=Corvalin"}, {}, true,
                          {kTitle, kNotInstalledCustom}}),
    [](const ::testing::TestParamInfo<ClientMissingCase>& info) {
        return std::string(info.param.label);
    });

// ----- the client's version ---------------------------------------------------------------

struct VersionValue {
    const char* name;
    DWORD type;
    // The raw bytes as they are stored; their number need not suit the type, which is what several
    // cases are about.
    std::string data;
};

std::string Dword(DWORD value) { return e2e::DwordBytes(value); }

struct VersionCase {
    const char* label;
    std::vector<VersionValue> values;  // in ...\NetWareWorkstation\CurrentVersion
    // Whether the version box is expected; the installer must run in either case.
    bool warning;
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.label; }

class ClientVersionTest : public CompleteRunTest,
                          public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ClientVersionTest, OldOrUnreadableVersionWarnsAndTheInstallerStillRuns) {
    const VersionCase& c = GetParam();
    WriteTypicalProfile();
    // The key is made on its own because a case may have no values at all. Without it BothMissing
    // would be a missing client, and the run would stop instead of warning.
    ArrangeKey("SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion");
    for (const VersionValue& v : c.values)
        ArrangeValue("SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion", v.name, v.type, v.data);
    InstallerRecordsStatus("installer", "1");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    const std::vector<SeenBox> expected =
        c.warning ? std::vector<SeenBox>{{kTitle, kVersionWarning}} : std::vector<SeenBox>{};
    EXPECT_EQ(expected, run.boxes);
    // Asserted with and without the warning, since an old client is only reported and does not end
    // the run.
    EXPECT_EQ(std::vector<Record>{Start("installer", "installer.exe /s")}, StartsOf("installer"));
    EXPECT_EQ(0u, run.exitCode);
}

// Major and Minor write a whole DWORD; the two Bytes forms below choose type and length freely,
// for values that are too short, too long or of another type.
VersionValue Major(DWORD number) { return {"MajorVersion", REG_DWORD, Dword(number)}; }
VersionValue Minor(DWORD number) { return {"MinorVersion", REG_DWORD, Dword(number)}; }
VersionValue MajorBytes(DWORD type, const std::string& bytes) { return {"MajorVersion", type, bytes}; }
VersionValue MinorBytes(DWORD type, const std::string& bytes) { return {"MinorVersion", type, bytes}; }

// The limit is 4.80, with the major number compared first: 5.0 passes although 0 is below 80, and
// 3.99 warns although 99 is above it. A value that is missing or longer than four bytes warns too.
// The one-byte minors sit on both sides of the limit: 0x50 is 80 and passes, 0x4F is 79 and warns.
INSTANTIATE_TEST_SUITE_P(
    CompleteRun, ClientVersionTest,
    ::testing::Values(
        VersionCase{"v4_79", {Major(4), Minor(79)}, true},
        VersionCase{"v4_80", {Major(4), Minor(80)}, false},
        VersionCase{"v4_91", {Major(4), Minor(91)}, false},
        VersionCase{"v5_0", {Major(5), Minor(0)}, false},
        VersionCase{"v3_99", {Major(3), Minor(99)}, true},
        VersionCase{"MajorAllBitsSet", {Major(0xFFFFFFFFu), Minor(0)}, false},  // unsigned
        VersionCase{"MajorMissing", {Minor(91)}, true},
        VersionCase{"MinorMissing", {Major(4)}, true},
        VersionCase{"BothMissing", {}, true},
        // "4.80" with its terminator needs 5 bytes: not read.
        VersionCase{"MajorAsText", {MajorBytes(REG_SZ, std::string("4.80", 5)), Minor(80)}, true},
        VersionCase{"MajorTooBig", {MajorBytes(REG_BINARY, std::string("\x05\0\0\0\0", 5)), Minor(80)}, true},
        VersionCase{"FourBytesOfAnyType",
                    {MajorBytes(REG_BINARY, std::string("\x05\0\0\0", 4)),
                     MinorBytes(REG_BINARY, std::string("\0\0\0\0", 4))}, false},
        // Fewer than 4 bytes fill the low bytes: 05 00 reads as 5, 50 as 80.
        VersionCase{"TwoByteMajor", {MajorBytes(REG_BINARY, std::string("\x05\0", 2)), Minor(0)}, false},
        VersionCase{"OneByteMinor", {Major(4), MinorBytes(REG_BINARY, "\x50")}, false},
        VersionCase{"OneByteMinorTooLow", {Major(4), MinorBytes(REG_BINARY, "\x4F")}, true}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.label); });

TEST_F(CompleteRunTest, ProfileRedirectsTheClientProbe) {
    // The profile names another vendor key and other value names; the
    // default record says 4.91 but is not the one asked for.
    WriteTypicalProfile({"NOVELL_KEY=Corvalin", "NETWARE_MAJOR_VERSION_KEY=Major",
                         "NETWARE_MINOR_VERSION_KEY=Minor"});
    ArrangeClient(4, 91);
    const std::string key = "SOFTWARE\\Corvalin\\NetWareWorkstation\\CurrentVersion";
    ArrangeValue(key, "Major", REG_DWORD, Dword(4));
    // 4.79 lies just under the limit, so the warning tells this record from the default one, whose
    // 4.91 would bring no box.
    ArrangeValue(key, "Minor", REG_DWORD, Dword(79));
    InstallerRecordsStatus("installer", "1");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{{kTitle, kVersionWarning}}), run.boxes);
    EXPECT_EQ(1u, StartsOf("installer").size());
    EXPECT_EQ(0u, run.exitCode);
}

// ----- the silent-installation template ------------------------------------------------------

enum class TemplateOutcome { Passes, NotExist, ReadOnly };

// The table is filled in before any scratch root is known, so paths carry %R and the test body
// puts the root in.
struct TemplateCase {
    const char* label;
    // May hold folders, as "set\answers.ini" does; the test creates them.
    std::string file;       // created under the scratch root ("" for none)
    bool readOnly;
    std::string arguments;  // %R stands for the scratch root
    TemplateOutcome outcome;
    // Left empty where no box is expected, and also where the name itself is empty, as in
    // KeywordAtTheEnd.
    std::string boxName;    // the name the box shows; %R: the root in capitals
};

void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.label; }

class TemplateTest : public CompleteRunTest, public ::testing::WithParamInterface<TemplateCase> {};

// The scene has a good client and a good status in every case, so the template alone decides how
// the run ends.
TEST_P(TemplateTest, TemplateMustExistAndBeWritable) {
    const TemplateCase& c = GetParam();
    WriteTypicalProfile();
    ArrangeMarkerScene();
    ArrangeClient(4, 91);
    if (!c.file.empty()) {
        const std::string path = Root() + "\\" + c.file;
        e2e::MakeDirectories(path.substr(0, path.find_last_of('\\')));
        e2e::WriteBytes(path, "[Silent]\r\n");
        if (c.readOnly) {
            // Set after the bytes are written, because a read-only file could no longer be opened
            // for writing.
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        }
    }
    InstallerRecordsStatus("installer", "1");
    const std::string arguments = ReplaceAll(c.arguments, "%R", Root());
    SnapshotTrees();

    WatchedRun run = Launch(arguments);

    ASSERT_TRUE(Finished(run));
    // The box shows the name in capitals, so the root is raised to capitals before it replaces %R.
    // The rest of boxName is already written that way in the table.
    const std::string name = ReplaceAll(c.boxName, "%R", Upper(Root()));
    switch (c.outcome) {
    case TemplateOutcome::Passes:
        EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
        EXPECT_EQ(0u, run.exitCode);
        // The installer gets the arguments as typed, not in capitals.
        EXPECT_EQ(std::vector<Record>{Start("installer", "installer.exe " + arguments)},
                  StartsOf("installer"));
        break;
    case TemplateOutcome::NotExist:
    case TemplateOutcome::ReadOnly: {
        const std::string message =
            c.outcome == TemplateOutcome::NotExist
                ? "The template file for silent installation does not exist."
                : "The template file for silent installation is read only.\n"
                  "Please make the file writable";
        const std::string text = message + "\nTemplate File=>" + name;
        EXPECT_EQ((std::vector<SeenBox>{{kTitle, text.substr(0, 511)}}), run.boxes);
        EXPECT_EQ(1u, run.exitCode);
        EXPECT_EQ(std::vector<Record>{}, Records());
        break;
    }
    }
    // The markers go in all three outcomes, so their removal has to come before the template
    // check.
    ExpectOnlyMarkersGone(kSceneGone, c.outcome == TemplateOutcome::Passes);
}

// 130 characters, so the folder alone takes the path past 128 whatever the length of the root.
const std::string kLongFolder(130, 'f');
// 603 characters in all, which puts the TEMPLATE keyword that follows beyond the first 600.
const std::string kManyArguments = "/X=" + std::string(600, 'x');

// The name is everything from the keyword to the end of the arguments. So "t.ini /s" is one name
// that does not exist, although t.ini does, and the closing quote of a quoted argument stays in
// the name. Upper and lower case in the keyword make no difference, and a keyword with nothing
// after it counts as a missing file.
INSTANTIATE_TEST_SUITE_P(
    CompleteRun, TemplateTest,
    ::testing::Values(
        TemplateCase{"Writable", "silent.ini", false, "TEMPLATE=%R\\silent.ini", TemplateOutcome::Passes, ""},
        TemplateCase{"ReadOnly", "T.INI", true, "template=%R\\t.ini", TemplateOutcome::ReadOnly, "%R\\T.INI"},
        TemplateCase{"Missing", "", false, "Template=%R\\missing.ini", TemplateOutcome::NotExist,
                     "%R\\MISSING.INI"},
        // A bare name is looked for in the launcher's directory, which is current by then.
        TemplateCase{"BareNameInLauncherDirectory", "set\\answers.ini", false, "TEMPLATE=answers.ini",
                     TemplateOutcome::Passes, ""},
        TemplateCase{"BareNameReadOnly", "set\\ANSWERS.INI", true, "template=answers.ini",
                     TemplateOutcome::ReadOnly, "ANSWERS.INI"},
        TemplateCase{"KeywordInsideAWord", "x.ini", false, "/NOTEMPLATE=%R\\x.ini", TemplateOutcome::Passes, ""},
        TemplateCase{"ArgumentsAfterTheName", "t.ini", false, "TEMPLATE=%R\\t.ini /s",
                     TemplateOutcome::NotExist, "%R\\T.INI /S"},
        TemplateCase{"QuotedArgument", "t.ini", false, "\"TEMPLATE=%R\\t.ini\"", TemplateOutcome::NotExist,
                     "%R\\T.INI\""},
        TemplateCase{"KeywordAtTheEnd", "", false, "/s TEMPLATE=", TemplateOutcome::NotExist, ""},
        TemplateCase{"PathOver128Characters", kLongFolder + "\\silent.ini", false,
                     "TEMPLATE=%R\\" + kLongFolder + "\\silent.ini", TemplateOutcome::Passes, ""},
        TemplateCase{"KeywordAfter600Characters", "silent.ini", false,
                     kManyArguments + " TEMPLATE=%R\\silent.ini", TemplateOutcome::Passes, ""},
        TemplateCase{"ReadOnlyAfter600Characters", "T.INI", true, kManyArguments + " TEMPLATE=%R\\T.INI",
                     TemplateOutcome::ReadOnly, "%R\\T.INI"},
        TemplateCase{"LongMissingNameCutAt511", "", false, "TEMPLATE=%R\\" + std::string(600, 'n'),
                     TemplateOutcome::NotExist, "%R\\" + std::string(600, 'N')}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.label); });

// ----- the display ----------------------------------------------------------------------------

TEST_F(CompleteRunTest, DisplayDepthOfThisPrefixPasses) {
    DEVMODEA mode;
    ZeroMemory(&mode, sizeof mode);
    // EnumDisplaySettingsA needs the structure's size filled in before the call.
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    // The fixture's Xvfb depth, so both 8 and 16 bits per pixel get their run.
    if (const char* configured = std::getenv("LAUNCHER_E2E_DEPTH")) {
        // Checked only when the variable is set; without it the test takes the display as it finds
        // it.
        EXPECT_EQ(std::strtoul(configured, nullptr, 10), mode.dmBitsPerPel);
    }
    WriteTypicalProfile();
    ArrangeClient(4, 91);
    InstallerRecordsStatus("installer", "1");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    // No box is expected at whatever depth was found; the depth is added to the message so that a
    // failure tells which one it was.
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes) << mode.dmBitsPerPel << " bits per pixel";
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(1u, StartsOf("installer").size());
}

// ----- the order of the checks -------------------------------------------------------------------

struct OrderCase {
    const char* label;
    bool readOnlyTemplate;
    // A case with 1 gets the version warning as its first box and goes on, while 0 stops at the
    // client check.
    int client;  // 0: none, 1: 4.79, 2: 4.91
    std::string program;
    std::vector<std::string> boxTexts;  // %R: the scratch root in capitals
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.label; }

class CheckOrderTest : public CompleteRunTest, public ::testing::WithParamInterface<OrderCase> {};

// Most cases hold two troubles at once, and the boxes tell which check came first. None of them
// gets as far as a started program, so exit code 1 and empty records hold for all.
TEST_P(CheckOrderTest, ChecksComeInTheirOrderAndTheFirstStopEndsTheRun) {
    const OrderCase& c = GetParam();
    WriteTypicalProfile({}, c.program);
    AddInstallCmd();
    if (c.client == 1) ArrangeClient(4, 79);
    if (c.client == 2) ArrangeClient(4, 91);
    // The name installer.exe inside the arguments is what sets off the same-program box; with
    // plain /s other tests start the same installer without it. For missing.exe the name does not
    // occur, so that case gets as far as the failed start.
    std::string arguments = "LOG=installer.exe.log";
    if (c.readOnlyTemplate) {
        e2e::WriteBytes(Root() + "\\T.INI", "[Silent]\r\n");
        SetFileAttributesA((Root() + "\\T.INI").c_str(), FILE_ATTRIBUTE_READONLY);
        // Added last, since the template's name runs to the end of the arguments and would swallow
        // anything behind it.
        arguments += " TEMPLATE=" + Root() + "\\T.INI";
    }

    WatchedRun run = Launch(arguments);

    ASSERT_TRUE(Finished(run));
    std::vector<SeenBox> expected;
    // One box per text, in the order given; all carry the profile's title.
    for (const std::string& text : c.boxTexts)
        expected.push_back({kTitle, ReplaceAll(text, "%R", Upper(Root()))});
    EXPECT_EQ(expected, run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(std::vector<Record>{}, Records());
}

// The client warning does not end the run, so the two Warning cases expect a second box from the
// check that does. The other cases end with their first box: a read-only template wins over a
// missing client, and a missing client wins over the same-program check.
INSTANTIATE_TEST_SUITE_P(
    CompleteRun, CheckOrderTest,
    ::testing::Values(
        OrderCase{"TemplateBeforeClient", true, 0, "installer.exe",
                  {"The template file for silent installation is read only.\n"
                   "Please make the file writable\nTemplate File=>%R\\T.INI"}},
        OrderCase{"ClientBeforeGuard", false, 0, "installer.exe", {kNotInstalledCustom}},
        OrderCase{"WarningThenGuard", false, 1, "installer.exe",
                  {kVersionWarning,
                   "The launched program is the same as the running program.\n"
                   "Program name==>installer.exe"}},
        OrderCase{"WarningThenProgramNotStarted", false, 1, "missing.exe",
                  {kVersionWarning, "Installation program does not exist.\nProgram name==>missing.exe"}},
        OrderCase{"GuardBeforeStart", false, 2, "installer.exe",
                  {"The launched program is the same as the running program.\n"
                   "Program name==>installer.exe"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.label); });

// ----- the installer's status -----------------------------------------------------------------------

struct StatusCase {
    const char* label;
    // False leaves the status unwritten, which is not the same scene as writing an empty value;
    // both must count as failure.
    bool written;
    const char* value;
    bool success;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.label; }

class InstallStatusTest : public CompleteRunTest, public ::testing::WithParamInterface<StatusCase> {};

// The installer itself runs and ends in every case. Its status decides only whether the chain
// follows and whether the exit code is 0 or 1, and a failure is expected to show no box.
TEST_P(InstallStatusTest, OnlyAFirstCharacterOneRunsTheChain) {
    const StatusCase& c = GetParam();
    WriteTypicalProfile();
    ArrangeClient(4, 91);
    if (c.written) InstallerRecordsStatus("installer", c.value);

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    std::vector<Record> expected = {Start("installer", "installer.exe /s"),
                                    End("installer", "installer.exe /s")};
    if (c.success) {
        for (const Record& r : TypicalChain()) expected.push_back(r);
    }
    EXPECT_EQ(expected, Records());
    EXPECT_EQ(c.success ? 0u : 1u, run.exitCode);
}

// Only the first character counts: "10" and "1 installed" succeed because they begin with 1, while
// "yes 1" fails although it contains one.
INSTANTIATE_TEST_SUITE_P(
    CompleteRun, InstallStatusTest,
    ::testing::Values(StatusCase{"One", true, "1", true},
                      StatusCase{"Ten", true, "10", true},
                      StatusCase{"OneAndText", true, "1 installed", true},
                      StatusCase{"Zero", true, "0", false},
                      StatusCase{"Empty", true, "", false},
                      StatusCase{"Two", true, "2", false},
                      StatusCase{"TextFirst", true, "yes 1", false},
                      StatusCase{"NoStatusFile", false, "", false}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.label); });

// ----- the common-files directory as the registry gives it ----------------------------------------

struct CommonFilesCase {
    const char* label;
    DWORD type;
    // The terminator has to be part of the string, since the bytes are stored as given; leaving it
    // out is the point of the last case.
    std::string value;  // the bytes of CommonFilesDir, as stored
    // Whether base.ver at the root of the drive is expected to go; the one under the real common
    // files must stay in every case.
    bool rootMarkerGoes;
};

void PrintTo(const CommonFilesCase& c, std::ostream* out) { *out << c.label; }

class CommonFilesDirTest : public CompleteRunTest,
                           public ::testing::WithParamInterface<CommonFilesCase> {};

// An empty CommonFilesDir leaves \Novell\ni on the current drive; one that
// cannot be read whole counts as missing: no marker goes anywhere. Either way
// the status file could only be read at the drive's root, where anyone may
// plant a success: no installer starts.
TEST_P(CommonFilesDirTest, UnusableValueStartsNoInstaller) {
    const CommonFilesCase& c = GetParam();
    // The first two characters of the set directory, such as "C:", name the drive that will be
    // current when the launcher runs.
    const std::string drive = SetDir().substr(0, 2);
    const std::string rootMarkers = drive + "\\Novell\\ni";
    TakeOverDirectory(drive + "\\Novell");
    WriteTypicalProfile();
    ArrangeClient(4, 91);
    AddZip("base.zip");
    // Gives base.zip a marker in the usual place as well, so a launcher that fell back to the
    // default directory would be noticed.
    AddMarker("base.ver", "marker under common files");
    e2e::MakeDirectories(rootMarkers + "\\data");
    e2e::WriteBytes(rootMarkers + "\\base.ver", "marker at the drive root");
    e2e::WriteBytes(rootMarkers + "\\keep.ver", "stays");
    // A success planted where an empty directory value would lead. Were it believed, the run would
    // go on and end with 0 instead of 1.
    e2e::WriteBytes(rootMarkers + "\\data\\TessarinStatus.ini", "[Tessarin]\r\nInstallStatus=1\r\n");
    OverrideCommonFilesDir(c.type, c.value);
    SnapshotTrees();
    // Listed separately, because this folder lies at the drive's root and not in the scratch tree.
    const e2e::Tree rootBefore = e2e::ListTree(rootMarkers);

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(1u, run.exitCode) << "the status at the drive root is not believed";
    EXPECT_EQ(std::vector<Record>{}, Records());
    ExpectOnlyMarkersGone({});
    e2e::Tree expectedRoot = rootBefore;
    // With an empty value the marker path shrinks to \Novell\ni, so base.ver goes from there. The
    // keep.ver beside it and the data folder must remain.
    if (c.rootMarkerGoes) expectedRoot.erase("base.ver");
    EXPECT_EQ(e2e::Describe(expectedRoot), e2e::Describe(e2e::ListTree(rootMarkers)));
}

// The lengths are what matters: a single zero byte is an empty text, 600 characters and a
// terminator are too many for the buffer, and 512 bytes fill it with no room for a terminator.
// Only the empty text yields a usable path, so only there does the root marker go.
INSTANTIATE_TEST_SUITE_P(
    CompleteRun, CommonFilesDirTest,
    ::testing::Values(CommonFilesCase{"Empty", REG_SZ, std::string("\0", 1), true},
                      CommonFilesCase{"LongerThanItsBuffer", REG_SZ, std::string(600, 'c') + '\0', false},
                      // The type is not looked at; these bytes come back whole,
                      // and with no zero among them they are no text.
                      CommonFilesCase{"FillsItsBufferWithoutZero", REG_BINARY, std::string(512, 'c'), false}),
    [](const ::testing::TestParamInfo<CommonFilesCase>& info) {
        return std::string(info.param.label);
    });

// ----- the post-install chain --------------------------------------------------------------------------

class PostInstallTest : public CompleteRunTest {
protected:
    void WriteChain(const std::vector<std::string>& commands) {
        std::vector<std::string> lines = {"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe", "[PostInstall]"};
        lines.insert(lines.end(), commands.begin(), commands.end());
        WriteProfile(lines);
        ArrangeClient(4, 91);
        InstallerRecordsStatus("installer", "1");
    }
    // Keeps the start events only, for tests that care which programs ran and in what order, not
    // about their command lines or ends.
    std::vector<std::string> StartedNames() const {
        std::vector<std::string> names;
        for (const Record& r : Records())
            if (r.event == "start") names.push_back(r.name);
        return names;
    }
};

TEST_F(PostInstallTest, NextCommandIsReadOnlyAfterThePreviousEnded) {
    WriteChain({"Command1=cmd1.exe", "Command2=cmd2.exe as first written"});
    Behave("cmd1", "SleepMs", "500");
    // cmd1 rewrites Command2 in the profile while the launcher waits for it. A launcher that had
    // read all commands beforehand would start cmd2 with "as first written".
    BehaveWriteIni("cmd1", InSet("nissetup.ini"), "PostInstall", "Command2", "cmd2.exe as cmd1 left it");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(std::vector<Record>{Start("cmd2", "cmd2.exe as cmd1 left it")}, StartsOf("cmd2"));
}

TEST_F(PostInstallTest, StatusIsReadOnceBeforeTheFirstCommand) {
    WriteChain({"Command1=cmd1.exe", "Command2=cmd2.exe"});
    // cmd1 turns the recorded success into a failure. cmd2 must still run and the exit code stay
    // 0, so the status may not be read again between commands or at the end.
    BehaveWriteIni("cmd1", StatusFile(), "Tessarin", "InstallStatus", "0");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ((std::vector<std::string>{"installer", "cmd1", "cmd2"}), StartedNames());
}

// An empty command ends the chain just as a missing one does, so cmd2 is not reached. The run
// still counts as a success.
TEST_F(PostInstallTest, EmptyCommand1RunsNothing) {
    WriteChain({"Command1=", "Command2=cmd2.exe"});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ((std::vector<std::string>{"installer"}), StartedNames());
}

// Unlike an empty command, one that fails to start does not end the chain: cmd2 still runs. It
// also brings no box and no failure, whereas an installer that cannot be started does both.
TEST_F(PostInstallTest, CommandThatCannotStartIsPassedOver) {
    WriteChain({"Command1=nothere.exe /x", "Command2=cmd2.exe after"});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(std::vector<Record>{Start("cmd2", "cmd2.exe after")}, StartsOf("cmd2"));
}

// Success comes from the status file alone: the installer's 3 does not hold back the chain, and
// neither that 3 nor cmd1's 4 turns up in the launcher's own exit code.
TEST_F(PostInstallTest, InstallerExitCodeDoesNotMatter) {
    WriteChain({"Command1=cmd1.exe"});
    Behave("installer", "ExitCode", "3");
    Behave("cmd1", "ExitCode", "4");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ((std::vector<std::string>{"installer", "cmd1"}), StartedNames());
}

}  // namespace
