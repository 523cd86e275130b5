// The record every run leaves: the default log, NONE, the fallback from a
// LOG_FILE that cannot be used, UTF-8, the size cap and CMTrace's layout.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "launcher_fixture.h"
#include "test_text.h"

using namespace scripted;
using Lines = std::vector<std::string>;
using testtext::Upper;

namespace {

// Runs the launcher against a scripted Windows and checks the record it leaves: the bytes of its
// log, the folders and renames it made, and the event it reports. Each test starts from the set-up
// of LogRecordTest, writes [GENERAL] keys or breaks part of the world, and then calls Run. The
// arranging has to come first, because the run takes its settings and its failures from that
// world. LogLinesOf gives the lines without their stamps, while RawLines keeps them whole for the
// tests of the layout. The table-driven suites use one test body for a list of cases, and the case
// names become test names.
const char kMark[] = "\xEF\xBB\xBF";
// The scripted world files what was written under the path in capitals, so the lookups need this
// spelling even though log lines and events show the path in mixed case.
const char kSystemLog[] = "C:\\WINDOWS\\LOGS\\SOFTWARE\\NISSETUP.LOG";
const char kTempLog[] = "C:\\USERS\\ME\\APPDATA\\LOCAL\\TEMP\\NISSETUP.LOG";
const char kMarker[] = "C:\\Program Files\\Common Files\\Novell\\ni\\base.ver";

class LogRecordTest : public LauncherTest {
protected:
    // C:\Windows\Logs is left out of the folders made here, so that a run logging there has to
    // make it. Adding it would empty the madeFolders list that the default log's cases expect.
    void SetUp() override {
        // The base set-up builds the healthy machine that the lines below change, so it has to run
        // first.
        LauncherTest::SetUp();
        // The folders a real machine has: the default log's, the account's
        // temporary folder, and the installation set's.
        world().windowsFolder = u"C:\\Windows";
        // The path ends in a backslash, as GetTempPath returns it. The expected kTempLog has a
        // single separator before the file name.
        world().tempFolder = u"C:\\Users\\Me\\AppData\\Local\\Temp\\";
        for (const char* folder : {"C:\\Windows", "C:\\Users", "C:\\Users\\Me",
                                   "C:\\Users\\Me\\AppData", "C:\\Users\\Me\\AppData\\Local",
                                   "C:\\Users\\Me\\AppData\\Local\\Temp"})
            AddFolder(folder);
        world().writableFolders = {"C:\\SET", "C:\\LOGS"};
        // The status belongs to this exact command line. The tests here that expect exit code 0
        // therefore all start the launcher with /s; other arguments give another command line, for
        // which no status is scripted.
        InstallerWritesStatus("install.cmd /s", "1");
    }
    // Indexing adds an empty record for a path nobody wrote, so a log that does not exist reads as
    // "". For the same reason, call this only after a check that writtenFiles is empty, not before
    // it.
    const std::string& Bytes(const std::string& upperPath) {
        return world().writtenFiles[upperPath].bytes;
    }
    std::string EventText() {
        // A run is to report exactly one event. With none or several, this text makes the
        // comparison fail readably instead of indexing an empty list or hiding the surplus.
        if (world().reportedEvents.size() != 1) return "<not one event>";
        const std::u16string& text = world().reportedEvents[0].text;
        return Utf8(text);
    }
};

// --- where the log goes without LOG_FILE ---------------------------------------------------

struct DefaultCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within the suite.
    const char* name;
    const char* logFile;           // nullptr: no key
    unsigned long elevated;
    const char* existingFolder;    // a folder of the way that is already there, or nullptr
    const char* log;               // where it lands, upper case
    Lines madeFolders;             // path, each with the access its parent passes on
    const char* madeLine;          // the log's "log folder made" line, or "" for none
    const char* event;             // the event's text
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class DefaultLogTest : public LogRecordTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultLogTest, RunWithoutALogFileLogsWhereTheFleetLooks) {
    const DefaultCase& c = GetParam();
    // A null pointer leaves the key out of the profile, while "" writes the key with an empty
    // value. Both are expected to lead to the default log.
    if (c.logFile) Profile("GENERAL", "LOG_FILE", c.logFile);
    world().elevated = c.elevated;
    if (c.existingFolder) {
        AddFolder(c.existingFolder);
        // The Software folder below is added too, so the whole way to the log exists and the
        // expected list of made folders is empty.
        AddFolder(std::string(c.existingFolder) + "\\Software");
    }

    EXPECT_EQ(Run("/s"), 0);

    const std::string& bytes = Bytes(c.log);
    // compare with a length of 3 looks at the first three bytes only. An empty log gives a plain
    // mismatch here, not an exception.
    EXPECT_EQ(bytes.compare(0, 3, kMark), 0) << "a new log begins with the UTF-8 mark";
    const Lines lines = LogLinesOf(c.log);
    // Guards front(), back() and lines[1] below, which would be undefined on a shorter log.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "setup.exe 1.0.0.0 started: C:\\Set\\setup.exe");
    EXPECT_EQ(lines.back(), "exit code 0: success");
    Lines made;
    for (const FolderMade& folder : world().madeFolders) {
        made.push_back(folder.path);
        // The folders must be made without an access list of their own. One set here would also
        // bind the other programs that log to the same shared folder.
        EXPECT_EQ(folder.sddl, kInheritedAccess)
            << folder.path << ": a folder other tools share keeps the access it inherits";
    }
    EXPECT_EQ(made, c.madeFolders);
    // rfind with position 0 asks only whether the line begins with the text. Any other second line
    // counts as "", which is what the cases without made folders expect, so one comparison also
    // catches a line that should not be there.
    EXPECT_EQ(lines[1].rfind("log folder made", 0) == 0 ? lines[1] : "", c.madeLine);
    EXPECT_EQ(EventText(), c.event);
}

// In the first two cases two folders are made but a single line reports them, naming the topmost.
// The run that is not elevated makes no folder, although C:\Windows\Logs is missing there as well:
// it goes straight to the temporary folder.
INSTANTIATE_TEST_SUITE_P(
    Places, DefaultLogTest,
    ::testing::Values(
        DefaultCase{"ElevatedRunMakesTheSharedFolder", nullptr, 1, nullptr, kSystemLog,
                    {"C:\\Windows\\Logs", "C:\\Windows\\Logs\\Software"},
                    "log folder made: C:\\Windows\\Logs, with the folders below it, with the "
                    "access list its parent passes on",
                    "exit code 0: success\r\nC:\\Windows\\Logs\\Software\\nissetup.log"},
        DefaultCase{"EmptyValueIsNoValue", "", 1, nullptr, kSystemLog,
                    {"C:\\Windows\\Logs", "C:\\Windows\\Logs\\Software"},
                    "log folder made: C:\\Windows\\Logs, with the folders below it, with the "
                    "access list its parent passes on",
                    "exit code 0: success\r\nC:\\Windows\\Logs\\Software\\nissetup.log"},
        DefaultCase{"FolderThatIsThereStaysAsItIs", nullptr, 1, "C:\\Windows\\Logs",
                    kSystemLog, {}, "",
                    "exit code 0: success\r\nC:\\Windows\\Logs\\Software\\nissetup.log"},
        DefaultCase{"RunThatIsNotElevatedLogsInItsTemporaryFolder", nullptr, 0, nullptr,
                    kTempLog, {}, "",
                    "exit code 0: success\r\nC:\\Users\\Me\\AppData\\Local\\Temp\\nissetup.log"}),
    [](const ::testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

TEST_F(LogRecordTest, NoneInAnyLetterCaseWritesNoLogAnywhere) {
    for (const char* none : {"NONE", "none", "None"}) {
        // Each spelling starts from a new set-up. Without it the events of the earlier rounds
        // would add up, and EventText would answer "<not one event>" from the second round on.
        SetUp();
        Profile("GENERAL", "LOG_FILE", none);

        EXPECT_EQ(Run("/s"), 0) << none;

        // Checks the attempts and not only the results: with NONE not even the default log may be
        // opened.
        EXPECT_TRUE(world().fileOpens.empty()) << none;
        EXPECT_TRUE(world().madeFolders.empty()) << none;
        EXPECT_TRUE(world().writtenFiles.empty()) << none;
        EXPECT_EQ(EventText(), "exit code 0: success\r\nno log: LOG_FILE=NONE") << none;
    }
}

// --- a LOG_FILE that cannot be used --------------------------------------------------------

struct FallbackCase {
    const char* name;
    const char* logFile;
    // Runs after LOG_FILE is set and before the launcher starts, so it can break exactly the path
    // that the case names.
    std::function<void(World&)> arrange;
    const char* firstLine;   // the default log's
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class FallbackTest : public LogRecordTest, public ::testing::WithParamInterface<FallbackCase> {};

// The reason has to come before the "started" line, because someone who misses the log at its
// configured place will look here first. The run itself still succeeds, and the event names the
// log that was really used, without the refusal.
TEST_P(FallbackTest, RefusedLogFileSendsTheRunToTheDefaultLogWhichSaysWhy) {
    const FallbackCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", c.logFile);
    c.arrange(world());

    EXPECT_EQ(Run("/s"), 0);

    const Lines lines = LogLinesOf(kSystemLog);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.firstLine);
    EXPECT_EQ(lines[1], "setup.exe 1.0.0.0 started: C:\\Set\\setup.exe");
    EXPECT_EQ(EventText(), "exit code 0: success\r\nC:\\Windows\\Logs\\Software\\nissetup.log");
}

// Each refusal quotes LOG_FILE as the profile spells it, so %BIG% stays unexpanded in the message.
// In that case the expanded path would be 3 + 600 + 8 = 611 characters, far beyond the 260 of
// MAX_PATH.
INSTANTIATE_TEST_SUITE_P(
    Refusals, FallbackTest,
    ::testing::Values(
        FallbackCase{"FolderIsALink", "C:\\LinkedLogs\\run.log",
                     [](World& w) {
                         AddFolder("C:\\LinkedLogs");
                         // 0x400 is the attribute of a reparse point, the form in which Windows
                         // marks junctions and symbolic links. The folder exists, so only this bit
                         // causes the refusal.
                         w.files["C:\\LINKEDLOGS"].attributes |= 0x400;
                     },
                     "LOG_FILE \"C:\\LinkedLogs\\run.log\" not used: a folder on its path is a "
                     "link or no folder; this run logs here"},
        FallbackCase{"DevicePath", "\\\\.\\pipe\\setup", [](World&) {},
                     "LOG_FILE \"\\\\.\\pipe\\setup\" not used: it is a device path; this run "
                     "logs here"},
        FallbackCase{"FolderCannotBeMade", "C:\\Denied\\run.log",
                     [](World& w) { w.failingFolders.insert("C:\\DENIED"); },
                     "LOG_FILE \"C:\\Denied\\run.log\" not used: it could not be opened (Windows "
                     "error 5: Access is denied.); this run logs here"},
        FallbackCase{"FileCannotBeOpened", "C:\\Logs\\run.log",
                     [](World& w) { w.writtenFiles["C:\\LOGS\\RUN.LOG"].canOpen = false; },
                     "LOG_FILE \"C:\\Logs\\run.log\" not used: it could not be opened (Windows "
                     "error 5: Access is denied.); this run logs here"},
        FallbackCase{"ExpansionTooLong", "%BIG%\\run.log",
                     [](World& w) { w.environment["BIG"] = "C:\\" + std::string(600, 'b'); },
                     "LOG_FILE \"%BIG%\\run.log\" not used: the name does not convert, expand or "
                     "fit whole as a path; this run logs here"}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

TEST_F(LogRecordTest, WhereTheDefaultCannotBeOpenedEitherTheEventSaysWhy) {
    Profile("GENERAL", "LOG_FILE", "\\\\.\\pipe\\setup");
    // Making this folder fails, so the default log has no place either, and the event remains the
    // only record.
    world().failingFolders.insert("C:\\WINDOWS\\LOGS");

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_TRUE(world().writtenFiles.empty());
    // The two reasons stand in the order in which the logs were tried: LOG_FILE first, then the
    // default.
    EXPECT_EQ(EventText(),
              "exit code 0: success\r\nno log: LOG_FILE \"\\\\.\\pipe\\setup\" not used: it is a "
              "device path; the default log C:\\Windows\\Logs\\Software\\nissetup.log not used: it "
              "could not be opened (Windows error 5: Access is denied.)");
}

// --- UTF-8 ---------------------------------------------------------------------------------

TEST_F(LogRecordTest, TextsOfTheCodePageAndOfUtf16AreLoggedWholeInUtf8) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    // The caller's arguments: Cyrillic the code page (1252) cannot spell,
    // and a template whose name it can (Ü, DC).
    world().commandLine = "\"C:\\Set\\setup.exe\" COMPANY=?????? TEMPLATE=C:\\\xDC" "bung.ini";
    // The six Cyrillic letters are six question marks in the code page's command line, so their
    // text can only come from this UTF-16 one. The expected line shows them as UTF-8, two bytes
    // each: U+042E becomes D0 AE.
    world().wideCommandLine =
        u"\"C:\\Set\\setup.exe\" COMPANY=\u042E\u043D\u0438\u043A\u043E\u0434 TEMPLATE=C:\\\u00DCbung.ini";
    // The literal is split after \xDC because b is a hexadecimal digit and would otherwise be read
    // as part of the escape. The attribute 0x20 has no read-only bit, which is why the log can
    // call the template writable.
    AddFile("C:\\\xDC" "bung.ini", 0x20);

    // The exit code is left unchecked: these arguments make a command line for which the set-up
    // scripts no status.
    Run("COMPANY=?????? TEMPLATE=C:\\\xDC" "bung.ini");

    const Lines lines = LogLinesOf("C:\\LOGS\\SETUP.LOG");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "arguments: COMPANY=\xD0\xAE\xD0\xBD\xD0\xB8\xD0\xBA\xD0\xBE\xD0\xB4 "
                        "TEMPLATE=C:\\\xC3\x9C" "bung.ini"),
              lines.end())
        << "the arguments as the caller gave them, in UTF-8";
    // The template's name is expected in capitals, unlike in the arguments line, which keeps the
    // caller's spelling. The byte DC of code page 1252 has to arrive as C3 9C.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "template \"C:\\\xC3\x9C" "BUNG.INI\" passed: it exists and is writable"),
              lines.end())
        << "a text of the code page, converted";
}

TEST_F(LogRecordTest, JapaneseTextsOfCodePage932AreLoggedInUtf8) {
    // The second bytes 65, 58 and 67 are also the ASCII letters e, X and g. The name therefore
    // comes out right only if byte pairs are converted under code page 932: 83 65 becomes E3 83
    // 86.
    world().ansiCodePage = 932;
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    // テスト (83 65 83 58 83 67) as the program's name.
    Profile("GENERAL", "PROGRAM_TO_LAUNCH", "\x83\x65\x83\x58\x83\x67.cmd");

    Run("/s");

    const Lines lines = LogLinesOf("C:\\LOGS\\SETUP.LOG");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "installer: \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.cmd /s"),
              lines.end());
}

TEST_F(LogRecordTest, OnlyTheRunThatMakesTheFileWritesTheMark) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");

    Run("/s");
    Run("/s");

    const std::string& bytes = Bytes("C:\\LOGS\\SETUP.LOG");
    EXPECT_EQ(bytes.compare(0, 3, kMark), 0);
    // The search starts behind the first mark, so a hit would mean that the second run wrote
    // another one into the middle of the file.
    EXPECT_EQ(bytes.find(kMark, 3), std::string::npos) << "one mark, at the start";
    // Equal runs write equally many lines, n each, so the total of 2n is even. An odd count shows
    // that a line was lost or joined to another.
    EXPECT_EQ(LogLinesOf("C:\\LOGS\\SETUP.LOG").size() % 2, 0u) << "two runs' lines";
}

TEST_F(LogRecordTest, LogOfAnEarlierVersionIsMovedAsideAndANewOneBegun) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    // The text has no mark, and its byte DC followed by B is not valid UTF-8. It is 54 bytes long,
    // which the expected line reports as 0 KB because kilobytes are rounded down.
    const std::string ansiLog = "2026-12-17 08:00:00.000 [17] template \"C:\\\xDC" "BUNG.INI\"\r\n";
    world().writtenFiles["C:\\LOGS\\SETUP.LOG"].bytes = ansiLog;
    // An older .lo_ is already there, so the move has to replace it. Only one earlier log is kept.
    world().writtenFiles["C:\\LOGS\\SETUP.LO_"].bytes = "an older one";

    EXPECT_EQ(Run("/s"), 0);

    EXPECT_EQ(world().renamedFiles, Lines{"C:\\LOGS\\SETUP.LOG -> C:\\LOGS\\SETUP.LO_"});
    EXPECT_EQ(Bytes("C:\\LOGS\\SETUP.LO_"), ansiLog) << "the older .lo_ is replaced";
    EXPECT_EQ(Bytes("C:\\LOGS\\SETUP.LOG").compare(0, 3, kMark), 0);
    const Lines lines = LogLinesOf("C:\\LOGS\\SETUP.LOG");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "log moved aside to C:\\Logs\\setup.lo_: 0 KB, not written in UTF-8 (an "
                        "earlier version's log); this file is begun");
    EXPECT_EQ(lines[1], "setup.exe 1.0.0.0 started: C:\\Set\\setup.exe");
}

// --- the size cap --------------------------------------------------------------------------

struct CapCase {
    const char* name;
    const char* maxKilobytes;   // nullptr: no key
    const char* logFile;
    // Must be at least 5, the room for the mark and the line end, since the test subtracts that
    // from an unsigned number.
    size_t foundBytes;          // the mark and this many bytes in all
    // In capitals, as the world records renames. firstLine names the same file in the profile's
    // spelling.
    const char* movedTo;        // "" when appended to
    const char* firstLine;      // of a new file
};

void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }

class LogCapTest : public LogRecordTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(LogCapTest, FullLogIsMovedAsideBeforeTheRunWrites) {
    const CapCase& c = GetParam();
    if (c.maxKilobytes) Profile("GENERAL", "LOG_MAX_KB", c.maxKilobytes);
    Profile("GENERAL", "LOG_FILE", c.logFile);
    const std::string upper = Upper(c.logFile);
    // Three bytes of mark, the filler and two of line end add up to foundBytes. For the small cap
    // that is 3 + 1019 + 2 = 1024, exactly 1 KB.
    const std::string found = std::string(kMark) + std::string(c.foundBytes - 5, 'x') + "\r\n";
    world().writtenFiles[upper].bytes = found;

    EXPECT_EQ(Run("/s"), 0);

    const std::string& bytes = Bytes(upper);
    if (c.movedTo[0] == '\0') {
        EXPECT_EQ(world().renamedFiles, Lines{});
        // What was found must still be the unchanged beginning of the file; the run's own lines
        // follow it.
        EXPECT_EQ(bytes.compare(0, found.size(), found), 0) << "appended to";
        return;
    }
    EXPECT_EQ(world().renamedFiles, Lines{upper + " -> " + c.movedTo});
    EXPECT_EQ(Bytes(c.movedTo), found);
    EXPECT_EQ(bytes.compare(0, 3, kMark), 0);
    EXPECT_EQ(LogLinesOf(upper).front(), c.firstLine);
}

// The cap is reached at equality: 1048575 bytes are appended to, 1048576 are moved aside. Seven
// bytes more are still reported as 1024 KB, and a cap of 0 switches the limit off even for 3 MB. A
// name ending in .log gets .lo_ in its place, while any other ending is kept and .lo_ is added
// after it.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LogCapTest,
    ::testing::Values(
        CapCase{"BelowTheDefault", nullptr, "C:\\Logs\\setup.log", 1024 * 1024 - 1, "", ""},
        CapCase{"AtTheDefault", nullptr, "C:\\Logs\\setup.log", 1024 * 1024, "C:\\LOGS\\SETUP.LO_",
                "log moved aside to C:\\Logs\\setup.lo_: 1024 KB, at or above LOG_MAX_KB=1024; this "
                "file is begun"},
        CapCase{"EmptyValueIsTheDefault", "", "C:\\Logs\\setup.log", 1024 * 1024 + 7,
                "C:\\LOGS\\SETUP.LO_",
                "log moved aside to C:\\Logs\\setup.lo_: 1024 KB, at or above LOG_MAX_KB=1024; this "
                "file is begun"},
        CapCase{"SmallCap", "1", "C:\\Logs\\setup.log", 1024, "C:\\LOGS\\SETUP.LO_",
                "log moved aside to C:\\Logs\\setup.lo_: 1 KB, at or above LOG_MAX_KB=1; this file "
                "is begun"},
        CapCase{"NoCap", "0", "C:\\Logs\\setup.log", 3 * 1024 * 1024, "", ""},
        CapCase{"NameWithoutTheLogEnding", "1", "C:\\Logs\\setup.txt", 2048,
                "C:\\LOGS\\SETUP.TXT.LO_",
                "log moved aside to C:\\Logs\\setup.txt.lo_: 2 KB, at or above LOG_MAX_KB=1; this "
                "file is begun"}),
    [](const ::testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

TEST_F(LogRecordTest, FullLogThatAnotherWriterHoldsIsAppendedToAndSaysSo) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    Profile("GENERAL", "LOG_MAX_KB", "1");
    // 3 + 2045 = 2048 bytes, or 2 KB, which is above the cap of 1 KB. Only the other writer keeps
    // the file from being moved.
    world().writtenFiles["C:\\LOGS\\SETUP.LOG"].bytes = std::string(kMark) + std::string(2045, 'x');
    // Another computer appends to the same file on a share.
    world().filesHeldForWriting.insert("C:\\LOGS\\SETUP.LOG");

    EXPECT_EQ(Run("/s"), 0);

    // A log that cannot be moved must not cost the run its record, so it grows past the cap
    // instead.
    EXPECT_EQ(world().renamedFiles, Lines{});
    const FileOpen* mover = nullptr;
    for (const FileOpen& open : world().fileOpens)
        if (open.desiredAccess == 0x10000ul) mover = &open;
    ASSERT_NE(mover, nullptr);
    // 0x1 shares the file for reading only. With another writer present such an open fails with
    // error 32, a sharing violation, and this is how the run notices that writer.
    EXPECT_EQ(mover->shareMode, 0x1ul) << "no other writer while it moves";
    const std::string& bytes = Bytes("C:\\LOGS\\SETUP.LOG");
    EXPECT_EQ(bytes.compare(0, 2048, std::string(kMark) + std::string(2045, 'x')), 0);
    // The bytes found hold no line end, so the message is searched for in the raw text instead of
    // among split lines. The bracket before it closes the stamp.
    EXPECT_NE(bytes.find("] log not moved aside: 2 KB, at or above LOG_MAX_KB=1; appended to "
                         "(Windows error 32: "),
              std::string::npos)
        << bytes.substr(2048, 200);
}

TEST_F(LogRecordTest, LogTheAccountMayAppendToButNotReadIsAppendedToUnread) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    Profile("GENERAL", "LOG_MAX_KB", "1");
    // 4099 bytes lie above the cap of 1 KB, so a run that could read the file would move it aside.
    const std::string found = std::string(kMark) + std::string(4096, 'x');
    world().writtenFiles["C:\\LOGS\\SETUP.LOG"].bytes = found;
    world().writtenFiles["C:\\LOGS\\SETUP.LOG"].readDenied = true;

    EXPECT_EQ(Run("/s"), 0);

    ASSERT_EQ(world().fileOpens.size(), 2u);
    // 0x5 is the right to read data (0x1) together with the right to append (0x4). Reading is
    // needed to look for the mark, and the second open gives up just that right.
    EXPECT_EQ(world().fileOpens[0].desiredAccess, 0x5ul);
    EXPECT_EQ(world().fileOpens[1].desiredAccess, 0x4ul) << "append only, where reading is denied";
    EXPECT_EQ(world().renamedFiles, Lines{}) << "unread, so never moved aside";
    const std::string& bytes = Bytes("C:\\LOGS\\SETUP.LOG");
    EXPECT_EQ(bytes.compare(0, found.size(), found), 0);
    EXPECT_NE(bytes.find("] setup.exe 1.0.0.0 started: C:\\Set\\setup.exe\r\n"), std::string::npos);
    EXPECT_EQ(Bytes(kSystemLog), "") << "no fallback";
}

// --- the log's settings --------------------------------------------------------------------

struct BadLogSettingCase {
    const char* key;
    const char* value;
    const char* box;
};

// The value is printed with the key because LOG_MAX_KB occurs twice. The suite has no name
// generator, so GoogleTest only numbers its cases.
void PrintTo(const BadLogSettingCase& c, std::ostream* os) { *os << c.key << "=" << c.value; }

class BadLogSettingTest : public LogRecordTest,
                          public ::testing::WithParamInterface<BadLogSettingCase> {};

TEST_P(BadLogSettingTest, StopsBeforeAnythingChangesAndTheLogSaysSo) {
    const BadLogSettingCase& c = GetParam();
    // With this key a refused setting ends with a code of its own, 1610, and not with the plain 1
    // that the failures in CmtraceEndTest return.
    Profile("GENERAL", "EXIT_CODES", "DETAILED");
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    Profile("GENERAL", c.key, c.value);
    // Together with the marker file below, this gives the run something to work on, so that the
    // empty lists of processes and deletes mean it stopped early.
    ZipEntries({"base.zip"});
    AddFile(kMarker, 0x20);

    EXPECT_EQ(Run("/s"), 1610);

    EXPECT_EQ(BoxTexts(), Lines{c.box});
    EXPECT_TRUE(world().processes.empty());
    EXPECT_EQ(world().deletes, Lines{});
    const Lines lines = LogLinesOf("C:\\LOGS\\SETUP.LOG");
    // LOG_FILE itself is good, so the refusal of the other setting is still recorded there and not
    // in the default log.
    EXPECT_EQ(lines.back(), "exit code 1610: a [GENERAL] setting was refused");
}

// 0 is a valid LOG_MAX_KB and means no cap, but a negative number is refused, and so is a unit
// after the digits.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadLogSettingTest,
    ::testing::Values(
        BadLogSettingCase{"LOG_MAX_KB", "1M",
                          "The value \"1M\" of LOG_MAX_KB in [GENERAL] of nissetup.ini is not a "
                          "whole number of kilobytes.\nSetup has changed nothing."},
        BadLogSettingCase{"LOG_MAX_KB", "-1",
                          "The value \"-1\" of LOG_MAX_KB in [GENERAL] of nissetup.ini is not a "
                          "whole number of kilobytes.\nSetup has changed nothing."},
        BadLogSettingCase{"LOG_FORMAT", "XML",
                          "The value \"XML\" of LOG_FORMAT in [GENERAL] of nissetup.ini is not "
                          "PLAIN or CMTRACE.\nSetup has changed nothing."}));

// --- CMTrace's layout ----------------------------------------------------------------------

// A line as CMTrace reads it, at the scripted clock (09:05:07.042 on
// 2026-12-18, UTC+01:00: a bias of -60 minutes) and process id.
std::string Cmtrace(const std::string& text, int type) {
    // The type is 1 for information, 2 for a warning and 3 for an error. The bias follows the
    // milliseconds directly, with its sign and three digits, the date puts the month first, and
    // the thread field carries the process id.
    return "<![LOG[" + text + "]LOG]!><time=\"09:05:07.042-060\" date=\"12-18-2026\" "
           "component=\"setup\" context=\"\" type=\"" + std::to_string(type) +
           "\" thread=\"4242\" file=\"\">";
}

Lines RawLines(const std::string& bytes) {
    Lines lines;
    // Starts behind the mark if there is one, since it would otherwise stick to the first line and
    // spoil every comparison with it.
    for (size_t at = bytes.compare(0, 3, kMark) == 0 ? 3 : 0; at < bytes.size();) {
        const size_t end = bytes.find("\r\n", at);
        // Text after the last line end is dropped, so a line that was cut short does not count:
        // "a\r\nb" gives only "a".
        if (end == std::string::npos) break;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(LogRecordTest, CmtraceLinesCarryEachLinesSeverity) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    // Written in small letters on purpose: the setting is read without regard to case.
    Profile("GENERAL", "LOG_FORMAT", "cmtrace");
    Profile("GENERAL", "UNATTENDED", "1");
    Profile("PostInstall", "Command1", "cmd1.exe");
    // A command after the installation that fails is logged as a warning (type 2), yet the run
    // still ends with exit code 0 and a last line of type 1.
    world().exitCodes["cmd1.exe"] = 3;

    EXPECT_EQ(Run("/s"), 0);

    const Lines lines = RawLines(Bytes("C:\\LOGS\\SETUP.LOG"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), Cmtrace("setup.exe 1.0.0.0 started: C:\\Set\\setup.exe", 1));
    EXPECT_TRUE(Has(lines, Cmtrace("message boxes: passed over, UNATTENDED is set", 2)));
    EXPECT_TRUE(Has(lines, Cmtrace("Command1 ended after 0.000 s with exit code 3", 2)));
    EXPECT_EQ(lines.back(), Cmtrace("exit code 0: success", 1));
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("<![LOG[", 0), 0u) << line;
}

struct CmtraceEndCase {
    const char* name;
    std::function<void(World&)> arrange;
    // The last entry must be the log's final line, because the test compares it with back(). The
    // others may stand anywhere.
    Lines expected;   // lines the log holds, as CMTrace reads them
};

void PrintTo(const CmtraceEndCase& c, std::ostream* os) { *os << c.name; }

class CmtraceEndTest : public LogRecordTest, public ::testing::WithParamInterface<CmtraceEndCase> {};

TEST_P(CmtraceEndTest, StopAndLastLineTakeTheOutcomesSeverity) {
    const CmtraceEndCase& c = GetParam();
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    Profile("GENERAL", "LOG_FORMAT", "CMTRACE");
    Profile("GENERAL", "UNATTENDED", "1");
    c.arrange(world());

    Run("/s");

    const Lines lines = RawLines(Bytes("C:\\LOGS\\SETUP.LOG"));
    for (const std::string& line : c.expected) EXPECT_TRUE(Has(lines, line)) << line;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.expected.back());
}

// The line breaks of a message box appear in the log as a backslash and an n, so that the entry
// stays on one line. The same exit code 1 is a warning when another setup.exe holds the run, since
// a later try can succeed, and an error in the other two cases.
INSTANTIATE_TEST_SUITE_P(
    Ends, CmtraceEndTest,
    ::testing::Values(
        CmtraceEndCase{"FailureIsAnError",
                       [](World&) { RemoveRegistryKey("SOFTWARE\\Novell"); },
                       {Cmtrace("message box NOVELL_NOT_EXIST passed over (UNATTENDED is set): "
                                "caption \"Corvalin Tessarin Backup Installation\", text \"Novell "
                                "Client for Windows is not installed on the computer.\\n\\nPlease "
                                "install the Novell Client prior to installing the Corvalin "
                                "Tessarin Backup components.\\n\"",
                                3),
                        Cmtrace("exit code 1: network client not installed", 3)}},
        CmtraceEndCase{"RetryIsAWarning",
                       [](World& w) {
                           ScriptedMutex held;
                           // The mutex exists and belongs to someone else, which is how a second
                           // launcher on the same machine looks to this one.
                           held.heldByOther = true;
                           w.mutexes["Global\\Corvalin.Tessarin.Setup"] = held;
                       },
                       {Cmtrace("run guard Global\\Corvalin.Tessarin.Setup is held by another "
                                "setup.exe: nothing is removed, started or read",
                                2),
                        Cmtrace("exit code 1: another setup.exe holds the run", 2)}},
        CmtraceEndCase{"WindowsErrorIsAnError",
                       [](World& w) {
                           w.failingStarts.insert("install.cmd /s");
                           // failingStarts makes the start fail, and this supplies the Windows
                           // error that the log line has to quote: 5, access denied.
                           w.startErrors["install.cmd /s"] = 5;
                       },
                       {Cmtrace("installer not started (Windows error 5: Access is denied.)", 3),
                        Cmtrace("exit code 1: installer could not be started", 3)}}),
    [](const ::testing::TestParamInfo<CmtraceEndCase>& info) { return std::string(info.param.name); });

TEST_F(LogRecordTest, PlainIsTheLayoutWithoutTheKeyOrWithPlain) {
    Profile("GENERAL", "LOG_FILE", "C:\\Logs\\setup.log");
    Profile("GENERAL", "LOG_FORMAT", "Plain");

    EXPECT_EQ(Run("/s"), 0);

    const Lines lines = RawLines(Bytes("C:\\LOGS\\SETUP.LOG"));
    ASSERT_FALSE(lines.empty());
    // The plain stamp is the date with the year first, the time to the millisecond and the process
    // id in brackets. It is compared in full here because LogLinesOf removes it elsewhere.
    EXPECT_EQ(lines.front(), "2026-12-18 09:05:07.042 [4242] setup.exe 1.0.0.0 started: "
                             "C:\\Set\\setup.exe");
}

}  // namespace
