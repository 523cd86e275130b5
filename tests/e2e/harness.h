// The end-to-end harness: scratch installation sets, the machine state a run
// depends on (the client's registry keys, the Novell installer's data
// directory under the common-files directory), the stand-ins' log, and the
// fixture that ties them together.
//
// The suite changes HKEY_LOCAL_MACHINE and the common-files directory only
// under Wine or when LAUNCHER_E2E_ALLOW_HKLM=1 is set; otherwise every test
// that needs them skips. Whatever a test changes there is put back in
// TearDown.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "test_text.h"
#include <vector>

#include "box_watch.h"

// Readable comparisons of boxes in assertions.
bool operator==(const SeenBox& a, const SeenBox& b);
void PrintTo(const SeenBox& box, std::ostream* out);

namespace e2e {

// Where the built programs are (from the command line or the defaults next
// to e2e_tests.exe); filled in by main before the tests run.
struct BuiltPrograms {
    std::string setupExe;
    std::string recorderExe;
    std::string serviceHostExe;
    std::string boxMakerExe;
};
BuiltPrograms& Built();

bool UnderWine();
bool UnderWow64();   // this 32-bit program, like setup.exe, runs on 64-bit Windows
bool MachineStateAllowed();
unsigned SystemLanguage();       // GetSystemDefaultLangID
std::string LanguageSection();   // the same in decimal, as a profile section name

// ----- files -------------------------------------------------------------
// These take paths longer than MAX_PATH too.

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);  // empty when missing
bool Exists(const std::string& path);
void MakeDirectories(const std::string& path);
void RemoveTree(const std::string& path);  // read-only files included
using testtext::Upper;                     // a-z to A-Z, byte by byte

// A directory tree: relative path -> what is there. Files carry their bytes
// and read-only flag, so a changed size or content shows up as a difference.
struct TreeEntry {
    bool directory = false;
    bool readOnly = false;
    std::string bytes;
};
using Tree = std::map<std::string, TreeEntry>;
Tree ListTree(const std::string& root, const std::set<std::string>& skip = {});
std::string Describe(const Tree& tree);  // one line per entry, for diffs

// Under Wine: the Unix name of a Windows path ("" elsewhere), and a Unix
// program started with this line (such as "Z:\\bin\\ln -s a b"), which runs
// on its own: until is asked every 50 ms, for at most 5 s, and its answer returned.
std::string UnixNameOf(const std::string& path);
bool RunUnixCommand(const std::string& line, const std::function<bool()>& until);

// ----- registry ----------------------------------------------------------

struct RegValue {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};
struct RegKey {
    std::vector<RegValue> values;
    std::vector<std::pair<std::string, RegKey>> subkeys;
};
bool ReadRegTree(HKEY root, const std::string& path, RegKey* out);  // false: missing
void DeleteRegTree(HKEY root, const std::string& path);
void WriteRegTree(HKEY root, const std::string& path, const RegKey& key);
std::string DwordBytes(DWORD value);

// ----- stand-ins' log ------------------------------------------------------

struct Record {
    std::string event;        // "start" or "end"
    std::string name;         // the stand-in's base name: "installer", "cmd1"
    std::string commandLine;  // GetCommandLineA, byte for byte
    std::string directory;    // GetCurrentDirectoryA
    // What the stand-in was started with and runs under. Not compared by ==:
    // tests that are about them check them in assertions of their own.
    unsigned long startupFlags = 0;  // GetStartupInfoA: dwFlags
    unsigned showWindow = 0;         // GetStartupInfoA: wShowWindow
    unsigned systemLanguage = 0;     // GetSystemDefaultLangID
    unsigned userLanguage = 0;       // GetUserDefaultLangID
    unsigned codePage = 0;           // GetACP
    unsigned long processId = 0;     // GetCurrentProcessId
    std::string wideCommandLine = "";  // GetCommandLineW, in UTF-8
    std::string wideDirectory = "";    // GetCurrentDirectoryW, in UTF-8
};
bool operator==(const Record& a, const Record& b);
void PrintTo(const Record& record, std::ostream* out);

// ----- runs started by a service ---------------------------------------------

// A run started by a real Win32 service of the prefix (service_host.exe), as
// a software-distribution agent starts setup.exe: on the service's window
// station, where no box can be seen. The boxes are the dialogs the started
// process tree created there (each closed with IDOK at once), in the form of
// an interactive run; exit code and time-out likewise.
struct ServiceRun : WatchedRun {
    std::string serviceError;        // what failed around the service; empty if nothing
    std::string station;             // UOI_NAME of the service's window station
    unsigned long stationFlags = 0;  // its UOI_FLAGS dwFlags (WSF_VISIBLE is 1)
    std::string desktop;             // UOI_NAME of the service's desktop
};

// The time limit of a run started by the service (the whole process tree);
// waiting for the service itself takes at most 10 s more.
constexpr unsigned long kServiceTimeLimitMs = 20000;
// The service the suite creates for each run and deletes after it.
constexpr char kServiceName[] = "LauncherE2EHost";

// ----- the run log -----------------------------------------------------------

// One line of setup.exe's run log: "YYYY-MM-DD HH:MM:SS.mmm [pid] text".
struct LogLine {
    std::string stamp;            // "YYYY-MM-DD HH:MM:SS.mmm", from CMTrace's fields too
    unsigned long processId = 0;
    std::string text;             // UTF-8
    int type = 0;                 // CMTrace's type (1 to 3); 0 for a plain line
};
// Splits a log into its lines, plain or CMTrace's, after the UTF-8 mark
// where the file begins with it; a line not of either shape, or not ended by
// CR LF, fails the test.
std::vector<LogLine> ParseLog(const std::string& bytes);
// A text of the ANSI code page in UTF-8, as the log writes it.
std::string Utf8OfAnsi(const std::string& ansi);
std::vector<std::string> Texts(const std::vector<LogLine>& lines);

// "Windows error N: <text>" as the log gives it on this system: Wine has
// short texts of its own for the codes the suite meets.
std::string WindowsErrorText(unsigned long code);

// The texts with each elapsed time ("after 0.023 s ") written as "after <t> s ",
// and each process id ("process id 560") as "process id <pid>", for
// comparisons that do not depend on them.
std::vector<std::string> Timeless(const std::vector<std::string>& texts);

// The elapsed time of a line "... after 95.249 s ...", in seconds; -1 for none.
double ElapsedOf(const std::string& text);

// The lines a log begins with after its first, about the machine and the
// account, as this system answers the same questions for this process.
std::vector<std::string> ContextLines();

// ----- the fixture ---------------------------------------------------------

// Each test gets a scratch root in the temp folder:
//   <root>\set\          the installation set: setup.exe, nissetup.ini,
//                        stand-ins, install\zip\*.zip
//   <root>\elsewhere\    the working directory setup.exe is started from
//   <root>\recorder.ini  what each stand-in does
//   <root>\record.log    what the stand-ins recorded
//   <root>.service\     beside it: the request and result files of runs
//                        started by a service
// and, under Wine, a clean slate of the machine state: no client keys and
// an empty Novell\ni (with data\) under the common-files directory.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The fixtures' one set-up: SetUp(), then a copy of the recorder in the
    // set under each of these file names. false when the test is skipped or
    // the set-up failed, and the fixture must do no more.
    bool SetUpWithStandIns(std::initializer_list<const char*> fileNames);

    const std::string& Root() const { return root_; }
    std::string SetDir() const { return setDir_; }
    std::string Elsewhere() const { return root_ + "\\elsewhere"; }
    std::string InSet(const std::string& relative) const { return SetDir() + "\\" + relative; }
    std::string LauncherPath() const { return InSet("setup.exe"); }
    // Moves the installation set, as it stands, to this directory below
    // Root(); SetDir() and InSet() name the new place from then on.
    void MoveSetTo(const std::string& directory);

    // nissetup.ini from lines joined with CR LF.
    void WriteProfile(const std::vector<std::string>& lines);
    // The profile of a run that starts program and, on success, Command1=cmd1.exe,
    // logs to RunLog() and shows title as its caption; general's lines go
    // into [GENERAL].
    void WriteRunProfile(const std::vector<std::string>& general, const std::string& title,
                         const std::string& program = "installer.exe");
    // That run's log, and its texts without times and process ids.
    std::string RunLog() const { return root_ + "\\setup.log"; }
    std::vector<std::string> RunLogTexts() const;
    // A copy of the recorder under this file name in the set.
    void AddStandIn(const std::string& fileName);
    // install.cmd that hands its arguments to installer.exe (%* keeps them).
    void AddInstallCmd();
    void AddZip(const std::string& name);           // install\zip\<name>, a file
    void AddZipDirectory(const std::string& name);  // install\zip\<name>, a folder
    // One behaviour value of a stand-in (section = its base name).
    void Behave(const std::string& standIn, const std::string& key, const std::string& value);
    // The stand-in writes one INI value when it is done sleeping.
    void BehaveWriteIni(const std::string& standIn, const std::string& file,
                        const std::string& section, const std::string& key,
                        const std::string& value);
    void InstallerRecordsStatus(const std::string& standIn, const std::string& value);

    // Machine state.
    std::string CommonFilesDir() const { return commonFiles_; }
    std::string MarkerDir() const { return commonFiles_ + "\\Novell\\ni"; }
    std::string StatusFile() const { return MarkerDir() + "\\data\\TessarinStatus.ini"; }
    void AddMarker(const std::string& name, const std::string& bytes);
    // The client's version record with REG_DWORD values.
    void ArrangeClient(DWORD major, DWORD minor);
    // Only the keys of a chain below HKLM (e.g. "SOFTWARE\\Novell").
    void ArrangeKey(const std::string& path);
    void ArrangeValue(const std::string& keyPath, const std::string& name, DWORD type,
                      const std::string& data);
    // Replaces CommonFilesDir in the registry for this test (raw bytes, no
    // terminator added); CommonFilesDir() keeps the original.
    void OverrideCommonFilesDir(DWORD type, const std::string& data);
    // A directory the test may fill: set aside now, put back in TearDown.
    void TakeOverDirectory(const std::string& path);

    // Starts "<quoted launcher path> <argumentText>" from Elsewhere().
    WatchedRun Launch(const std::string& argumentText,
                      const WatchOptions& options = WatchOptions());
    // Starts exactly this command line from Elsewhere().
    WatchedRun LaunchLine(const std::string& commandLine,
                          const WatchOptions& options = WatchOptions());

    // The same as Launch() and LaunchLine(), but started by a service
    // created for the run (and deleted after it; one of the same name left
    // by an earlier run is stopped and deleted first).
    ServiceRun LaunchAsService(const std::string& argumentText,
                               unsigned long timeLimitMs = kServiceTimeLimitMs);
    ServiceRun LaunchLineAsService(const std::string& commandLine,
                                   unsigned long timeLimitMs = kServiceTimeLimitMs);
    // The service's runs from now on record the dialogs but never answer
    // them, as on a machine where nobody sees them.
    void LeaveServiceBoxesUnanswered() { leaveServiceBoxes_ = true; }
    // Creates and starts the service for this command line, and leaves it
    // running: what a test that crashed mid-run leaves behind.
    void StartServiceAndLeaveIt(const std::string& commandLine,
                                unsigned long timeLimitMs = kServiceTimeLimitMs);

    std::vector<Record> Records() const;
    std::vector<Record> StartsOf(const std::string& name) const;

    // Trees before a run, and the check after it that only the named
    // markers went (and, if the installer wrote it, the status file came).
    void SnapshotTrees();
    void ExpectOnlyMarkersGone(const std::set<std::string>& gone, bool statusWritten = false);

private:
    // Writes the request of the next service run; returns its result file's path.
    std::string WriteServiceRequest(const std::string& commandLine, unsigned long timeLimitMs,
                                    std::string* requestPath);

    std::string root_;
    std::string setDir_;
    std::string commonFiles_;
    bool machineState_ = false;
    std::map<std::string, RegKey> savedKeys_;  // HKLM paths that existed before
    std::vector<std::string> takenOver_;
    bool commonFilesOverridden_ = false;
    RegValue savedCommonFiles_;
    Tree scratchBefore_;
    Tree markersBefore_;
    bool snapshotTaken_ = false;
    int serviceRuns_ = 0;
    bool leaveServiceBoxes_ = false;
};

// A run that ended by itself, without the watchdog.
::testing::AssertionResult Finished(const WatchedRun& run);
// The same for a service's run, which must also have gone through the
// service control manager and the service without a fault.
::testing::AssertionResult Finished(const ServiceRun& run);
// The service ran on a window station that is not visible (WSF_VISIBLE clear).
::testing::AssertionResult OnInvisibleStation(const ServiceRun& run);

}  // namespace e2e
