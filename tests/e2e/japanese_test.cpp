// A Japanese system: system language 1041, ANSI code page 932 (Shift-JIS).
// Its trail bytes run 0x40-0x7E and 0x80-0xFC, so a double-byte character
// can end in a backslash or in a letter a to z. The installation set lies
// under a folder named in Japanese, the profile's [1041] section holds
// Japanese messages, packages and the template have Japanese names and a
// post-install command gets a Japanese argument.
//
// Every Japanese text is written as its Shift-JIS bytes (from iconv), with
// the text itself in the comment above it.
#include <cstdlib>

#include "harness.h"
#include "test_text.h"

using e2e::Finished;
using e2e::Record;
using e2e::Upper;

namespace {

// 表示ソフト: 表 and ソ end in 0x5C, フ in "t", ト in "g"
const char kDisplaySoft[] = "\x95\x5C\x8E\xA6\x83\x5C\x83\x74\x83\x67";
// テンプレート: テ ends in "e" (byte by byte in capitals: ウ), プ in "v", ト in "g"
const char kTemplateFolder[] = "\x83\x65\x83\x93\x83\x76\x83\x8C\x81\x5B\x83\x67";
// 設定
const char kSettings[] = "\x90\xDD\x92\xE8";
// 名前
const char kName[] = "\x96\xBC\x91\x4F";
// テスト
const char kTest[] = "\x83\x65\x83\x58\x83\x67";
// 基本
const char kBase[] = "\x8A\xEE\x96\x7B";
// 表示
const char kDisplay[] = "\x95\x5C\x8E\xA6";
// ソ
const char kSo[] = "\x83\x5C";
// ソフト
const char kSoft[] = "\x83\x5C\x83\x74\x83\x67";

// The [1041] section's messages.
// バックアップのセットアップ
const char kTitle[] = "\x83\x6F\x83\x62\x83\x4E\x83\x41\x83\x62\x83\x76\x82\xCC\x83\x5A\x83\x62"
                      "\x83\x67\x83\x41\x83\x62\x83\x76";
// Novell Client 4.80 以降をお勧めします。
const char kWarning[] = "Novell Client 4.80 \x88\xC8\x8D\x7E\x82\xF0\x82\xA8\x8A\xA9\x82\xDF\x82\xB5"
                        "\x82\xDC\x82\xB7\x81\x42";
// サイレント インストールのテンプレート ファイルがありません。
const char kTemplateMissing[] =
    "\x83\x54\x83\x43\x83\x8C\x83\x93\x83\x67 \x83\x43\x83\x93\x83\x58\x83\x67\x81\x5B\x83\x8B"
    "\x82\xCC\x83\x65\x83\x93\x83\x76\x83\x8C\x81\x5B\x83\x67 \x83\x74\x83\x40\x83\x43\x83\x8B"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";
// テンプレート ファイルは読み取り専用です。
const char kTemplateReadOnly[] =
    "\x83\x65\x83\x93\x83\x76\x83\x8C\x81\x5B\x83\x67 \x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD"
    "\x93\xC7\x82\xDD\x8E\xE6\x82\xE8\x90\xEA\x97\x70\x82\xC5\x82\xB7\x81\x42";
// Novell Client がインストールされていません。
const char kClientMissing[] = "Novell Client \x82\xAA\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5B\x83\x8B"
                              "\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x42";
// 先に Novell Client をインストールしてください。
const char kAbort[] = "\x90\xE6\x82\xC9 Novell Client \x82\xF0\x83\x43\x83\x93\x83\x58\x83\x67\x81"
                      "\x5B\x83\x8B\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42";

std::string S(const char* text) { return text; }

using testtext::ReplaceAll;

class JapaneseTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        // Elsewhere these cases test nothing; the configuration that runs them
        // asks for 1041, and then it must really be a Japanese system.
        const char* asked = std::getenv("LAUNCHER_E2E_LANGUAGE");
        const bool japaneseAsked = asked && std::strtoul(asked, nullptr, 10) == 1041;
        if (!japaneseAsked && (e2e::SystemLanguage() != 1041 || GetACP() != 932))
            GTEST_SKIP() << "needs a Japanese system (under Wine: LC_ALL=ja_JP.UTF-8)";
        ASSERT_EQ(1041u, e2e::SystemLanguage()) << "the locale did not reach the system language";
        ASSERT_EQ(932u, GetACP()) << "the ANSI code page is not Shift-JIS";
        for (unsigned char lead : {0x81, 0x83, 0x8A, 0x8E, 0x95})
            ASSERT_TRUE(IsDBCSLeadByte(lead)) << static_cast<int>(lead) << " is no lead byte";

        if (!SetUpWithStandIns({"installer.exe", "cmd1.exe"})) return;
        // Box names below take the root in capitals byte by byte.
        for (char c : Root()) ASSERT_GT(0x80, static_cast<unsigned char>(c)) << Root();
    }

    // installer.exe and a [1041] section with every message the cases show.
    void WriteJapaneseProfile(const std::vector<std::string>& postInstall = {}) {
        std::vector<std::string> lines = {"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe",
                                          "[1041]",
                                          S("MESSAGE_TITLE=") + kTitle,
                                          S("NOVELL_VERSION_INVALID=") + kWarning,
                                          S("NOVELL_NOT_EXIST=") + kClientMissing,
                                          S("ABORT=") + kAbort,
                                          S("TEMPLATE_NOTEXIST=") + kTemplateMissing,
                                          S("TEMPLATE_READONLY=") + kTemplateReadOnly};
        if (!postInstall.empty()) lines.push_back("[PostInstall]");
        lines.insert(lines.end(), postInstall.begin(), postInstall.end());
        WriteProfile(lines);
    }

    Record Start(const std::string& name, const std::string& line) const {
        return {"start", name, line, SetDir()};
    }
    Record End(const std::string& name, const std::string& line) const {
        return {"end", name, line, SetDir()};
    }
};

// ----- the set in a Japanese folder -------------------------------------------------

TEST_F(JapaneseTest, SetInAJapaneseFolderReadsItsProfileAndStartsItsPrograms) {
    MoveSetTo(Root() + "\\" + kDisplaySoft);
    // cmd1.exe "表示ソフト\設定.ini" /名前=テスト
    const std::string command =
        S("cmd1.exe \"") + kDisplaySoft + "\\" + kSettings + ".ini\" /" + kName + "=" + kTest;
    WriteJapaneseProfile({"Command1=" + command});
    ArrangeClient(4, 79);
    InstallerRecordsStatus("installer", "1");
    // /s /名前=テスト
    const std::string arguments = S("/s /") + kName + "=" + kTest;

    WatchedRun run = Launch(arguments);  // by its quoted path

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{{kTitle, S(kWarning) + "\n\n"}}), run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ((std::vector<Record>{Start("installer", "installer.exe " + arguments),
                                   End("installer", "installer.exe " + arguments),
                                   Start("cmd1", command), End("cmd1", command)}),
              Records());
    for (const Record& record : StartsOf("installer")) {
        EXPECT_EQ(1041u, record.systemLanguage);
        EXPECT_EQ(932u, record.codePage);
    }
}

// ----- packages with Japanese names ------------------------------------------------------

TEST_F(JapaneseTest, MarkersOfJapanesePackagesGoByTheirNames) {
    WriteJapaneseProfile();
    // 基本.zip, 表示.x86.zip, ソ.zip: the markers 基本.ver, 表示.ver, ソ.ver
    for (const std::string& package : {S(kBase) + ".zip", S(kDisplay) + ".x86.zip", S(kSo) + ".zip"})
        AddZip(package);
    const std::set<std::string> gone = {S(kBase) + ".ver", S(kDisplay) + ".ver", S(kSo) + ".ver"};
    for (const std::string& marker : gone) AddMarker(marker, "marker " + marker);
    // 表示ソフト.ver, 表示.x86.ver, ソフト.ver, 基本.txt stay
    for (const std::string& other : {S(kDisplaySoft) + ".ver", S(kDisplay) + ".x86.ver",
                                     S(kSoft) + ".ver", S(kBase) + ".txt"})
        AddMarker(other, "not a marker of this set");
    SnapshotTrees();

    // No client: the run stops at the client check, after the markers went.
    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{{kTitle, S(kClientMissing) + "\n\n" + kAbort + "\n"}}),
              run.boxes);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(std::vector<Record>{}, Records());
    ExpectOnlyMarkersGone(gone);
}

// ----- the template under a Japanese folder ------------------------------------------------

enum class TemplateOutcome { Passes, NotExist, ReadOnly };

struct TemplateCase {
    const char* label;
    std::string file;       // created below the root ("" for none); %J: 表示ソフト\テンプレート
    bool readOnly;
    std::string arguments;  // %R: the root
    TemplateOutcome outcome;
    std::string boxName;    // %R: the root in capitals
};

void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.label; }

class JapaneseTemplateTest : public JapaneseTest,
                             public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(JapaneseTemplateTest, TemplateIsTestedAndShownWithItsJapaneseCharactersWhole) {
    const TemplateCase& c = GetParam();
    const std::string japanese = S(kDisplaySoft) + "\\" + kTemplateFolder;
    WriteJapaneseProfile();
    ArrangeClient(4, 91);
    InstallerRecordsStatus("installer", "1");
    if (!c.file.empty()) {
        const std::string path = Root() + "\\" + ReplaceAll(c.file, "%J", japanese);
        e2e::MakeDirectories(path.substr(0, path.find_last_of('\\')));
        e2e::WriteBytes(path, "[Silent]\r\n");
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        }
    }
    const std::string arguments = ReplaceAll(ReplaceAll(c.arguments, "%R", Root()), "%J", japanese);

    WatchedRun run = Launch(arguments);

    ASSERT_TRUE(Finished(run));
    const std::string name =
        ReplaceAll(ReplaceAll(c.boxName, "%R", Upper(Root())), "%J", japanese);
    switch (c.outcome) {
    case TemplateOutcome::Passes:
        EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
        EXPECT_EQ(0u, run.exitCode);
        EXPECT_EQ(std::vector<Record>{Start("installer", "installer.exe " + arguments)},
                  StartsOf("installer"));
        break;
    case TemplateOutcome::NotExist:
    case TemplateOutcome::ReadOnly:
        EXPECT_EQ((std::vector<SeenBox>{
                      {kTitle, S(c.outcome == TemplateOutcome::NotExist ? kTemplateMissing
                                                                        : kTemplateReadOnly) +
                                   "\nTemplate File=>" + name}}),
                  run.boxes);
        EXPECT_EQ(1u, run.exitCode);
        EXPECT_EQ(std::vector<Record>{}, Records());
        break;
    }
}

// TEMPLATE= in lower case: the name goes into capitals before it is tested.
INSTANTIATE_TEST_SUITE_P(
    Japanese, JapaneseTemplateTest,
    ::testing::Values(
        TemplateCase{"UnderJapaneseFolderPasses", "%J\\silent.ini", false,
                     "template=%R\\%J\\silent.ini", TemplateOutcome::Passes, ""},
        TemplateCase{"JapaneseNameInTheSetPasses", "set\\%J.ini", false, "template=%J.ini",
                     TemplateOutcome::Passes, ""},
        TemplateCase{"MissingShowsTheNameIntact", "%J\\silent.ini", false,
                     "template=%R\\%J\\missing.ini", TemplateOutcome::NotExist,
                     "%R\\%J\\MISSING.INI"},
        TemplateCase{"ReadOnlyShowsTheNameIntact", "%J\\ro.ini", true, "template=%R\\%J\\ro.ini",
                     TemplateOutcome::ReadOnly, "%R\\%J\\RO.INI"},
        // A name that ends in half a character cannot be given here: Wine's
        // conversion of the command line drops the stray byte before setup.exe
        // sees it. The host tests and the seam contract hold that case.
        TemplateCase{"JapaneseNameEndingInATrailByteE", "t\x83\x65.ini", false,
                     "template=%R\\t\x83\x65.ini", TemplateOutcome::Passes, ""}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.label); });

// ----- values cut inside a double-byte character --------------------------------------

// テ: lead byte 0x83, trail byte 0x65.
const std::string kTe = "\x83\x65";

std::string Times(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

std::wstring WideOf(const std::string& ansi) {
    wchar_t wide[1024] = L"";
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide, 1024);
    wide[1023] = L'\0';
    return wide;
}

TEST_F(JapaneseTest, LogNameOfMoreBytesThanATextHoldsExpandsWholeInUnicodeAndIsWritten) {
    // 265 characters in 520 bytes: the ANSI expansion could not hold it in a
    // text (its count of characters even said it fitted); the Unicode one holds
    // it whole. Each part stays within what a Unix file name may have.
    const std::string folder = "C:\\" + Times(kTe, 60);
    const std::string inner = folder + "\\" + Times(kTe, 60) + "\\" + Times(kTe, 60);
    const std::string name = inner + "\\" + Times(kTe, 75) + ".log";
    ASSERT_EQ(520u, name.size());
    ASSERT_FALSE(e2e::Exists(folder));
    ASSERT_TRUE(SetEnvironmentVariableA("E2E_LONG_LOG", name.c_str()));
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe", "LOG_FILE=%E2E_LONG_LOG%"});
    ArrangeClient(4, 91);
    InstallerRecordsStatus("installer", "1");

    WatchedRun run = Launch("/s");
    SetEnvironmentVariableA("E2E_LONG_LOG", nullptr);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    // Past MAX_PATH: asked with the wide call, as the launcher opened it.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(WideOf(name).c_str()))
        << "the log under its whole name";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesW(WideOf(name.substr(0, name.size() - 4)).c_str()))
        << "no file of a cut name";
    DeleteFileW(WideOf(name).c_str());
    RemoveDirectoryW(WideOf(inner).c_str());
    RemoveDirectoryW(WideOf(folder + "\\" + Times(kTe, 60)).c_str());
    e2e::RemoveTree(folder);
}

TEST_F(JapaneseTest, CutPostInstallCommandIsNeverRun) {
    // The installer's line is exactly 32,766 characters, the longest Windows
    // starts; Command1 has 32,766 single bytes and then "テテ", so its read
    // stops inside a character. setup.exe is started by a name shorter than
    // the installer's, so that its own line stays within the limit.
    const std::string arguments = std::string(32766 - 14, 'x');
    WriteJapaneseProfile({"Command1=cmd1.exe " + std::string(32766 - 9, 'a') + kTe + kTe});
    ArrangeClient(4, 91);
    InstallerRecordsStatus("installer", "1");

    // A relative program name is looked for from the caller's own folder.
    char caller[MAX_PATH * 2] = "";
    GetCurrentDirectoryA(sizeof caller, caller);
    ASSERT_TRUE(SetCurrentDirectoryA(SetDir().c_str()));
    WatchedRun run = RunWatched(".\\setup.exe " + arguments, SetDir());
    SetCurrentDirectoryA(caller);

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode) << "a command that cannot start is passed over";
    ASSERT_EQ(1u, StartsOf("installer").size());
    EXPECT_EQ(32766u, StartsOf("installer")[0].commandLine.size());
    EXPECT_EQ(std::vector<Record>{}, StartsOf("cmd1")) << "a cut command line was started";
}

TEST_F(JapaneseTest, CutMessageShowsOnlyTheProfilesBytes) {
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=missing.exe", "[1041]",
                  "PROGRAM_NOT_EXIST=" + std::string(510, 'a') + kTe + kTe + kTe});
    ArrangeClient(4, 91);

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(1u, run.exitCode);
    ASSERT_EQ(1u, run.boxes.size());
    // 510 letters, then the layout's line feed fills the box: no byte of no profile.
    EXPECT_EQ(std::string(510, 'a') + "\n", run.boxes[0].text);
}

// ア表.exe: the second byte of 表 is 0x5C.
const char kLauncherWith5C[] = "\x83\x41\x95\x5C.exe";

TEST_F(JapaneseTest, LauncherWhoseNameHoldsTheByte5CReadsItsOwnProfile) {
    ASSERT_TRUE(CopyFileA(LauncherPath().c_str(), InSet(kLauncherWith5C).c_str(), FALSE));
    WriteJapaneseProfile();
    ArrangeClient(4, 91);
    InstallerRecordsStatus("installer", "1");
    // The caller's folder holds a profile of its own, naming another program.
    e2e::WriteBytes(Elsewhere() + "\\nissetup.ini", "[GENERAL]\r\nPROGRAM_TO_LAUNCH=elsewhere.exe\r\n");

    WatchedRun run = LaunchLine("\"" + InSet(kLauncherWith5C) + "\" /s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(std::vector<Record>{Start("installer", "installer.exe /s")}, StartsOf("installer"));
}

// ----- a folder longer in the code page than the profile's path may be ---------------------

// 基 83 times, 83 times and 82 times under C:\: 501 bytes in the code page,
// 253 characters, so "<folder>\nissetup.ini" fits no 512-byte ANSI path
// while the folder itself is under MAX_PATH. The profile is read all the
// same: its UNATTENDED=1 passes the client's warning over and its log is
// written.
TEST_F(JapaneseTest, SetInAFolderOfManyKanjiStillReadsItsProfile) {
    std::string k83;
    for (int i = 0; i < 83; ++i) k83 += "\x8A\xEE";
    const std::string k82 = k83.substr(2);
    const std::string top = "C:\\" + k83;
    const std::string middle = top + "\\" + k83;
    const std::string staging = middle + "\\s";
    const std::string folder = middle + "\\" + k82;
    ASSERT_EQ(501u, folder.size());
    ASSERT_TRUE(CreateDirectoryA(top.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(middle.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(staging.c_str(), nullptr));
    // Filled under a short name, then renamed to its long one. The installer
    // stays in the set: a program path in the long folder would pass MAX_PATH.
    ASSERT_TRUE(CopyFileA(LauncherPath().c_str(), (staging + "\\s.exe").c_str(), FALSE));
    const std::string log = Root() + "\\long.log";
    e2e::WriteBytes(staging + "\\nissetup.ini", "[GENERAL]\r\nPROGRAM_TO_LAUNCH=" +
                                                    InSet("installer.exe") +
                                                    "\r\nUNATTENDED=1\r\nLOG_FILE=" + log +
                                                    "\r\n");
    ASSERT_TRUE(MoveFileA(staging.c_str(), folder.c_str()));
    ArrangeClient(4, 79);
    InstallerRecordsStatus("installer", "1");

    WatchedRun run = LaunchLine("\"" + folder + "\\s.exe\" /s");

    for (const char* name : {"\\s.exe", "\\nissetup.ini"})
        DeleteFileA((folder + name).c_str());
    RemoveDirectoryA(folder.c_str());
    RemoveDirectoryA(middle.c_str());
    RemoveDirectoryA(top.c_str());
    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{}, run.boxes) << "UNATTENDED=1 came from the profile";
    EXPECT_EQ(0u, run.exitCode);
    ASSERT_EQ(1u, StartsOf("installer").size());
    EXPECT_EQ(InSet("installer.exe") + " /s", StartsOf("installer")[0].commandLine);
    const std::vector<std::string> texts = e2e::Texts(e2e::ParseLog(e2e::ReadBytes(log)));
    ASSERT_FALSE(texts.empty()) << "LOG_FILE came from the profile";
    EXPECT_NE(std::string::npos,
              texts[0].find(" started: " + e2e::Utf8OfAnsi(folder) + "\\s.exe; profile path too "
                            "long in the code page for folder " + e2e::Utf8OfAnsi(folder) +
                            ", named "))
        << texts[0];
    EXPECT_EQ("exit code 0: success", texts.back());
}

}  // namespace
