// The record of every run on a real system: the default log, NONE, the
// fallback from a LOG_FILE that cannot be used, UTF-8, the size cap and
// CMTrace's layout.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

using e2e::Finished;
using e2e::LogLine;
using e2e::ParseLog;
using e2e::Texts;

namespace {

// The UTF-8 byte order mark is three bytes long: hence the compare(0, 3, ...) calls below, and the
// search from offset 3 for a second one.
const char kMark[] = "\xEF\xBB\xBF";

// Where every elevated run without LOG_FILE logs: the system's own folder,
// not %SystemRoot%, which a caller can set.
std::string DefaultLog() {
    char folder[MAX_PATH] = "";
    // The call returns the length without the terminator, the size it needs when the buffer is too
    // short, or 0 on failure, so only a length above 0 and below the buffer's size means the path
    // is there. EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
    const UINT length = GetSystemWindowsDirectoryA(folder, sizeof folder);
    EXPECT_TRUE(length > 0 && length < sizeof folder);
    return std::string(folder) + "\\Logs\\Software\\nissetup.log";
}

class LogRecordTest : public e2e::LauncherTest {
protected:
    void SetUp() override {
        if (!SetUpWithStandIns({"installer.exe"})) return;
        ArrangeClient(4, 91);
        InstallerRecordsStatus("installer", "1");
    }
    // The given lines follow directly after the keys of [GENERAL], so they must belong to that
    // section; a section header among them would end it.
    void Profile(const std::vector<std::string>& general) {
        std::vector<std::string> lines = {"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe"};
        lines.insert(lines.end(), general.begin(), general.end());
        WriteProfile(lines);
    }
    // Launches setup.exe /s, noting the time first.
    WatchedRun LaunchNoted() {
        SYSTEMTIME now;
        GetLocalTime(&now);
        char text[32];
        // Zero-padded with the year first, so that comparing two stamps as strings compares their
        // times. The layout has to stay that of the log's own stamps, as in 2026-01-02
        // 03:04:05.006: 23 characters, which fit in the 32.
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear,
                      now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
        // Taken before the launch: a later time could be past the run's first stamps, and TextsOf
        // would drop those lines.
        launched_ = text;
        return Launch("/s");
    }
    // The lines of one run in the default log, which every run of the suite
    // without LOG_FILE shares: those of its process id stamped after it was
    // launched (an id is another process's only before or after), in the log
    // or, where a run moved it aside meanwhile, in its .lo_.
    std::vector<std::string> TextsOf(const std::string& log, unsigned long processId) const {
        std::vector<std::string> texts;
        // Only the last letter changes: nissetup.log gives nissetup.lo_. That file is read first
        // because its lines are the older ones, so front() and back() of the result are the run's
        // first and last lines.
        const std::string aside = log.substr(0, log.size() - 1) + "_";
        for (const std::string& file : {aside, log}) {
            // Another run may be writing: its last batch may not be whole yet.
            std::string bytes = e2e::ReadBytes(file);
            // Keeps everything up to and including the last line end: with five letters, a line
            // end and two more letters, end is 5 and 7 bytes stay. Without a line end nothing is
            // kept.
            const size_t end = bytes.rfind("\r\n");
            bytes.resize(end == std::string::npos ? 0 : end + 2);
            for (const LogLine& line : ParseLog(bytes))
                if (line.processId == processId && line.stamp >= launched_)
                    texts.push_back(line.text);
        }
        return texts;
    }

private:
    // Local time of the latest LaunchNoted. It is empty before the first one, and an empty string
    // sorts before every stamp, so TextsOf would then go by the process id alone.
    std::string launched_;
};

TEST_F(LogRecordTest, RunWithoutLogFileLogsInTheWindowsFoldersLogs) {
    Profile({});

    WatchedRun run = LaunchNoted();

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    const std::string log = DefaultLog();
    // compare gives 0 only for equality, so a log shorter than the mark fails here too.
    EXPECT_EQ(0, e2e::ReadBytes(log).compare(0, 3, kMark)) << "a log of this version";
    const std::vector<std::string> texts = TextsOf(log, run.processId);
    // ASSERT, not EXPECT: front() and back() below must not be called on an empty vector.
    ASSERT_GE(texts.size(), 3u) << log;
    EXPECT_EQ("setup.exe 1.0.0.0 started: " + LauncherPath(), texts.front());
    EXPECT_EQ("exit code 0: success", texts.back());
}

TEST_F(LogRecordTest, NoneWritesNoLog) {
    Profile({"LOG_FILE=None"});

    WatchedRun run = LaunchNoted();

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    // Other runs write to this log as well, so the check is not that it is missing or unchanged,
    // but that it has no line of this process since its launch.
    EXPECT_EQ(std::vector<std::string>{}, TextsOf(DefaultLog(), run.processId));
}

TEST_F(LogRecordTest, LogFileUnderALinkSendsTheRunToTheDefaultLog) {
    if (!e2e::UnderWine()) GTEST_SKIP() << "makes the link with the Unix ln";
    e2e::MakeDirectories(Root() + "\\target");
    const std::string linkPath = Root() + "\\link";
    ASSERT_TRUE(e2e::RunUnixCommand("Z:\\bin\\ln -s " + e2e::UnixNameOf(Root() + "\\target") + " " +
                                        e2e::UnixNameOf(Root()) + "/link",
                                    [&] { return e2e::Exists(linkPath); }));
    // The link is a folder on the path, not the log file itself, and run.log does not exist yet.
    Profile({"LOG_FILE=" + linkPath + "\\run.log"});

    WatchedRun run = LaunchNoted();

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_FALSE(e2e::Exists(Root() + "\\target\\run.log")) << "the log followed the link";
    const std::vector<std::string> texts = TextsOf(DefaultLog(), run.processId);
    ASSERT_GE(texts.size(), 2u);
    // The refusal is the run's first line, ahead of the usual opening line, which therefore moves
    // to index 1.
    EXPECT_EQ("LOG_FILE \"" + linkPath +
                  "\\run.log\" not used: a folder on its path is a link or no folder; this run "
                  "logs here",
              texts[0]);
    EXPECT_EQ("setup.exe 1.0.0.0 started: " + LauncherPath(), texts[1]);
    // Without -r, rm takes away the link itself and leaves the folder it points to.
    EXPECT_TRUE(e2e::RunUnixCommand("Z:\\bin\\rm " + e2e::UnixNameOf(Root()) + "/link",
                                    [&] { return !e2e::Exists(linkPath); }));
}

TEST_F(LogRecordTest, LogFileInAFolderThatCannotBeMadeSendsTheRunToTheDefaultLog) {
    // A folder name of 300 characters: no file system takes more than 255.
    const std::string logFile = Root() + "\\" + std::string(300, 'n') + "\\run.log";
    Profile({"LOG_FILE=" + logFile});

    WatchedRun run = LaunchNoted();

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    const std::vector<std::string> texts = TextsOf(DefaultLog(), run.processId);
    ASSERT_GE(texts.size(), 2u);
    // rfind with position 0 tries only the start of the text, so 0 means "begins with". The prefix
    // stops before the error number, which may be any; the rest of the line is looked for
    // separately.
    EXPECT_EQ(0u, texts[0].rfind("LOG_FILE \"" + logFile + "\" not used: it could not be opened "
                                 "(Windows error ", 0))
        << texts[0];
    EXPECT_NE(std::string::npos, texts[0].find("); this run logs here")) << texts[0];
    EXPECT_EQ("setup.exe 1.0.0.0 started: " + LauncherPath(), texts[1]);
}

TEST_F(LogRecordTest, FullLogIsMovedToItsLoNameAndANewOneBegun) {
    const std::string log = Root() + "\\setup.log";
    // 3 bytes of mark, 2045 letters and 2 of line end make 2050 bytes, just over the 2048 of
    // LOG_MAX_KB=2.
    const std::string full = std::string(kMark) + std::string(2045, 'x') + "\r\n";
    e2e::WriteBytes(log, full);
    // With the .lo_ name already taken, moving the log aside has to replace a file, not just
    // rename to a free name.
    e2e::WriteBytes(Root() + "\\setup.lo_", "an older one");
    Profile({"LOG_FILE=" + log, "LOG_MAX_KB=2"});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(full, e2e::ReadBytes(Root() + "\\setup.lo_")) << "the older .lo_ is replaced";
    const std::string bytes = e2e::ReadBytes(log);
    EXPECT_EQ(0, bytes.compare(0, 3, kMark));
    const std::vector<std::string> texts = Texts(ParseLog(bytes));
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ("log moved aside to " + Root() + "\\setup.lo_: 2 KB, at or above LOG_MAX_KB=2; this "
              "file is begun",
              texts[0]);
    EXPECT_EQ("setup.exe 1.0.0.0 started: " + LauncherPath(), texts[1]);
}

TEST_F(LogRecordTest, LogBelowTheCapIsAppendedTo) {
    const std::string log = Root() + "\\setup.log";
    // A few dozen bytes that start with the mark: neither size nor encoding gives a reason to move
    // this log aside.
    const std::string earlier = std::string(kMark) + "2026-01-02 03:04:05.006 [99] exit code 1\r\n";
    e2e::WriteBytes(log, earlier);
    Profile({"LOG_FILE=" + log});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_FALSE(e2e::Exists(Root() + "\\setup.lo_"));
    const std::string bytes = e2e::ReadBytes(log);
    // The earlier bytes must still stand unchanged at the very start, with the new run's lines
    // after them.
    EXPECT_EQ(0u, bytes.rfind(earlier, 0));
    EXPECT_EQ(std::string::npos, bytes.find(kMark, 3)) << "one mark";
}

TEST_F(LogRecordTest, AnsiLogOfAnEarlierVersionIsMovedAside) {
    const std::string log = Root() + "\\setup.log";
    // "Übung" in code page 1252, as an earlier version wrote it.
    const std::string ansi = "2026-01-02 03:04:05.006 [99] template \"C:\\\xDC" "BUNG.INI\"\r\n";
    // These bytes have no mark and are not valid UTF-8 either: DC opens a two-byte sequence, and
    // the letter B after it cannot continue one.
    e2e::WriteBytes(log, ansi);
    Profile({"LOG_FILE=" + log});

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(ansi, e2e::ReadBytes(Root() + "\\setup.lo_"));
    const std::vector<std::string> texts = Texts(ParseLog(e2e::ReadBytes(log)));
    ASSERT_FALSE(texts.empty());
    // The size is given in whole kilobytes, so this short file counts as 0 KB: the encoding moved
    // it, not the cap.
    EXPECT_EQ("log moved aside to " + Root() + "\\setup.lo_: 0 KB, not written in UTF-8 (an "
              "earlier version's log); this file is begun",
              texts[0]);
}

TEST_F(LogRecordTest, ArgumentsOutsideTheCodePageAreLoggedWholeInUtf8) {
    if (GetACP() != 1252) GTEST_SKIP() << "the case of code page 1252";
    const std::string log = Root() + "\\setup.log";
    Profile({"LOG_FILE=" + log});

    // "Юникод" and "Łódź": neither is spelled by code page 1252.
    WatchOptions unicodeCaller;
    unicodeCaller.unicodeCaller = true;
    // The last literal is split before the d because a hex escape takes in every hex digit that
    // follows: unsplit, B3 and d would be read as one value too large for a char.
    WatchedRun run = LaunchLine("\"" + LauncherPath() +
                                    "\" COMPANY=\xD0\xAE\xD0\xBD\xD0\xB8\xD0\xBA\xD0\xBE\xD0\xB4 "
                                    "CITY=\xC5\x81\xC3\xB3" "d\xC5\xBA",
                                unicodeCaller);

    ASSERT_TRUE(Finished(run));
    const std::vector<std::string> texts = Texts(ParseLog(e2e::ReadBytes(log)));
    // The whole line must match byte for byte, so a letter replaced by a question mark or a
    // lookalike fails.
    EXPECT_NE(texts.end(),
              std::find(texts.begin(), texts.end(),
                        "arguments: COMPANY=\xD0\xAE\xD0\xBD\xD0\xB8\xD0\xBA\xD0\xBE\xD0\xB4 "
                        "CITY=\xC5\x81\xC3\xB3" "d\xC5\xBA"));
}

TEST_F(LogRecordTest, CmtraceLinesParseWithTheirTypes) {
    const std::string log = Root() + "\\setup.log";
    Profile({"LOG_FILE=" + log, "LOG_FORMAT=CMTRACE", "EXIT_CODES=DETAILED", "UNATTENDED=1"});
    // Undoes part of what SetUp arranged, so it has to come after it and before the launch. Both
    // registry views are cleared; a key may be missing from one, so the results are not checked.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Novell");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\Novell");

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(15613u, run.exitCode);
    const std::vector<LogLine> lines = ParseLog(e2e::ReadBytes(log));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("setup.exe 1.0.0.0 started: " + LauncherPath(), lines.front().text);
    // CMTrace's types are 1 for information, 2 for a warning and 3 for an error.
    EXPECT_EQ(1, lines.front().type);
    EXPECT_EQ(run.processId, lines.front().processId);
    int warnings = 0;
    // The comparison adds 1 or 0, so the line has to be there with type 2: if it is missing or has
    // another type, the sum stays 0.
    for (const LogLine& line : lines)
        if (line.text == "message boxes: passed over, UNATTENDED is set") warnings += line.type == 2;
    EXPECT_EQ(1, warnings) << "a box passed over is a warning";
    EXPECT_EQ("exit code 15613: network client not installed", lines.back().text);
    EXPECT_EQ(3, lines.back().type);
    // The last line but one; the check for at least three lines above keeps this index in range.
    EXPECT_EQ(0u, lines[lines.size() - 2].text.rfind("message box NOVELL_NOT_EXIST passed over", 0));
    EXPECT_EQ(3, lines[lines.size() - 2].type) << "the line that stops the run";
}

// One refused [GENERAL] line and the full text of the message box it must bring up.
struct BadLogSettingCase {
    const char* line;
    const char* box;
};

class BadLogSettingTest : public LogRecordTest,
                          public ::testing::WithParamInterface<BadLogSettingCase> {};

TEST_P(BadLogSettingTest, StopsWithItsCodeInBothModes) {
    for (const bool detailed : {false, true}) {
        // The profile is written anew for each mode, so the second pass does not see the first
        // one's EXIT_CODES line.
        Profile({GetParam().line, detailed ? "EXIT_CODES=DETAILED" : "EXIT_CODES="});

        WatchedRun run = Launch("/s");

        ASSERT_TRUE(Finished(run));
        EXPECT_EQ(detailed ? 1610u : 1u, run.exitCode);
        // A failed ASSERT leaves the whole test, so the second mode is then not tried; without it,
        // boxes[0] could be read from an empty list.
        ASSERT_EQ(1u, run.boxes.size());
        EXPECT_EQ(GetParam().box, run.boxes[0].text);
        EXPECT_TRUE(StartsOf("installer").empty());
    }
}

// 1MB begins with a digit, so it also shows that a number followed by letters is refused as a
// whole and not read as 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadLogSettingTest,
    ::testing::Values(
        BadLogSettingCase{"LOG_MAX_KB=1MB",
                          "The value \"1MB\" of LOG_MAX_KB in [GENERAL] of nissetup.ini is not a "
                          "whole number of kilobytes.\nSetup has changed nothing."},
        BadLogSettingCase{"LOG_FORMAT=xml",
                          "The value \"xml\" of LOG_FORMAT in [GENERAL] of nissetup.ini is not "
                          "PLAIN or CMTRACE.\nSetup has changed nothing."}));

}  // namespace
