#include "launcher_fixture.h"

#include <cstring>

#include "launcher/launcher.h"
#include "profile/message_report.h"
#include "profile/profile.h"
#include "state/version_markers.h"

using namespace scripted;

const char* const kProfileFile = "C:\\Set\\nissetup.ini";
const char* const kStatusFile =
    "C:\\Program Files\\Common Files\\Novell\\ni\\data\\TessarinStatus.ini";
const char* const kZipPattern = ".\\install\\zip\\*.zip";
const char* const kWindowsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char* const kClientKey = "SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion";
const char* const kDefaultTitle = "Corvalin Tessarin Backup Installation";
const char* const kEventSourceKey =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Corvalin Tessarin Setup";

void LauncherTest::SetUp() {
    ResetWorld();
    // The process-wide values are empty when a process starts.
    std::memset(ProfilePath, 0, sizeof ProfilePath);
    std::memset(LanguageSection, 0, sizeof LanguageSection);
    std::memset(MessageTitle, 0, sizeof MessageTitle);
    std::memset(CommonFilesDir, 0, sizeof CommonFilesDir);
    // Scripted as the 64-bit Windows nearly every machine runs.
    SetRegistryDword("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "UBR", 3803);

    World& w = world();
    w.modulePath = "C:\\Set\\setup.exe";
    w.currentDir = "C:\\Users\\Me";
    w.languageId = 1033;
    w.displayBits = 32ul;
    SetRegistryString(kWindowsKey, "CommonFilesDir", "C:\\Program Files\\Common Files");
    ClientVersion(4, 91);
    Status("1");
    // An earlier run registered the event source.
    SetRegistryString(kEventSourceKey, "EventMessageFile", "%SystemRoot%\\System32\\EventCreate.exe");
    SetRegistryDword(kEventSourceKey, "TypesSupported", 7);
    SetRegistryDword(kEventSourceKey, "CustomSource", 1);
}

void LauncherTest::TearDown() {
    // Checked here and not after a run, so tests that call a launcher function directly are
    // covered too.
    EXPECT_EQ(world().faults, std::vector<std::string>{});
}

std::vector<std::string> LauncherTest::LogLinesOf(const std::string& upperPath) {
    static const char stamp[] = "2026-12-18 09:05:07.042 [4242] ";
    auto file = world().writtenFiles.find(upperPath);
    if (file == world().writtenFiles.end()) return {"<no file " + upperPath + ">"};
    std::vector<std::string> lines;
    const std::string& bytes = file->second.bytes;
    // The UTF-8 mark the file begins with is no line.
    for (size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; at < bytes.size();) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back("<unterminated: " + bytes.substr(at) + ">");
            break;
        }
        std::string line = bytes.substr(at, end - at);
        if (line.compare(0, sizeof stamp - 1, stamp) == 0)
            lines.push_back(line.substr(sizeof stamp - 1));
        else
            lines.push_back("<unstamped: " + line + ">");
        at = end + 2;
    }
    return lines;
}

int LauncherTest::Run(const std::string& args) {
    // The blank is added even when args is empty, and the same args text goes to RunLauncher, so
    // the two views of the arguments agree.
    return RunWithCommandLine("\"C:\\Set\\setup.exe\" " + args, args);
}

int LauncherTest::RunWithCommandLine(const std::string& commandLine, const std::string& args) {
    world().commandLine = commandLine;
    int exitCode = RunLauncher(args.c_str());
    ExpectCleanRun();
    return exitCode;
}

void LauncherTest::Profile(const std::string& section, const std::string& key,
                           const std::string& value) {
    SetIniValue(kProfileFile, section, key, value);
}

void LauncherTest::Status(const std::string& value) {
    SetIniValue(kStatusFile, "Tessarin", "InstallStatus", value);
}

void LauncherTest::ZipEntries(const std::vector<std::string>& names) {
    // Assigns the whole listing, so a second call replaces the names and does not add to them.
    world().listings[kZipPattern] = names;
}

void LauncherTest::ClientVersion(unsigned long major, unsigned long minor) {
    SetRegistryDword(kClientKey, "MajorVersion", major);
    SetRegistryDword(kClientKey, "MinorVersion", minor);
}

void LauncherTest::EndsWith(const std::string& commandLine, unsigned long exitCode) {
    // The key is the exact command line. A run without arguments starts "install.cmd " with a
    // trailing blank, and the key needs that blank too.
    world().exitCodes[commandLine] = exitCode;
}

void LauncherTest::InstallerWritesStatus(const std::string& commandLine, const std::string& value) {
    // The value is captured by copy because the hook runs later, during Run, when the caller's
    // string may be gone.
    world().onProcessEnd[commandLine] = [value](World&) {
        SetIniValue(kStatusFile, "Tessarin", "InstallStatus", value);
        TouchFile(kStatusFile, 30 + value.size());
    };
}

std::vector<std::string> LauncherTest::StartedCommandLines() const {
    std::vector<std::string> lines;
    // TheWorld() is called directly because world() is not a const member and cannot be used from
    // these const methods.
    for (const ProcessStart& p : TheWorld().processes) lines.push_back(p.commandLine);
    return lines;
}

std::vector<std::string> LauncherTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const Box& b : TheWorld().boxes) texts.push_back(b.text);
    return texts;
}

std::vector<std::string> LauncherTest::ProfileReadsOf(const std::string& file) const {
    std::vector<std::string> reads;
    for (const ProfileRead& r : TheWorld().profileReads) {
        if (r.file == file) reads.push_back(r.section + "/" + r.key);
    }
    return reads;
}

// Returns the first match, or null if there was none. The pointer leads into the world's own
// record, so use it before the next run or reset.
const ProcessStart* LauncherTest::StartOf(const std::string& commandLine) const {
    for (const ProcessStart& p : TheWorld().processes) {
        if (p.commandLine == commandLine) return &p;
    }
    return nullptr;
}

void LauncherTest::ExpectCleanRun() {
    EXPECT_EQ(OpenKeyPaths(), std::vector<std::string>{}) << "registry keys left open";
    EXPECT_EQ(OpenHandleLabels(), std::vector<std::string>{}) << "handles left open";
    int firstBox = IndexOf(Call::MessageBox);
    // Outside its own folder no profile is read: its one box has the built-in caption.
    if (firstBox >= 0 && world().profileReads.empty()) {
        EXPECT_EQ(world().boxes[0].caption, kDefaultTitle);
    } else if (firstBox >= 0) {
        // Built from the scripted language, so a test that changes languageId is still checked:
        // 1033 gives "1033/MESSAGE_TITLE".
        std::string titleRead = std::to_string(world().languageId) + "/MESSAGE_TITLE";
        int title = IndexOf(Call::ReadProfile, titleRead);
        // IndexOf gives -1 for a call that never happened, which would pass the comparison below,
        // so presence is checked first.
        EXPECT_GE(title, 0) << "a box was shown but the caption was never read";
        EXPECT_LT(title, firstBox) << "a box was shown before the caption was read";
    }
}

void LauncherTest::ExpectStartedInLauncherDirectory(const std::string& commandLine) const {
    const ProcessStart* start = StartOf(commandLine);
    ASSERT_NE(start, nullptr) << commandLine << " was not started";
    EXPECT_EQ(start->workingDirectory, ".");
    // Suspended until it has joined the run's job, where there is one.
    EXPECT_EQ(start->creationFlags & ~0x4ul, 0x20ul) << "NORMAL_PRIORITY_CLASS";
}
