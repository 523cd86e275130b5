// Whole runs on hostile input: a profile with huge lines, binary bytes and
// repeated sections, a thousand packages, a chain of two hundred commands,
// paths near MAX_PATH, a common-files directory on a drive that is not there
// and a template that is a folder. Each run must end by itself, with its box
// or without one, and must leave the scratch tree and the marker directory
// as they were but for the markers it was meant to delete.
//
// What Wine 8 does with such input, where the launcher relies on it, is
// checked here too, next to the runs that depend on it.
#include <cstdio>

#include "harness.h"
#include "test_text.h"

using e2e::Finished;
using e2e::LanguageSection;
using e2e::Record;
using e2e::Upper;

namespace {

const char kBuiltInTitle[] = "Corvalin Tessarin Backup Installation";
const char kTitle[] = "Hostile Setup";
const char kVersionWarning[] =
    "Novell Client version 4.80 or higher is recommended to install this product.\n\n";
const char kTemplateMissing[] = "The template file for silent installation does not exist.\n"
                                "Template File=>";

// A literal that holds zero bytes.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

using testtext::ReplaceAll;

// Every byte but CR and LF, starting with a zero byte: '=' and '[' come
// in the middle of the line, so it opens no section.
std::string BinaryLine() {
    std::string line;
    for (int c = 0; c < 256; ++c)
        if (c != '\r' && c != '\n') line += static_cast<char>(c);
    return line;
}

// A directory below root whose path is exactly `length` characters long,
// made of folders of at most 100 characters.
std::string PathOfLength(const std::string& root, size_t length) {
    std::string path = root;
    char letter = 'a';
    while (path.size() < length) {
        const size_t room = length - path.size() - 1;  // after the backslash
        size_t segment = room > 100 ? 100 : room;
        if (room > 100 && room - segment < 2) segment -= 2;  // leave a real last folder
        path += "\\" + std::string(segment, letter);
        letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    }
    return path;
}

class HostileTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        if (!SetUpWithStandIns({"installer.exe"})) return;
    }

    // One package with its marker, and things in the marker directory that
    // must stay.
    void ArrangeMarkers() {
        AddZip("base.zip");
        AddMarker("base.ver", "version of base\r\n");
        AddMarker("keep.ver", "not a package of this set\r\n");
        AddMarker("data\\keep.ini", "[Keep]\r\nKeep=1\r\n");
    }

    // "[LANG]" stands for the language section of this system.
    void WriteHostileProfile(const std::vector<std::string>& lines) {
        std::vector<std::string> written;
        for (const std::string& line : lines)
            written.push_back(line == "[LANG]" ? "[" + LanguageSection() + "]" : line);
        WriteProfile(written);
    }

    Record Start(const std::string& name, const std::string& line) const {
        return {"start", name, line, SetDir()};
    }
    Record End(const std::string& name, const std::string& line) const {
        return {"end", name, line, SetDir()};
    }
};

// ----- a hostile profile ------------------------------------------------------------

// What GetPrivateProfileStringA gives for one key of the written profile.
struct ProfileRead {
    std::string section;  // "LANG": the language section
    std::string key;
    std::string value;    // kMissing: the default came back
};
const char kMissing[] = "<missing>";

struct ProfileCase {
    const char* label;
    std::vector<std::string> lines;  // "[LANG]": the language section
    DWORD minor;                     // the client is 4.<minor>
    std::vector<ProfileRead> reads;
    std::vector<SeenBox> boxes;
    std::vector<std::string> installerLines;  // what the installer was started with
};

void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.label; }

class HostileProfileTest : public HostileTest,
                           public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(HostileProfileTest, LauncherTakesWhatTheProfileReadGivesAndSurvives) {
    const ProfileCase& c = GetParam();
    WriteHostileProfile(c.lines);
    ArrangeClient(4, c.minor);
    ArrangeMarkers();

    // How Wine reads this file: the launcher has to get the same.
    for (const ProfileRead& read : c.reads) {
        const std::string section = read.section == "LANG" ? LanguageSection() : read.section;
        char value[512];
        GetPrivateProfileStringA(section.c_str(), read.key.c_str(), kMissing, value, sizeof value,
                                 InSet("nissetup.ini").c_str());
        EXPECT_EQ(read.value, std::string(value)) << "[" << section << "] " << read.key;
    }
    SnapshotTrees();

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(c.boxes, run.boxes);
    EXPECT_EQ(1u, run.exitCode) << "no status file: the run ends with 1";
    std::vector<Record> starts;
    for (const std::string& line : c.installerLines) starts.push_back(Start("installer", line));
    EXPECT_EQ(starts, StartsOf("installer"));
    ExpectOnlyMarkersGone({"base.ver"});
}

const std::string kLongProgram = "installer.exe /P=" + std::string(100000 - 17, 'P');
const std::string kNotStartedHead =
    "Installation program does not exist.\nProgram name==>installer.exe /P=";

INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileProfileTest,
    ::testing::Values(
        // Keys after the 100,000-character lines are still read.
        ProfileCase{"HundredThousandCharacterLines",
                    {"[LANG]", "MESSAGE_TITLE=" + std::string(100000, 'T'),
                     "NOVELL_VERSION_INVALID=" + std::string(100000, 'W'), "[GENERAL]",
                     "PROGRAM_TO_LAUNCH=installer.exe /after-long-lines"},
                    79,
                    {{"GENERAL", "PROGRAM_TO_LAUNCH", "installer.exe /after-long-lines"}},
                    {{std::string(511, 'T'), std::string(511, 'W')}},
                    {"installer.exe /after-long-lines /s"}},
        // Longer than any command line: refused, and the box names it cut.
        ProfileCase{"HundredThousandCharacterProgram",
                    {"[GENERAL]", "PROGRAM_TO_LAUNCH=" + kLongProgram, "[LANG]",
                     std::string("MESSAGE_TITLE=") + kTitle},
                    91,
                    {},
                    {{kTitle, kNotStartedHead + std::string(511 - kNotStartedHead.size(), 'P')}},
                    {}},
        // Wine reads on past a line of binary bytes and a line of zero bytes.
        ProfileCase{"BinaryLineAndZeroBytes",
                    {"[LANG]", "MESSAGE_TITLE=Binary Setup", BinaryLine(),
                     "NOVELL_VERSION_INVALID=Read after the binary line.", "[GENERAL]",
                     Bytes("\0\0\0"), "PROGRAM_TO_LAUNCH=installer.exe /after-binary"},
                    79,
                    {{"LANG", "NOVELL_VERSION_INVALID", "Read after the binary line."},
                     {"GENERAL", "PROGRAM_TO_LAUNCH", "installer.exe /after-binary"}},
                    {{"Binary Setup", "Read after the binary line.\n\n"}},
                    {"installer.exe /after-binary /s"}},
        // A zero byte ends a value where it stands.
        ProfileCase{"ZeroByteEndsTheValue",
                    {"[GENERAL]", Bytes("PROGRAM_TO_LAUNCH=installer.exe /before\0/after"), "[LANG]",
                     Bytes("MESSAGE_TITLE=Zero\0 Title"), Bytes("NOVELL_VERSION_INVALID=Warn\0ing")},
                    79,
                    {{"GENERAL", "PROGRAM_TO_LAUNCH", "installer.exe /before"},
                     {"LANG", "MESSAGE_TITLE", "Zero"}},
                    {{"Zero", "Warn\n\n"}},
                    {"installer.exe /before /s"}},
        // Wine takes the first of two keys and looks only in the first of
        // two sections of one name; the second GENERAL would have sent the
        // client probe to SOFTWARE\Corvalin, where there is no client.
        ProfileCase{"DuplicateSectionsAndKeys",
                    {"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe /first",
                     "PROGRAM_TO_LAUNCH=installer.exe /second-key", "[LANG]",
                     "MESSAGE_TITLE=First Title", "MESSAGE_TITLE=Second Title", "[GENERAL]",
                     "PROGRAM_TO_LAUNCH=installer.exe /second-section", "NOVELL_KEY=Corvalin",
                     "[LANG]", "NOVELL_VERSION_INVALID=Only in the second section."},
                    79,
                    {{"GENERAL", "PROGRAM_TO_LAUNCH", "installer.exe /first"},
                     {"GENERAL", "NOVELL_KEY", kMissing},
                     {"LANG", "MESSAGE_TITLE", "First Title"},
                     {"LANG", "NOVELL_VERSION_INVALID", kMissing}},
                    {{"First Title", kVersionWarning}},
                    {"installer.exe /first /s"}}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.label); });

// ----- a thousand packages -------------------------------------------------------------

std::string Numbered(const char* layout, int number) {
    char name[64];
    std::snprintf(name, sizeof name, layout, number);
    return name;
}

TEST_F(HostileTest, ThousandPackagesTakeExactlyTheirThousandMarkers) {
    WriteHostileProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe"});
    ArrangeClient(4, 91);
    InstallerRecordsStatus("installer", "1");
    std::set<std::string> gone;
    for (int n = 1; n <= 1000; ++n) {
        AddZip(Numbered("pkg%04d.zip", n));
        AddMarker(Numbered("pkg%04d.ver", n), Numbered("marker %d\r\n", n));
        gone.insert(Numbered("pkg%04d.ver", n));
        if (n % 10 == 0) AddMarker(Numbered("pkg%04d.txt", n), "not a marker");
    }
    for (int n = 1001; n <= 1010; ++n) AddMarker(Numbered("pkg%04d.ver", n), "no package");
    AddMarker("pkg0001.zip", "a package's name, not a marker's");
    AddMarker("data\\keep.ini", "[Keep]\r\n");
    e2e::WriteBytes(InSet("install\\zip\\pkg0001.ver"), "in the set, not a marker");
    SnapshotTrees();

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(1u, StartsOf("installer").size());
    ExpectOnlyMarkersGone(gone, true);
}

// ----- two hundred post-install commands -------------------------------------------------

TEST_F(HostileTest, TwoHundredPostInstallCommandsRunInTheirOrder) {
    AddStandIn("step.exe");
    std::vector<std::string> lines = {"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe",
                                      "[PostInstall]"};
    for (int n = 1; n <= 200; ++n)
        lines.push_back("Command" + std::to_string(n) + "=step.exe " + std::to_string(n));
    lines.push_back("Command202=step.exe 202");  // after the gap: never read
    WriteHostileProfile(lines);
    ArrangeClient(4, 91);
    InstallerRecordsStatus("installer", "1");
    ArrangeMarkers();
    SnapshotTrees();

    WatchOptions options;
    options.timeoutMs = 240000;  // two hundred process starts under Wine
    WatchedRun run = Launch("/s", options);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    std::vector<Record> expected = {Start("installer", "installer.exe /s"),
                                    End("installer", "installer.exe /s")};
    for (int n = 1; n <= 200; ++n) {
        const std::string line = "step.exe " + std::to_string(n);
        expected.push_back(Start("step", line));
        expected.push_back(End("step", line));
    }
    EXPECT_EQ(expected, Records());
    ExpectOnlyMarkersGone({"base.ver"}, true);
}

// ----- paths near MAX_PATH ------------------------------------------------------------------

struct DeepSetCase {
    const char* label;
    size_t launcherPathLength;  // of ...\setup.exe
    std::vector<SeenBox> boxes;
    std::string installerLine;  // what i.exe was started with; empty: not started
};

void PrintTo(const DeepSetCase& c, std::ostream* out) { *out << c.label; }

class DeepSetTest : public HostileTest, public ::testing::WithParamInterface<DeepSetCase> {};

// The profile's installer is i.exe with /direct; without the profile the
// launcher takes install.cmd, which hands its arguments to i.exe.
TEST_P(DeepSetTest, LauncherRunsFromADirectoryNearMaxPath) {
    const DeepSetCase& c = GetParam();
    MoveSetTo(PathOfLength(Root() + "\\deep", c.launcherPathLength - 10));
    ASSERT_EQ(c.launcherPathLength, LauncherPath().size());
    AddStandIn("i.exe");
    e2e::WriteBytes(InSet("install.cmd"), "@i.exe %*\r\n");
    WriteHostileProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=i.exe /direct", "[LANG]",
                         "MESSAGE_TITLE=Deep Setup"});
    ArrangeClient(4, 79);
    ArrangeMarkers();  // install\zip\base.zip lies beyond MAX_PATH
    SnapshotTrees();

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(c.boxes, run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    std::vector<Record> starts;
    if (!c.installerLine.empty()) starts.push_back(Start("i", c.installerLine));
    EXPECT_EQ(starts, StartsOf("i"));
    ExpectOnlyMarkersGone({"base.ver"});
}

const SeenBox kDeepWarning = {"Deep Setup", kVersionWarning};
const SeenBox kBuiltInWarning = {kBuiltInTitle, kVersionWarning};

INSTANTIATE_TEST_SUITE_P(
    Hostile, DeepSetTest,
    ::testing::Values(
        DeepSetCase{"LauncherPath250", 250, {kDeepWarning}, "i.exe /direct /s"},
        // nissetup.ini is 3 characters longer than setup.exe: Wine reads a
        // profile path of 259 characters, not one of 260.
        DeepSetCase{"ProfilePath259", 256, {kDeepWarning}, "i.exe /direct /s"},
        DeepSetCase{"ProfilePath260", 257, {kBuiltInWarning}, "i.exe /s"},
        // Nor does CreateProcessA find install.cmd when its path is 261
        // characters long.
        DeepSetCase{"ProfilePath262", 259,
                    {kBuiltInWarning,
                     {kBuiltInTitle, "Installation program does not exist.\nProgram name==>install.cmd"}},
                    ""}),
    [](const ::testing::TestParamInfo<DeepSetCase>& info) { return std::string(info.param.label); });

struct LongPackageCase {
    const char* label;
    size_t markerPathLength;  // <CommonFilesDir>\Novell\ni\<marker>
    bool deleted;
};

void PrintTo(const LongPackageCase& c, std::ostream* out) { *out << c.label; }

class LongPackageNameTest : public HostileTest,
                            public ::testing::WithParamInterface<LongPackageCase> {};

TEST_P(LongPackageNameTest, MarkerOfALongPackageNameIsThePackagesOwn) {
    const LongPackageCase& c = GetParam();
    const size_t baseLength = c.markerPathLength - MarkerDir().size() - 1 - 4;
    ASSERT_GE(baseLength, 200u);
    ASSERT_LE(baseLength + 4, 255u) << "longer than a file name can be";
    const std::string base(baseLength, 'p');
    WriteHostileProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe"});
    ArrangeClient(4, 91);
    ArrangeMarkers();
    AddZip(base + ".zip");
    AddMarker(base + ".ver", "marker of the long package");
    if (baseLength + 8 <= 255) {
        AddZip(base + ".x86.zip");  // cut at its first dot: the same marker
        AddMarker(base + ".x86.ver", "not the marker of either");
    }
    AddMarker(base.substr(0, 200) + ".ver", "a shorter name's marker");
    ASSERT_EQ(c.markerPathLength, (MarkerDir() + "\\" + base + ".ver").size());
    SnapshotTrees();

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(1u, StartsOf("installer").size());
    std::set<std::string> gone = {"base.ver"};
    if (c.deleted) gone.insert(base + ".ver");
    ExpectOnlyMarkersGone(gone);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, LongPackageNameTest,
    ::testing::Values(LongPackageCase{"MarkerPath250", 250, true},
                      LongPackageCase{"MarkerPath259", 259, true},
                      // Past what an ANSI file call takes: DeleteFileA fails,
                      // and the launcher passes the marker over.
                      LongPackageCase{"MarkerPath261", 261, false},
                      // Under C:\Program Files\Common Files a package name
                      // of 255 characters, the longest a file name can be.
                      LongPackageCase{"MarkerPath295", 295, false}),
    [](const ::testing::TestParamInfo<LongPackageCase>& info) {
        return std::string(info.param.label);
    });

struct DeepTemplateCase {
    const char* label;
    size_t pathLength;
    bool passes;  // false: the not-exist box
};

void PrintTo(const DeepTemplateCase& c, std::ostream* out) { *out << c.label; }

class DeepTemplateTest : public HostileTest,
                         public ::testing::WithParamInterface<DeepTemplateCase> {};

TEST_P(DeepTemplateTest, TemplatePathNearMaxPath) {
    const DeepTemplateCase& c = GetParam();
    WriteHostileProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe", "[LANG]",
                         std::string("MESSAGE_TITLE=") + kTitle});
    ArrangeClient(4, 91);
    ArrangeMarkers();
    const std::string templatePath = PathOfLength(Root() + "\\tpl", c.pathLength - 6) + "\\t.ini";
    ASSERT_EQ(c.pathLength, templatePath.size());
    e2e::MakeDirectories(templatePath.substr(0, templatePath.find_last_of('\\')));
    e2e::WriteBytes(templatePath, "[Silent]\r\n");
    ASSERT_TRUE(e2e::Exists(templatePath));
    SnapshotTrees();

    WatchedRun run = Launch("TEMPLATE=" + templatePath);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(1u, run.exitCode);
    if (c.passes) {
        EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
        EXPECT_EQ(std::vector<Record>{Start("installer", "installer.exe TEMPLATE=" + templatePath)},
                  StartsOf("installer"));
    } else {
        EXPECT_EQ((std::vector<SeenBox>{{kTitle, kTemplateMissing + Upper(templatePath)}}),
                  run.boxes);
        EXPECT_EQ(std::vector<Record>{}, Records());
    }
    ExpectOnlyMarkersGone({"base.ver"});
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, DeepTemplateTest,
    ::testing::Values(DeepTemplateCase{"Path250", 250, true},
                      DeepTemplateCase{"Path259", 259, true},
                      // CreateFileA cannot take it: the file exists, yet cannot be opened.
                      DeepTemplateCase{"Path261", 261, false}),
    [](const ::testing::TestParamInfo<DeepTemplateCase>& info) {
        return std::string(info.param.label);
    });

// ----- a common-files directory on a missing drive ----------------------------------------------

TEST_F(HostileTest, CommonFilesDirOnAMissingDriveDeletesNothingAndFindsNoStatus) {
    ASSERT_EQ(static_cast<UINT>(DRIVE_NO_ROOT_DIR), GetDriveTypeA("Q:\\")) << "Q: exists here";
    AddStandIn("cmd1.exe");
    WriteHostileProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe", "[LANG]",
                         std::string("MESSAGE_TITLE=") + kTitle, "[PostInstall]",
                         "Command1=cmd1.exe"});
    ArrangeClient(4, 91);
    ArrangeMarkers();
    // Success is recorded where the status file usually is, not on Q:.
    InstallerRecordsStatus("installer", "1");
    OverrideCommonFilesDir(REG_SZ, Bytes("Q:\\Common Files\0"));
    SnapshotTrees();

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ((std::vector<Record>{Start("installer", "installer.exe /s"),
                                   End("installer", "installer.exe /s")}),
              Records());
    ExpectOnlyMarkersGone({}, true);
}

// ----- a template that is a folder ----------------------------------------------------------

struct FolderTemplateCase {
    const char* label;
    std::string folder;     // made below the root (%R) or the set (%S) if missing
    std::string argument;   // the text after TEMPLATE=
    std::string boxName;    // %R: the root in capitals
};

void PrintTo(const FolderTemplateCase& c, std::ostream* out) { *out << c.label; }

class FolderTemplateTest : public HostileTest,
                           public ::testing::WithParamInterface<FolderTemplateCase> {};

TEST_P(FolderTemplateTest, FolderCannotBeOpenedAsTheTemplate) {
    const FolderTemplateCase& c = GetParam();
    WriteHostileProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe", "[LANG]",
                         std::string("MESSAGE_TITLE=") + kTitle});
    ArrangeClient(4, 91);
    ArrangeMarkers();
    const std::string folder = ReplaceAll(ReplaceAll(c.folder, "%R", Root()), "%S", SetDir());
    e2e::MakeDirectories(folder);
    // Wine, like Windows, opens no folder without FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE opened = CreateFileA(folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD error = GetLastError();
    if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
    ASSERT_EQ(INVALID_HANDLE_VALUE, opened) << folder << " opened as a file";
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error);
    EXPECT_NE(0u, GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    SnapshotTrees();

    WatchedRun run = Launch("TEMPLATE=" + ReplaceAll(c.argument, "%R", Root()));

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{{kTitle, kTemplateMissing + ReplaceAll(c.boxName, "%R", Upper(Root()))}}),
              run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(std::vector<Record>{}, Records()) << "the installer must not start";
    ExpectOnlyMarkersGone({"base.ver"});
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, FolderTemplateTest,
    ::testing::Values(
        FolderTemplateCase{"Folder", "%R\\answers.ini", "%R\\answers.ini", "%R\\ANSWERS.INI"},
        FolderTemplateCase{"FolderWithTrailingBackslash", "%R\\answers.ini", "%R\\answers.ini\\",
                           "%R\\ANSWERS.INI\\"},
        // Relative names are taken in the launcher's directory.
        FolderTemplateCase{"FolderInTheLauncherDirectory", "%S\\install", "install", "INSTALL"},
        FolderTemplateCase{"LauncherDirectoryItself", "%S", ".", "."},
        FolderTemplateCase{"DriveRoot", "C:\\", "c:\\", "C:\\"}),
    [](const ::testing::TestParamInfo<FolderTemplateCase>& info) {
        return std::string(info.param.label);
    });

}  // namespace
