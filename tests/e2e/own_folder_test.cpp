// Its own set in a folder the code page cannot spell, started by a Unicode
// caller (Explorer, a distribution agent) from a folder that holds a decoy
// profile and program; and arguments the code page cannot carry, handed to
// the installer whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

using e2e::Record;


namespace {

std::wstring Wide(const std::string& utf8) {
    std::wstring text(utf8.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0],
                                      static_cast<int>(text.size()));
    text.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return text;
}

// The UTF-8 of an ASCII path is the path.
std::string Utf8OfAscii(const std::string& ascii) { return ascii; }

// How the code page spells text: without best fit, or with it.
std::string Spelled(const std::string& utf8, bool bestFit) {
    const std::wstring wide = Wide(utf8);
    char buffer[1024] = "";
    WideCharToMultiByte(CP_ACP, bestFit ? 0 : WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, buffer,
                        sizeof buffer, nullptr, nullptr);
    return buffer;
}

// Whether the ANSI code page names text exactly.
bool CodePageSpells(const std::string& utf8) {
    const std::string ansi = Spelled(utf8, false);
    wchar_t back[1024] = L"";
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, back, 1024);
    return Wide(utf8) == back;
}

std::string ReadWide(const std::string& utf8Path) {
    HANDLE file = CreateFileW(Wide(utf8Path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

void WriteWide(const std::string& utf8Path, const std::string& bytes, bool readOnly = false) {
    HANDLE file = CreateFileW(Wide(utf8Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << utf8Path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (readOnly) {
        ASSERT_TRUE(SetFileAttributesW(Wide(utf8Path).c_str(), FILE_ATTRIBUTE_READONLY));
    }
}

class OwnFolderTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        AddStandIn("installer.exe");
        ArrangeClient(4, 91);
        InstallerRecordsStatus("installer", "1");
        // Where the caller stands: a profile of its own and its program.
        e2e::WriteBytes(Elsewhere() + "\\nissetup.ini",
                        "[GENERAL]\r\nPROGRAM_TO_LAUNCH=decoy.exe\r\nUNATTENDED=1\r\n");
        ASSERT_TRUE(CopyFileA(e2e::Built().recorderExe.c_str(),
                              (Elsewhere() + "\\decoy.exe").c_str(), FALSE));
    }

    void TearDown() override {
        // The harness walks the scratch root in ANSI: the set goes back first.
        if (!movedTo_.empty())
            MoveFileW(Wide(movedTo_).c_str(), Wide(Utf8OfAscii(SetDir())).c_str());
        for (const std::string& folder : madeFolders_) {
            DeleteFileW(Wide(folder + "\\nissetup.ini").c_str());
            DeleteFileW(Wide(folder + "\\decoy.exe").c_str());
            RemoveDirectoryW(Wide(folder).c_str());
        }
        for (const std::string& file : madeFiles_) {
            SetFileAttributesW(Wide(file).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(Wide(file).c_str());
        }
        LauncherTest::TearDown();
    }

    // The set, as it stands, moves to this UTF-8 folder below the root.
    void MoveSetToUnicode(const std::string& folder) {
        movedTo_ = Utf8OfAscii(Root()) + "\\" + folder;
        ASSERT_TRUE(MoveFileW(Wide(Utf8OfAscii(SetDir())).c_str(), Wide(movedTo_).c_str()))
            << GetLastError();
    }

    // A folder beside the set with a decoy profile and program.
    void AddDecoyFolder(const std::string& utf8Folder) {
        ASSERT_TRUE(CreateDirectoryW(Wide(utf8Folder).c_str(), nullptr)) << GetLastError();
        madeFolders_.push_back(utf8Folder);
        WriteWide(utf8Folder + "\\nissetup.ini",
                  "[GENERAL]\r\nPROGRAM_TO_LAUNCH=decoy.exe\r\nUNATTENDED=1\r\n");
        ASSERT_TRUE(CopyFileW(Wide(e2e::Built().recorderExe).c_str(),
                              Wide(utf8Folder + "\\decoy.exe").c_str(), FALSE));
    }

    void AddUnicodeFile(const std::string& utf8Path, bool readOnly) {
        madeFiles_.push_back(utf8Path);
        WriteWide(utf8Path, "[Silent]\r\n", readOnly);
    }

    WatchedRun LaunchAsUnicodeCaller(const std::string& utf8Line) {
        WatchOptions options;
        options.unicodeCaller = true;
        return LaunchLine(utf8Line, options);
    }

    std::string movedTo_;
    std::vector<std::string> madeFolders_;
    std::vector<std::string> madeFiles_;
};

// ----- the set in a folder the code page cannot spell --------------------------------

class OwnFolderNameTest : public OwnFolderTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(OwnFolderNameTest, SetRunsItsOwnInstallerNeverTheCallersNorANeighbours) {
    const std::string folder = GetParam();
    if (CodePageSpells(folder))
        GTEST_SKIP() << "code page " << GetACP() << " spells this folder";
    // Where best fit spells it as another name (932: "Übung" as "Ubung"),
    // that neighbour holds a decoy too.
    const std::string bestFit = Spelled(folder, true);
    const bool neighbour = bestFit.find('?') == std::string::npos;
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe", "LOG_FILE=setup.log"});
    MoveSetToUnicode(folder);
    if (neighbour) AddDecoyFolder(Utf8OfAscii(Root()) + "\\" + bestFit);

    WatchedRun run = LaunchAsUnicodeCaller("\"" + movedTo_ + "\\setup.exe\" /s");

    ASSERT_TRUE(e2e::Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(StartsOf("decoy").empty());
    const std::vector<Record> starts = StartsOf("installer");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("installer.exe /s", starts[0].commandLine);
    EXPECT_EQ(movedTo_, starts[0].wideDirectory);
    // Wine makes a short name for every long one: the profile is read by it.
    const std::vector<std::string> log = e2e::Texts(e2e::ParseLog(ReadWide(movedTo_ + "\\setup.log")));
    ASSERT_FALSE(log.empty());
    // The folder whole, in UTF-8; then as the code page spells it.
    const std::string spelledFolder = Spelled(movedTo_, false);
    EXPECT_NE(std::string::npos,
              log[0].find(" started: " + movedTo_ + "\\setup.exe; code page lacks folder " +
                          e2e::Utf8OfAnsi(spelledFolder) + ", named "))
        << log[0];
    bool shortProfile = false;
    for (const std::string& line : log)
        shortProfile = shortProfile || (line.rfind("profile ", 0) == 0 &&
                                        line.find("~") != std::string::npos &&
                                        line.find("\\nissetup.ini: found") != std::string::npos);
    EXPECT_TRUE(shortProfile);
}

INSTANTIATE_TEST_SUITE_P(Folders, OwnFolderNameTest,
                         ::testing::Values("Установка", "Łódź", "Prüfung", "Übung"));

// ----- arguments the code page cannot carry -----------------------------------------------

TEST_F(OwnFolderTest, CyrillicArgumentsAndTemplateReachTheInstallerWhole) {
    if (CodePageSpells("Программы"))
        GTEST_SKIP() << "code page " << GetACP() << " spells Cyrillic";
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe"});
    const std::string templatePath = Utf8OfAscii(Root()) + "\\Шаблон.ini";
    AddUnicodeFile(templatePath, false);
    const std::string arguments = "INSTALLDIR=C:\\Программы TEMPLATE=" + templatePath;

    WatchedRun run = LaunchAsUnicodeCaller("\"" + LauncherPath() + "\" " + arguments);

    ASSERT_TRUE(e2e::Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(run.boxes.empty());
    const std::vector<Record> starts = StartsOf("installer");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("installer.exe " + arguments, starts[0].wideCommandLine);
    EXPECT_EQ("installer.exe " + Spelled(arguments, true), starts[0].commandLine);
    EXPECT_EQ(SetDir(), starts[0].directory);
}

TEST_F(OwnFolderTest, ReadOnlyTemplateOfACyrillicNameIsRefusedByThatName) {
    if (CodePageSpells("Шаблон"))
        GTEST_SKIP() << "code page " << GetACP() << " spells Cyrillic";
    WriteProfile({"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe"});
    const std::string templatePath = Utf8OfAscii(Root()) + "\\Шаблон.ini";
    AddUnicodeFile(templatePath, true);

    WatchedRun run = LaunchAsUnicodeCaller("\"" + LauncherPath() + "\" TEMPLATE=" + templatePath);

    ASSERT_TRUE(e2e::Finished(run));
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ((std::vector<SeenBox>{{"Corvalin Tessarin Backup Installation",
                                     "The template file for silent installation is read only.\n"
                                     "Please make the file writable\nTemplate File=>" +
                                         e2e::Upper(Root()) + "\\??????.INI (Unicode name)"}}),
              run.boxes);
    EXPECT_TRUE(StartsOf("installer").empty());
}

}  // namespace
