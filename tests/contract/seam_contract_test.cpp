// The seam's contract: what each function of src/platform/platform.h returns
// and writes for the cases the launcher's logic depends on. The same cases
// run against the scripted world in the host tests and against win32.cpp in
// the Win32 suite under Wine, so the scripted world is shown to answer as the
// real one does. Where the two must differ, the row says why, and gives each
// side's answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "seam_world.h"
#include "test_text.h"

namespace {

const unsigned long kRegSz = 1;
const unsigned long kRegBinary = 3;
const unsigned long kRegDword = 4;
const long kErrorFileNotFound = 2;
const long kErrorPathNotFound = 3;
const long kErrorInvalidHandle = 6;
const long kErrorNoMoreFiles = 18;
const long kErrorMoreData = 234;
const unsigned long kKeyAllAccess = 0xF003F;
const unsigned long kAttributeDirectory = 0x10;

using testtext::ReplaceAll;

// %R in a case's text: the case's own folder.
std::string InRoot(const std::string& text) { return ReplaceAll(text, "%R", seam::Root()); }

std::u16string WideOf(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class SeamTest : public ::testing::Test {
protected:
    void SetUp() override { seam::BeginCase(); }
    void TearDown() override { seam::EndCase(); }
};

template <typename Case>
class SeamTableTest : public SeamTest, public ::testing::WithParamInterface<Case> {};

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.name);
}

// ----- profile read -------------------------------------------------------------------

const char kNoFile[] = "<no file>";

struct ProfileCase {
    const char* name;
    std::string fileText;   // kNoFile: no file at all
    const char* section;
    const char* key;
    unsigned long capacity;
    std::string text;       // what the destination holds
    unsigned long count;    // what the call returns
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

using ProfileReadTest = SeamTableTest<ProfileCase>;

TEST_P(ProfileReadTest, GivesTheValueTheEmptyTextOrTheDefault) {
    const ProfileCase& c = GetParam();
    const std::string file = InRoot("%R\\nissetup.ini");
    if (c.fileText != kNoFile) seam::PutFile(file, c.fileText);
    std::vector<char> dest(c.capacity + 8, '#');

    const unsigned long count =
        ReadProfileString(c.section, c.key, "dflt", dest.data(), c.capacity, file.c_str());

    EXPECT_EQ(c.text, std::string(dest.data()));
    EXPECT_EQ(c.count, count);
    EXPECT_EQ('#', dest[c.capacity]) << "nothing is written past the capacity";
}

const std::string kLongValue(600, 'v');

INSTANTIATE_TEST_SUITE_P(
    Seam, ProfileReadTest,
    ::testing::Values(
        ProfileCase{"ValueAsWritten", "[GENERAL]\r\nPROGRAM_TO_LAUNCH=install.cmd\r\n", "GENERAL",
                    "PROGRAM_TO_LAUNCH", 512, "install.cmd", 11},
        ProfileCase{"NamesIgnoreLetterCase", "[General]\r\nprogram_to_launch=x.cmd\r\n", "GENERAL",
                    "PROGRAM_TO_LAUNCH", 512, "x.cmd", 5},
        ProfileCase{"CutToCapacityLessOne", "[S]\r\nK=abcdefgh\r\n", "S", "K", 5, "abcd", 4},
        ProfileCase{"LongValueCutAt511", "[S]\r\nK=" + kLongValue + "\r\n", "S", "K", 512,
                    std::string(511, 'v'), 511},
        ProfileCase{"EmptyValueIsNotTheDefault", "[S]\r\nK=\r\n", "S", "K", 512, "", 0},
        ProfileCase{"MissingKeyGivesTheDefault", "[S]\r\nOther=1\r\n", "S", "K", 512, "dflt", 4},
        ProfileCase{"MissingSectionGivesTheDefault", "[T]\r\nK=1\r\n", "S", "K", 512, "dflt", 4},
        ProfileCase{"MissingFileGivesTheDefault", kNoFile, "S", "K", 512, "dflt", 4},
        ProfileCase{"BlanksAroundNameAndValueGo", "[S]\r\n  K  =  two words  \r\n", "S", "K", 512,
                    "two words", 9},
        // A command line in quotes loses them: the quotes around a whole value
        // belong to the file's form, not to the value.
        ProfileCase{"QuotesAroundTheWholeValueGo", "[S]\r\nK=\"C:\\Program Files\\t.exe\"\r\n", "S",
                    "K", 512, "C:\\Program Files\\t.exe", 22},
        ProfileCase{"QuotesInsideTheValueStay", "[S]\r\nK=\"C:\\a b\\t.exe\" /s\r\n", "S", "K", 512,
                    "\"C:\\a b\\t.exe\" /s", 17},
        ProfileCase{"BackslashNStaysTwoCharacters", "[S]\r\nK=a\\nb\r\n", "S", "K", 512, "a\\nb", 4},
        ProfileCase{"FirstOfTwoEqualKeysCounts", "[S]\r\nK=first\r\nK=second\r\n", "S", "K", 512,
                    "first", 5}),
    CaseName<ProfileCase>);

// Where a double-byte character does not fit, the read writes one byte fewer,
// leaves the byte after it as it was and counts as if the buffer were full.
TEST_F(SeamTest, DoubleByteCutStopsOneByteShortAndLeavesTheNextByte) {
    if (!seam::DoubleByteCodePage()) GTEST_SKIP() << "needs a double-byte code page";
    const std::string te = "\x83\x65";
    const std::string file = InRoot("%R\\nissetup.ini");
    seam::PutFile(file, "[S]\r\nK=" + std::string(510, 'a') + te + te + te + "\r\nW=" +
                            std::string(509, 'a') + te + "\r\n");
    std::vector<char> dest(520, '#');

    const unsigned long count = ReadProfileString("S", "K", "", dest.data(), 512, file.c_str());

    EXPECT_EQ(511ul, count) << "counted as full";
    EXPECT_EQ(std::string(510, 'a'), std::string(dest.data(), 510));
    EXPECT_EQ('#', dest[510]) << "left as it was";
    EXPECT_EQ('\0', dest[511]);
    EXPECT_EQ('#', dest[512]);

    // A character that ends on the last byte fits whole.
    std::fill(dest.begin(), dest.end(), '#');
    EXPECT_EQ(511ul, ReadProfileString("S", "W", "", dest.data(), 512, file.c_str()));
    EXPECT_EQ(std::string(509, 'a') + te, std::string(dest.data()));
}

// Why a template name that ends in half a character names no file: the open
// drops the stray byte and finds another file.
TEST_F(SeamTest, DoubleByteNameEndingInALoneLeadByteOpensTheNameWithoutIt) {
    if (!seam::DoubleByteCodePage()) GTEST_SKIP() << "needs a double-byte code page";
    const std::string path = InRoot("%R\\t.ini");
    seam::PutFile(path, "[Silent]\r\n");

    OsHandle file = OpenFileHandle((path + "\x83").c_str(), OS_GENERIC_READ,
                                   OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE, OS_OPEN_EXISTING, 0);

    EXPECT_NE(OS_INVALID_HANDLE, file);
    if (file != OS_INVALID_HANDLE) CloseOsHandle(file);
}

TEST_F(SeamTest, ExpansionLongerThanTheBufferTellsItsNeedAndWritesNothingPastIt) {
    const std::string name = "C:\\" + std::string(510, 'l') + ".log";
    ASSERT_EQ(517u, name.size());
    seam::PutEnvironment("SEAM_LONG", name);
    std::vector<OsWideChar> dest(520, u'#');

    const unsigned long needed = ExpandEnvironmentWide(u"%SEAM_LONG%", dest.data(), 512);

    EXPECT_EQ(518ul, needed) << "517 units and the terminator";
    EXPECT_EQ(u'#', dest[512]) << "nothing past the buffer";
}

// ----- registry -----------------------------------------------------------------------

struct KeyOpenCase {
    const char* name;
    const char* made;      // sub-key of the contract key that exists ("" for none)
    const char* opened;    // sub-key opened
    unsigned long access;
    long status;
};

void PrintTo(const KeyOpenCase& c, std::ostream* os) { *os << c.name; }

using RegistryOpenTest = SeamTableTest<KeyOpenCase>;

TEST_P(RegistryOpenTest, OpensWhatExistsAndClosesOnce) {
    const KeyOpenCase& c = GetParam();
    if (*c.made) seam::PutRegistryValue(c.made, "V", kRegDword, std::string("\1\0\0\0", 4));
    const std::string path = seam::ContractKey() + "\\" + c.opened;
    OsKey key = OS_NO_KEY;

    const long status = OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, path.c_str(), c.access, &key);

    EXPECT_EQ(c.status, status);
    if (status != OS_ERROR_SUCCESS) {
        EXPECT_EQ(OS_NO_KEY, key) << "nothing is written on failure";
        return;
    }
    EXPECT_NE(OS_NO_KEY, key);
    EXPECT_EQ(OS_ERROR_SUCCESS, CloseRegistryKey(key));
    EXPECT_EQ(kErrorInvalidHandle, CloseRegistryKey(key)) << "a key closes once";
}

INSTANTIATE_TEST_SUITE_P(
    Seam, RegistryOpenTest,
    ::testing::Values(
        KeyOpenCase{"ForReading", "Client", "Client", OS_KEY_READ, OS_ERROR_SUCCESS},
        KeyOpenCase{"NamesIgnoreLetterCase", "Client\\Version", "CLIENT\\version", OS_KEY_READ,
                    OS_ERROR_SUCCESS},
        // A key that denies full access is a scripted case only: Wine does not
        // enforce registry security. Here both may do everything.
        KeyOpenCase{"FullAccessWhereAllowed", "Client", "Client", kKeyAllAccess, OS_ERROR_SUCCESS},
        KeyOpenCase{"MissingKey", "Client", "Other", OS_KEY_READ, kErrorFileNotFound},
        KeyOpenCase{"MissingInnerKey", "Client", "Client\\Version", OS_KEY_READ,
                    kErrorFileNotFound}),
    CaseName<KeyOpenCase>);

struct ValueCase {
    const char* name;
    unsigned long type;
    std::string bytes;      // stored
    unsigned long capacity;
    long status;
    unsigned long size;     // reported back
    bool dataWritten;       // the buffer holds the bytes afterwards
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

using RegistryQueryTest = SeamTableTest<ValueCase>;

TEST_P(RegistryQueryTest, GivesTheValueWholeOrSaysItNeedsMore) {
    const ValueCase& c = GetParam();
    seam::PutRegistryValue("Version", "Value", c.type, c.bytes);
    OsKey key = OS_NO_KEY;
    ASSERT_EQ(OS_ERROR_SUCCESS, OpenRegistryKey(OS_HKEY_LOCAL_MACHINE,
                                                (seam::ContractKey() + "\\Version").c_str(),
                                                OS_KEY_READ, &key));
    std::vector<unsigned char> data(c.capacity + 4, 0xEE);
    unsigned long type = 0;
    unsigned long size = c.capacity;

    const long status = QueryRegistryValue(key, "value", &type, data.data(), &size);
    CloseRegistryKey(key);

    EXPECT_EQ(c.status, status);
    EXPECT_EQ(c.size, size);
    if (status == OS_ERROR_SUCCESS) {
        EXPECT_EQ(c.type, type);
    }
    if (c.dataWritten) {
        EXPECT_EQ(c.bytes, std::string(data.begin(), data.begin() + static_cast<long>(c.bytes.size())));
    }
    EXPECT_EQ(0xEE, data[c.capacity]) << "nothing is written past the capacity";
}

INSTANTIATE_TEST_SUITE_P(
    Seam, RegistryQueryTest,
    ::testing::Values(
        ValueCase{"DwordWhole", kRegDword, std::string("\x5B\0\0\0", 4), 4, OS_ERROR_SUCCESS, 4, true},
        ValueCase{"ShortBinaryFillsTheLowBytes", kRegBinary, std::string("\x05\0", 2), 4,
                  OS_ERROR_SUCCESS, 2, true},
        ValueCase{"AnyTypeOfFourBytes", kRegBinary, std::string("\x50\0\0\0", 4), 4,
                  OS_ERROR_SUCCESS, 4, true},
        ValueCase{"TextTooLongForFourBytes", kRegSz, std::string("4.80", 5), 4, kErrorMoreData, 5,
                  false},
        ValueCase{"TextOf511WithItsTerminator", kRegSz, std::string(511, 'c') + '\0', 512,
                  OS_ERROR_SUCCESS, 512, true},
        // The ANSI query adds the terminator a stored text lacks, and then it
        // no longer fits.
        ValueCase{"TextOf512WithoutTerminator", kRegSz, std::string(512, 'c'), 512, kErrorMoreData,
                  513, false},
        ValueCase{"BinaryOf512FitsWhole", kRegBinary, std::string(512, 'b'), 512, OS_ERROR_SUCCESS,
                  512, true}),
    CaseName<ValueCase>);

TEST_F(SeamTest, MissingValueIsFileNotFound) {
    seam::PutRegistryValue("Version", "Other", kRegDword, std::string("\1\0\0\0", 4));
    OsKey key = OS_NO_KEY;
    ASSERT_EQ(OS_ERROR_SUCCESS, OpenRegistryKey(OS_HKEY_LOCAL_MACHINE,
                                                (seam::ContractKey() + "\\Version").c_str(),
                                                OS_KEY_READ, &key));
    unsigned char data[4];
    unsigned long type = 0;
    unsigned long size = sizeof data;
    EXPECT_EQ(kErrorFileNotFound, QueryRegistryValue(key, "MajorVersion", &type, data, &size));
    CloseRegistryKey(key);
}

// ----- files --------------------------------------------------------------------------

enum class Made { Nothing, File, ReadOnlyFile, Folder };

struct OpenCase {
    const char* name;
    Made made;              // at %R\thing
    const char* path;       // opened
    unsigned long access;
    unsigned long share;
    unsigned long disposition;
    bool opened;
    long error;             // LastOsError when not opened
    bool existsAfter;       // the path names a file afterwards
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

using FileOpenTest = SeamTableTest<OpenCase>;

void Make(Made made, const std::string& path) {
    if (made == Made::File) seam::PutFile(path, "[Silent]\r\n");
    if (made == Made::ReadOnlyFile) seam::PutFile(path, "[Silent]\r\n", true);
    if (made == Made::Folder) seam::PutFolder(path);
}

const unsigned long kShareReadWrite = OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE;
const unsigned long kShareAll = kShareReadWrite | OS_FILE_SHARE_DELETE;

TEST_P(FileOpenTest, OpensOrSaysWhyNot) {
    const OpenCase& c = GetParam();
    Make(c.made, InRoot("%R\\thing"));
    const std::string path = InRoot(c.path);

    OsHandle file = OpenFileHandle(path.c_str(), c.access, c.share, c.disposition, 0);
    const unsigned long error = LastOsError();

    EXPECT_EQ(c.opened, file != OS_INVALID_HANDLE);
    if (file != OS_INVALID_HANDLE) {
        EXPECT_NE(OS_NO_HANDLE, file);
        EXPECT_NE(0, CloseOsHandle(file));
    } else {
        EXPECT_EQ(static_cast<unsigned long>(c.error), error);
    }
    EXPECT_EQ(c.existsAfter, GetFileAttributesOf(path.c_str()) != OS_INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(
    Seam, FileOpenTest,
    ::testing::Values(
        OpenCase{"ExistingForReading", Made::File, "%R\\thing", OS_GENERIC_READ, kShareReadWrite,
                 OS_OPEN_EXISTING, true, 0, true},
        OpenCase{"ReadOnlyForReading", Made::ReadOnlyFile, "%R\\thing", OS_GENERIC_READ,
                 kShareReadWrite, OS_OPEN_EXISTING, true, 0, true},
        OpenCase{"NameIgnoresLetterCase", Made::File, "%R\\THING", OS_GENERIC_READ, kShareReadWrite,
                 OS_OPEN_EXISTING, true, 0, true},
        OpenCase{"MissingFile", Made::Nothing, "%R\\thing", OS_GENERIC_READ, kShareReadWrite,
                 OS_OPEN_EXISTING, false, kErrorFileNotFound, false},
        OpenCase{"MissingFolder", Made::Nothing, "%R\\none\\thing", OS_GENERIC_READ,
                 kShareReadWrite, OS_OPEN_EXISTING, false, kErrorPathNotFound, false},
        OpenCase{"AppendCreatesAMissingFile", Made::Nothing, "%R\\thing", OS_FILE_APPEND_DATA,
                 kShareAll, OS_OPEN_ALWAYS, true, 0, true},
        OpenCase{"AppendOpensAnExistingFile", Made::File, "%R\\thing", OS_FILE_APPEND_DATA,
                 kShareAll, OS_OPEN_ALWAYS, true, 0, true},
        OpenCase{"AppendNeverMakesAFolder", Made::Nothing, "%R\\none\\thing", OS_FILE_APPEND_DATA,
                 kShareAll, OS_OPEN_ALWAYS, false, kErrorPathNotFound, false}),
    CaseName<OpenCase>);

TEST_F(SeamTest, AppendingHandlesEachWriteAtTheEnd) {
    const std::string path = InRoot("%R\\run.log");
    seam::PutFile(path, "0");
    OsHandle first = OpenFileHandle(path.c_str(), OS_FILE_APPEND_DATA, kShareAll, OS_OPEN_ALWAYS, 0);
    OsHandle second = OpenFileHandle(path.c_str(), OS_FILE_APPEND_DATA, kShareAll, OS_OPEN_ALWAYS, 0);
    ASSERT_NE(OS_INVALID_HANDLE, first);
    ASSERT_NE(OS_INVALID_HANDLE, second);
    unsigned long written = 0;

    EXPECT_NE(0, WriteFileBytes(first, "aa", 2, &written));
    EXPECT_EQ(2ul, written);
    EXPECT_NE(0, WriteFileBytes(second, "b", 1, &written));
    EXPECT_NE(0, WriteFileBytes(first, "c", 1, &written));
    CloseOsHandle(first);
    CloseOsHandle(second);

    EXPECT_EQ("0aabc", seam::FileBytes(path));
}

struct AttributesCase {
    const char* name;
    Made made;
    bool valid;
    bool readOnly;
    bool directory;
};

void PrintTo(const AttributesCase& c, std::ostream* os) { *os << c.name; }

using AttributesTest = SeamTableTest<AttributesCase>;

TEST_P(AttributesTest, ReadOnlyAndFolderBitsOrEveryBitForAMissingName) {
    const AttributesCase& c = GetParam();
    Make(c.made, InRoot("%R\\thing"));

    const unsigned long attributes = GetFileAttributesOf(InRoot("%R\\Thing").c_str());

    EXPECT_EQ(c.valid, attributes != OS_INVALID_FILE_ATTRIBUTES);
    if (!c.valid) {
        EXPECT_EQ(static_cast<unsigned long>(kErrorFileNotFound), LastOsError());
        return;
    }
    EXPECT_EQ(c.readOnly, (attributes & OS_FILE_ATTRIBUTE_READONLY) != 0);
    EXPECT_EQ(c.directory, (attributes & kAttributeDirectory) != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Seam, AttributesTest,
    ::testing::Values(AttributesCase{"WritableFile", Made::File, true, false, false},
                      AttributesCase{"ReadOnlyFile", Made::ReadOnlyFile, true, true, false},
                      AttributesCase{"Folder", Made::Folder, true, false, true},
                      AttributesCase{"Missing", Made::Nothing, false, false, false}),
    CaseName<AttributesCase>);

// ----- directory search -------------------------------------------------------------------

std::vector<std::string> SearchAll(const std::string& pattern, OsHandle* first, long* error) {
    std::vector<std::string> names;
    char name[OS_FIND_NAME_CAPACITY];
    *first = FindFirstEntry(pattern.c_str(), name);
    if (*first == OS_INVALID_HANDLE) {
        *error = static_cast<long>(LastOsError());
        return names;
    }
    do {
        std::string upper = name;
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 0x20);
        names.push_back(upper);
    } while (FindNextEntry(*first, name));
    *error = static_cast<long>(LastOsError());
    EXPECT_NE(0, CloseFind(*first));
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SeamTest, SearchFindsMatchingEntriesFilesAndFoldersAlikeThenEnds) {
    for (const char* name : {"base.zip", "AGENT.X86.ZIP", "readme.txt", "base.zip.bak"})
        seam::PutFile(InRoot("%R\\zip\\") + name, "PK");
    seam::PutFolder(InRoot("%R\\zip\\old.zip"));
    seam::PutFile(InRoot("%R\\zip\\old.zip\\inner.zip"), "PK");
    OsHandle search = OS_NO_HANDLE;
    long error = 0;

    // Names come back in the directory's order, which no one promises;
    // compared in capitals, as the markers are.
    const std::vector<std::string> names = SearchAll(InRoot("%R\\zip\\*.zip"), &search, &error);

    EXPECT_EQ((std::vector<std::string>{"AGENT.X86.ZIP", "BASE.ZIP", "OLD.ZIP"}), names);
    EXPECT_EQ(kErrorNoMoreFiles, error);
}

struct NoMatchCase {
    const char* name;
    const char* pattern;
    long error;
};

void PrintTo(const NoMatchCase& c, std::ostream* os) { *os << c.name; }

using NoMatchTest = SeamTableTest<NoMatchCase>;

TEST_P(NoMatchTest, SearchWithoutAMatchIsInvalidHandle) {
    const NoMatchCase& c = GetParam();
    seam::PutFile(InRoot("%R\\zip\\readme.txt"), "text");
    OsHandle search = OS_NO_HANDLE;
    long error = 0;

    EXPECT_EQ(std::vector<std::string>{}, SearchAll(InRoot(c.pattern), &search, &error));
    EXPECT_EQ(OS_INVALID_HANDLE, search);
    EXPECT_EQ(c.error, error);
}

INSTANTIATE_TEST_SUITE_P(Seam, NoMatchTest,
                         ::testing::Values(NoMatchCase{"NothingMatches", "%R\\zip\\*.zip",
                                                       kErrorFileNotFound},
                                           NoMatchCase{"FolderMissing", "%R\\none\\*.zip",
                                                       kErrorPathNotFound}),
                         CaseName<NoMatchCase>);

// ----- processes ----------------------------------------------------------------------------

TEST_F(SeamTest, StartedProcessIsWaitedForAndGivesItsExitCode) {
    std::string line = seam::ProgramEndingWithThree();
    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    unsigned long processId = 0;

    ASSERT_NE(0, CreateProcessFor(&line[0], 1, OS_NORMAL_PRIORITY_CLASS, seam::Root().c_str(),
                                  OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &process, &thread,
                                  &processId));

    EXPECT_NE(OS_NO_HANDLE, process);
    EXPECT_NE(OS_INVALID_HANDLE, process);
    EXPECT_NE(process, thread);
    EXPECT_NE(0ul, processId);
    EXPECT_NE(0, CloseOsHandle(thread));
    EXPECT_EQ(0ul, WaitForObject(process, OS_INFINITE)) << "WAIT_OBJECT_0";
    unsigned long exitCode = 0;
    EXPECT_NE(0, GetProcessExitCode(process, &exitCode));
    EXPECT_EQ(3ul, exitCode);
    EXPECT_NE(0, CloseOsHandle(process));
}

// Starts the program that runs until it is ended, suspended, puts it into
// job and resumes it, as the launcher starts what it starts.
void StartLongProgramInJob(OsHandle job, OsHandle* process, unsigned long* processId) {
    std::string line = seam::ProgramRunningLong();
    OsHandle thread = OS_NO_HANDLE;
    ASSERT_NE(0, CreateProcessFor(&line[0], 1, OS_NORMAL_PRIORITY_CLASS | OS_CREATE_SUSPENDED,
                                  seam::Root().c_str(), OS_STARTF_USESHOWWINDOW, OS_SW_SHOW,
                                  process, &thread, processId));
    EXPECT_NE(0, AssignToJob(job, *process));
    EXPECT_EQ(1ul, ResumeSuspendedThread(thread)) << "the suspend count before";
    EXPECT_NE(0, CloseOsHandle(thread));
}

// A program started suspended joins the job before it runs, the job lists it,
// and ending the job ends it with the code given.
TEST_F(SeamTest, SuspendedProgramJoinsAJobThatListsAndEndsIt) {
    OsHandle job = CreateJob();
    ASSERT_NE(OS_NO_HANDLE, job);
    EXPECT_NE(0, SetJobLimitFlags(job, OS_JOB_OBJECT_LIMIT_BREAKAWAY_OK));
    OsHandle process = OS_NO_HANDLE;
    unsigned long processId = 0;
    ASSERT_NO_FATAL_FAILURE(StartLongProgramInJob(job, &process, &processId));
    const unsigned long before = ReadTickCount();
    EXPECT_EQ(OS_WAIT_TIMEOUT, WaitForObject(process, 200));
    EXPECT_LT(ReadTickCount() - before, 100000ul) << "ticks go forward";

    unsigned long ids[OS_JOB_LIST_CAPACITY] = {};
    unsigned long active = 0;
    unsigned long listed = 0;
    EXPECT_NE(0, QueryJobProcessIds(job, ids, &active, &listed));
    EXPECT_GE(active, 1ul);
    ASSERT_GE(listed, 1ul);
    bool found = false;
    for (unsigned long i = 0; i < listed && i < OS_JOB_LIST_CAPACITY; ++i)
        found = found || ids[i] == processId;
    EXPECT_TRUE(found);

    EXPECT_NE(0, TerminateJob(job, 1460));
    EXPECT_EQ(OS_WAIT_OBJECT_0, WaitForObject(process, 10000));
    unsigned long exitCode = 0;
    EXPECT_NE(0, GetProcessExitCode(process, &exitCode));
    EXPECT_EQ(1460ul, exitCode);
    EXPECT_NE(0, CloseOsHandle(process));
    EXPECT_NE(0, CloseOsHandle(job));
}

struct SnapshotSearch {
    unsigned long processId;
    bool found;
    unsigned long parentId;
    unsigned long long created;
    std::u16string exeName;
};

int FindInSnapshot(unsigned long processId, unsigned long parentId, unsigned long long created,
                   const OsWideChar* exeName, void* context) {
    SnapshotSearch* search = static_cast<SnapshotSearch*>(context);
    if (processId != search->processId) return 1;
    search->found = true;
    search->parentId = parentId;
    search->created = created;
    search->exeName = reinterpret_cast<const char16_t*>(exeName);
    return 0;
}

TEST_F(SeamTest, StartedProgramIsInTheSnapshotAndOpensByIdAsItself) {
    OsHandle job = CreateJob();
    ASSERT_NE(OS_NO_HANDLE, job);
    OsHandle process = OS_NO_HANDLE;
    unsigned long processId = 0;
    ASSERT_NO_FATAL_FAILURE(StartLongProgramInJob(job, &process, &processId));

    SnapshotSearch search = {processId, false, 0, 0, u""};
    EXPECT_NE(0, ListProcesses(FindInSnapshot, &search));
    EXPECT_TRUE(search.found);
    EXPECT_EQ(GetOwnProcessId(), search.parentId);
    EXPECT_GT(search.exeName.size(), 4u);
    EXPECT_EQ(u".exe", search.exeName.substr(search.exeName.size() - 4));

    unsigned long long created = 0;
    EXPECT_NE(0, GetProcessCreationTime(process, &created));
    EXPECT_NE(0ull, created);
    OsHandle opened = OpenProcessById(OS_PROCESS_QUERY_INFORMATION |
                                          OS_PROCESS_QUERY_LIMITED_INFORMATION | OS_SYNCHRONIZE,
                                      processId);
    ASSERT_NE(OS_NO_HANDLE, opened);
    unsigned long long openedCreated = 0;
    EXPECT_NE(0, GetProcessCreationTime(opened, &openedCreated));
    EXPECT_EQ(created, openedCreated);
    EXPECT_EQ(created, search.created) << "the list's creation time is the process's";
    int inJob = 0;
    EXPECT_NE(0, IsProcessInTheJob(opened, job, &inJob));
    EXPECT_EQ(1, inJob);
    EXPECT_EQ(OS_WAIT_TIMEOUT, WaitForObject(opened, 0));

    EXPECT_NE(0, TerminateJob(job, 1460));
    EXPECT_EQ(OS_WAIT_OBJECT_0, WaitForObject(process, 10000));
    EXPECT_EQ(OS_WAIT_OBJECT_0, WaitForObject(opened, 0)) << "ended: a zero wait is signalled";
    EXPECT_NE(0, CloseOsHandle(opened));
    EXPECT_NE(0, CloseOsHandle(process));
    EXPECT_NE(0, CloseOsHandle(job));
}

TEST_F(SeamTest, VolatileKeyIsMadeWrittenReadAndDeleted) {
    const std::string path = seam::ContractKey() + "\\Volatile";
    OsKey key = OS_NO_KEY;
    ASSERT_EQ(OS_ERROR_SUCCESS,
              CreateVolatileRegistryKey(OS_HKEY_LOCAL_MACHINE, path.c_str(),
                                        OS_KEY_SET_VALUE | OS_KEY_WOW64_64KEY, &key));
    const unsigned long value = 812;
    EXPECT_EQ(OS_ERROR_SUCCESS, SetRegistryValue(key, "InstallerProcessId", OS_REG_DWORD,
                                                 reinterpret_cast<const unsigned char*>(&value),
                                                 4));
    EXPECT_EQ(OS_ERROR_SUCCESS, CloseRegistryKey(key));

    ASSERT_EQ(OS_ERROR_SUCCESS, OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, path.c_str(),
                                                OS_KEY_READ | OS_KEY_WOW64_64KEY, &key));
    unsigned long type = 0;
    unsigned long read = 0;
    unsigned long size = 4;
    EXPECT_EQ(OS_ERROR_SUCCESS, QueryRegistryValue(key, "InstallerProcessId", &type,
                                                   reinterpret_cast<unsigned char*>(&read),
                                                   &size));
    EXPECT_EQ(OS_REG_DWORD, type);
    EXPECT_EQ(812ul, read);
    EXPECT_EQ(OS_ERROR_SUCCESS, CloseRegistryKey(key));

    EXPECT_EQ(OS_ERROR_SUCCESS,
              DeleteRegistryKey(OS_HKEY_LOCAL_MACHINE, path.c_str(), OS_KEY_WOW64_64KEY));
    EXPECT_EQ(static_cast<long>(OS_ERROR_FILE_NOT_FOUND),
              OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, path.c_str(),
                              OS_KEY_READ | OS_KEY_WOW64_64KEY, &key));
    EXPECT_EQ(static_cast<long>(OS_ERROR_FILE_NOT_FOUND),
              DeleteRegistryKey(OS_HKEY_LOCAL_MACHINE, path.c_str(), OS_KEY_WOW64_64KEY));
}

TEST_F(SeamTest, ProgramEndedAloneGivesTheCodeItWasEndedWith) {
    std::string line = seam::ProgramRunningLong();
    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    unsigned long processId = 0;
    ASSERT_NE(0, CreateProcessFor(&line[0], 1, OS_NORMAL_PRIORITY_CLASS, seam::Root().c_str(),
                                  OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &process, &thread,
                                  &processId));
    EXPECT_NE(0, CloseOsHandle(thread));
    unsigned long exitCode = 0;
    EXPECT_NE(0, GetProcessExitCode(process, &exitCode));
    EXPECT_EQ(OS_STILL_ACTIVE, exitCode);
    EXPECT_NE(0, TerminateOneProcess(process, 1460));
    EXPECT_EQ(OS_WAIT_OBJECT_0, WaitForObject(process, 10000));
    EXPECT_NE(0, GetProcessExitCode(process, &exitCode));
    EXPECT_EQ(1460ul, exitCode);
    EXPECT_NE(0, CloseOsHandle(process));
}

TEST_F(SeamTest, ProgramThatDoesNotExistIsRefusedWithFileNotFound) {
    std::string line = seam::ProgramThatDoesNotExist();
    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    unsigned long processId = 0;

    EXPECT_EQ(0, CreateProcessFor(&line[0], 1, OS_NORMAL_PRIORITY_CLASS, seam::Root().c_str(),
                                  OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &process, &thread,
                                  &processId));
    EXPECT_EQ(static_cast<unsigned long>(kErrorFileNotFound), LastOsError());
    EXPECT_EQ(OS_NO_HANDLE, process) << "nothing is written on failure";
    EXPECT_EQ(OS_NO_HANDLE, thread);
}

// ----- display, window station, environment, directories ---------------------------------------

TEST_F(SeamTest, CurrentDisplayModeHasMoreThanFourBitsPerPixel) {
    unsigned long bits = 4;
    EXPECT_NE(0, EnumDisplayBitsPerPel(OS_ENUM_CURRENT_SETTINGS, 148, 0, &bits));
    EXPECT_GT(bits, 4ul) << "the test displays have 8 bits per pixel or more";
}

TEST_F(SeamTest, DisplayModeThatDoesNotExistLeavesThePreset) {
    unsigned long bits = 4;
    EXPECT_EQ(0, EnumDisplayBitsPerPel(0x7FFFFFFFul, 148, 0, &bits));
    EXPECT_EQ(4ul, bits);
}

TEST_F(SeamTest, InteractiveWindowStationIsVisible) {
    unsigned long flags = 0;
    EXPECT_NE(0, QueryWindowStationFlags(&flags));
    EXPECT_EQ(OS_WSF_VISIBLE, flags & OS_WSF_VISIBLE);
}

struct ExpandCase {
    const char* name;
    const char16_t* text;
    unsigned long capacity;
    std::u16string expanded;   // checked when it fits
    unsigned long needed;      // what the call returns: units with the terminator
};

void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }

using ExpandTest = SeamTableTest<ExpandCase>;

TEST_P(ExpandTest, KnownVariablesAreReplacedAndTheNeedIsTold) {
    const ExpandCase& c = GetParam();
    seam::PutEnvironment("SEAM_LOGS", "C:\\Logs");
    std::vector<OsWideChar> dest(c.capacity + 4, u'#');

    const unsigned long needed = ExpandEnvironmentWide(c.text, dest.data(), c.capacity);

    EXPECT_EQ(c.needed, needed);
    if (needed <= c.capacity) {
        EXPECT_EQ(c.expanded, std::u16string(dest.data()));
    }
    EXPECT_EQ(u'#', dest[c.capacity]) << "nothing is written past the capacity";
}

INSTANTIATE_TEST_SUITE_P(
    Seam, ExpandTest,
    ::testing::Values(
        ExpandCase{"KnownVariable", u"%SEAM_LOGS%\\setup.log", 64, u"C:\\Logs\\setup.log", 18},
        ExpandCase{"NamesIgnoreLetterCase", u"%seam_logs%\\x", 64, u"C:\\Logs\\x", 10},
        ExpandCase{"UnknownVariableStays", u"%SEAM_NO_SUCH%.log", 64, u"%SEAM_NO_SUCH%.log", 19},
        ExpandCase{"TooSmallSaysWhatItNeeds", u"%SEAM_LOGS%\\setup.log", 8, u"", 18},
        ExpandCase{"NoVariables", u"setup.log", 64, u"setup.log", 10}),
    CaseName<ExpandCase>);

TEST_F(SeamTest, CurrentDirectoryTooLongForTheBufferWritesNothing) {
    OsWideChar saved[1024] = {};
    GetCurrentDirWide(1024, saved);
    SetCurrentDirWide(WideOf(seam::Root()).c_str());
    char dest[8];
    std::memset(dest, '#', sizeof dest);

    const unsigned long needed = GetCurrentDir(sizeof dest, dest);
    char whole[1024] = "";
    const unsigned long length = GetCurrentDir(sizeof whole, whole);
    SetCurrentDirWide(saved);

    EXPECT_EQ(seam::Root(), std::string(whole));
    EXPECT_EQ(seam::Root().size(), length);
    EXPECT_EQ(seam::Root().size() + 1, needed) << "the need, with the terminator";
    EXPECT_EQ('#', dest[0]);
}

// ----- UTF-16 beside ANSI -----------------------------------------------------------------

TEST_F(SeamTest, ModulePathIsCutToItsBufferAndLeftUnterminated) {
    OsWideChar path[1024] = {};
    const unsigned long length = GetOwnModulePathWide(path, 1024);
    ASSERT_GT(length, 8ul);
    ASSERT_EQ(std::u16string(path).size(), length);
    EXPECT_NE(std::u16string::npos, std::u16string(path).find(u'\\')) << "a path, not a name";
    OsWideChar cut[9];
    for (OsWideChar& c : cut) c = u'#';

    EXPECT_EQ(8ul, GetOwnModulePathWide(cut, 8));

    EXPECT_EQ(u'#', cut[8]) << "nothing past the buffer";
    // Windows XP leaves the cut path without a terminator, later Windows
    // terminates it one unit shorter: the logic terminates the path itself.
    EXPECT_EQ(std::u16string(path, 7), std::u16string(cut, 7));
}

TEST_F(SeamTest, WideCurrentDirectoryIsWhatTheAnsiCallReports) {
    OsWideChar saved[1024] = {};
    GetCurrentDirWide(1024, saved);

    const int set = SetCurrentDirWide(WideOf(seam::Root()).c_str());
    char now[1024] = "";
    GetCurrentDir(sizeof now, now);
    SetCurrentDirWide(saved);

    EXPECT_NE(0, set);
    EXPECT_EQ(seam::Root(), std::string(now));
}

struct ConversionCase {
    const char* name;
    int capacity;
    int result;   // with the terminator; 0: no room
};

class ConversionTest : public SeamTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, AsciiConvertsBothWaysOrFailsWithoutRoom) {
    const ConversionCase& c = GetParam();
    char ansi[16] = "";
    OsWideChar wide[16] = {};

    EXPECT_EQ(c.result, ConvertToAnsi(OS_WC_NO_BEST_FIT_CHARS, u"setup", ansi, c.capacity));
    EXPECT_EQ(c.result, ConvertFromAnsi(0, "setup", wide, c.capacity));

    if (c.result != 0) {
        EXPECT_EQ(std::string("setup"), std::string(ansi));
        EXPECT_EQ(std::u16string(u"setup"), std::u16string(wide));
    }
}

INSTANTIATE_TEST_SUITE_P(Capacities, ConversionTest,
                         ::testing::Values(ConversionCase{"Room", 16, 6},
                                           ConversionCase{"JustRoom", 6, 6},
                                           ConversionCase{"NoRoomForTheTerminator", 5, 0}),
                         CaseName<ConversionCase>);

TEST_F(SeamTest, WideCommandLineIsTheAnsiOneConverted) {
    OsWideChar converted[32768] = {};
    ASSERT_GT(ConvertFromAnsi(0, GetProcessCommandLine(), converted, 32768), 0);
    EXPECT_EQ(std::u16string(converted), std::u16string(GetProcessCommandLineWide()));
}

TEST_F(SeamTest, ShortNameOfAFolderNamesThatFolder) {
    OsWideChar shortName[1024] = {};
    const unsigned long length = GetShortPathWide(WideOf(seam::Root()).c_str(), shortName, 1024);
    ASSERT_GT(length, 0ul);
    ASSERT_LT(length, 1024ul);
    EXPECT_EQ(std::u16string(shortName).size(), length);
    const unsigned long attributes = GetFileAttributesOfWide(shortName);
    ASSERT_NE(OS_INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_NE(0ul, attributes & OS_FILE_ATTRIBUTE_DIRECTORY);
    OsWideChar tooSmall[2] = {};
    EXPECT_GT(GetShortPathWide(WideOf(seam::Root()).c_str(), tooSmall, 2), 2ul)
        << "the room it needs";
}

TEST_F(SeamTest, WideFileOpensAndTellsItsAttributes) {
    seam::PutFile(seam::Root() + "\\wide.ini", "[x]\r\n", true);
    const std::u16string name = WideOf(seam::Root() + "\\wide.ini");

    OsHandle file = OpenFileHandleWide(name.c_str(), OS_GENERIC_READ,
                                       OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE, OS_OPEN_EXISTING, 0);
    ASSERT_NE(OS_INVALID_HANDLE, file);
    EXPECT_NE(0, CloseOsHandle(file));
    EXPECT_NE(0ul, GetFileAttributesOfWide(name.c_str()) & OS_FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(OS_INVALID_HANDLE,
              OpenFileHandleWide(WideOf(seam::Root() + "\\none.ini").c_str(), OS_GENERIC_READ,
                                 OS_FILE_SHARE_READ, OS_OPEN_EXISTING, 0));
    EXPECT_EQ(OS_ERROR_FILE_NOT_FOUND, LastOsError());
}

TEST_F(SeamTest, WideStartedProcessIsWaitedForAndGivesItsExitCode) {
    std::u16string line = WideOf(seam::ProgramEndingWithThree());
    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    unsigned long processId = 0;

    ASSERT_NE(0, CreateProcessForWide(&line[0], 1, OS_NORMAL_PRIORITY_CLASS,
                                      WideOf(seam::Root()).c_str(), OS_STARTF_USESHOWWINDOW,
                                      OS_SW_SHOW, &process, &thread, &processId));

    EXPECT_NE(0ul, processId);
    EXPECT_NE(0, CloseOsHandle(thread));
    EXPECT_EQ(0ul, WaitForObject(process, OS_INFINITE)) << "WAIT_OBJECT_0";
    unsigned long exitCode = 0;
    EXPECT_NE(0, GetProcessExitCode(process, &exitCode));
    EXPECT_EQ(3ul, exitCode);
    EXPECT_NE(0, CloseOsHandle(process));
}

}  // namespace

namespace {

// ----- a file's stamp, folders with an access list, a handle's attributes ---------------

TEST_F(SeamTest, StampTellsAFileFromItsMissingFileAndFolder) {
    const std::string file = InRoot("%R\\status.ini");
    seam::PutFile(file, "[T]\r\nK=1\r\n");
    OsFileStamp stamp = {0, 0, 0, 0};

    ASSERT_NE(0, GetFileStamp(file.c_str(), &stamp));
    EXPECT_EQ(0u, stamp.attributes & kAttributeDirectory);
    EXPECT_EQ(10ull, stamp.size);
    EXPECT_NE(0ull, stamp.lastWriteTime);
    EXPECT_NE(0ull, stamp.creationTime);

    EXPECT_EQ(0, GetFileStamp(InRoot("%R\\none.ini").c_str(), &stamp));
    EXPECT_EQ(static_cast<unsigned long>(kErrorFileNotFound), LastOsError());
    EXPECT_EQ(0, GetFileStamp(InRoot("%R\\none\\status.ini").c_str(), &stamp));
    EXPECT_EQ(static_cast<unsigned long>(kErrorPathNotFound), LastOsError());
}

TEST_F(SeamTest, FolderWithAnAccessListIsMadeOnceBelowAFolderThatExists) {
    const char sddl[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    const std::string folder = InRoot("%R\\Logs");

    EXPECT_NE(0, CreateFolderWithAccessWide(WideOf(folder).c_str(), sddl));
    const unsigned long attributes = GetFileAttributesOf(folder.c_str());
    ASSERT_NE(OS_INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_NE(0u, attributes & kAttributeDirectory);

    EXPECT_EQ(0, CreateFolderWithAccessWide(WideOf(folder).c_str(), sddl));
    EXPECT_EQ(183ul, LastOsError()) << "ERROR_ALREADY_EXISTS";
    EXPECT_EQ(0, CreateFolderWithAccessWide(WideOf(InRoot("%R\\none\\Logs")).c_str(), sddl));
    EXPECT_EQ(static_cast<unsigned long>(kErrorPathNotFound), LastOsError());
}

TEST_F(SeamTest, HandleOpenedNotFollowingReparsePointsTellsItsAttributes) {
    const std::string path = InRoot("%R\\run.log");
    OsHandle file = OpenFileHandle(path.c_str(), OS_FILE_APPEND_DATA, kShareAll, OS_OPEN_ALWAYS,
                                   OS_FILE_FLAG_OPEN_REPARSE_POINT);
    ASSERT_NE(OS_INVALID_HANDLE, file);
    unsigned long attributes = 0xFFFFFFFFul;
    unsigned long links = 0;

    EXPECT_NE(0, GetHandleFileInfo(file, &attributes, &links));
    EXPECT_EQ(0u, attributes & (kAttributeDirectory | OS_FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(1ul, links);
    CloseOsHandle(file);
}

// ----- what the log asks of the system ----------------------------------------------------

TEST_F(SeamTest, OpenThatMayCreateTellsWhetherTheFileWasThere) {
    const std::u16string path = WideOf(InRoot("%R\\new.log"));
    for (unsigned long expected : {0ul, 183ul}) {
        OsHandle file = OpenFileHandleWide(path.c_str(), OS_FILE_APPEND_DATA, kShareAll,
                                           OS_OPEN_ALWAYS, OS_FILE_FLAG_OPEN_REPARSE_POINT);
        const unsigned long error = LastOsError();
        ASSERT_NE(OS_INVALID_HANDLE, file);
        EXPECT_EQ(expected, error) << "0 where the open made it, ERROR_ALREADY_EXISTS after";
        CloseOsHandle(file);
    }
}

TEST_F(SeamTest, FileIsSizedAndReadThroughAHandleOfItsOwn) {
    const std::string path = InRoot("%R\\found.log");
    seam::PutFile(path, "\xEF\xBB\xBF" "abc");
    OsHandle file = OpenFileHandleWide(WideOf(path).c_str(), OS_FILE_READ_DATA, kShareAll,
                                       OS_OPEN_EXISTING, OS_FILE_FLAG_OPEN_REPARSE_POINT);
    ASSERT_NE(OS_INVALID_HANDLE, file);
    unsigned long long size = 0;
    char start[4] = {0, 0, 0, 0};
    unsigned long read = 0;

    EXPECT_NE(0, GetHandleFileSize(file, &size));
    EXPECT_NE(0, ReadFileBytes(file, start, 3, &read));

    EXPECT_EQ(6ull, size);
    EXPECT_EQ(3ul, read);
    EXPECT_EQ(std::string("\xEF\xBB\xBF"), std::string(start, 3));
    CloseOsHandle(file);
}

TEST_F(SeamTest, FileIsRenamedOverAnotherThroughAHandleOpenedForDelete) {
    const std::string full = InRoot("%R\\setup.log");
    const std::string aside = InRoot("%R\\setup.lo_");
    seam::PutFile(full, "the full log");
    seam::PutFile(aside, "an older one");
    OsHandle file = OpenFileHandleWide(WideOf(full).c_str(), OS_DELETE, OS_FILE_SHARE_READ,
                                       OS_OPEN_EXISTING, OS_FILE_FLAG_OPEN_REPARSE_POINT);
    ASSERT_NE(OS_INVALID_HANDLE, file);

    EXPECT_NE(0, RenameFileByHandle(file, WideOf(aside).c_str()));

    CloseOsHandle(file);
    EXPECT_EQ("the full log", seam::FileBytes(aside));
    EXPECT_EQ(OS_INVALID_FILE_ATTRIBUTES, GetFileAttributesOf(full.c_str()));
}

TEST_F(SeamTest, OpenThatSharesNoWritingIsRefusedWhileAnotherHandleWrites) {
    const std::u16string path = WideOf(InRoot("%R\\shared.log"));
    OsHandle writer = OpenFileHandleWide(path.c_str(), OS_FILE_APPEND_DATA, kShareAll,
                                         OS_OPEN_ALWAYS, OS_FILE_FLAG_OPEN_REPARSE_POINT);
    ASSERT_NE(OS_INVALID_HANDLE, writer);

    OsHandle mover = OpenFileHandleWide(path.c_str(), OS_DELETE, OS_FILE_SHARE_READ,
                                        OS_OPEN_EXISTING, OS_FILE_FLAG_OPEN_REPARSE_POINT);

    EXPECT_EQ(OS_INVALID_HANDLE, mover);
    EXPECT_EQ(32ul, LastOsError()) << "ERROR_SHARING_VIOLATION";
    if (mover != OS_INVALID_HANDLE) CloseOsHandle(mover);
    CloseOsHandle(writer);
}

TEST_F(SeamTest, Utf8OfUtf16TakesPairsWholeAndALoneSurrogateAsTheReplacement) {
    const OsWideChar text[] = {u'A', 0xD83D, 0xDE00, u'B', 0xD800, u'C', 0};
    char utf8[32];

    EXPECT_EQ(11, ConvertToUtf8(text, utf8, sizeof utf8)) << "ten bytes and the terminator";

    EXPECT_EQ(std::string("A\xF0\x9F\x98\x80" "B\xEF\xBF\xBD" "C"), std::string(utf8));
}

TEST_F(SeamTest, WindowsFolderAndTemporaryFolderAreNamedWhole) {
    OsWideChar folder[512];
    const unsigned long windows = GetWindowsFolderWide(folder, 512);
    ASSERT_GT(windows, 0ul);
    ASSERT_LT(windows, 512ul);
    EXPECT_NE(0u, GetFileAttributesOfWide(folder) & kAttributeDirectory);
    const unsigned long temp = GetTempFolderWide(folder, 512);
    ASSERT_GT(temp, 0ul);
    ASSERT_LT(temp, 512ul);
    EXPECT_EQ(u'\\', folder[temp - 1]) << "ends in a backslash";
}

TEST_F(SeamTest, SystemHasTextForCommonErrorsAndNoneForAnUnknownOne) {
    char text[512];
    std::memset(text, '#', sizeof text);
    const unsigned long flags = OS_FORMAT_MESSAGE_FROM_SYSTEM | OS_FORMAT_MESSAGE_IGNORE_INSERTS;

    const unsigned long count = FormatSystemMessage(flags, 2, 0x0409, text, sizeof text);

    ASSERT_NE(0ul, count);
    ASSERT_LT(count, sizeof text);
    EXPECT_EQ(count, std::strlen(text));
    EXPECT_EQ("\r\n", std::string(text + count - 2)) << "the system's text ends its line";
    EXPECT_EQ(0ul, FormatSystemMessage(flags, 99999, 0x0409, text, sizeof text));
}

TEST_F(SeamTest, ContextQueriesAnswer) {
    char name[512] = "";
    unsigned long size = sizeof name;
    EXPECT_NE(0, GetComputerNameText(name, &size));
    EXPECT_EQ(size, std::strlen(name));
    EXPECT_NE(0ul, size);
    size = sizeof name;
    EXPECT_NE(0, GetUserNameText(name, &size));
    EXPECT_NE(0ul, std::strlen(name));
    char sid[512] = "";
    EXPECT_NE(0, GetProcessUserSidText(sid, sizeof sid));
    EXPECT_EQ(0u, std::string(sid).rfind("S-1-", 0)) << sid;
    unsigned long session = 99;
    EXPECT_NE(0, GetOwnSessionId(&session));
    unsigned long major = 0, minor = 0, build = 0;
    EXPECT_EQ(1, QueryWindowsVersion(&major, &minor, &build));
    EXPECT_GE(major, 5ul);
    unsigned short processMachine = 0xFFFF, nativeMachine = 0xFFFF;
    const int wow64 = CallIsWow64Process2(&processMachine, &nativeMachine);
    if (wow64 != OS_CALL_MISSING) {
        EXPECT_EQ(1, wow64);
        EXPECT_NE(OS_IMAGE_FILE_MACHINE_UNKNOWN, nativeMachine);
    }
}

TEST_F(SeamTest, TickCountMovesOnByMilliseconds) {
    const unsigned int first = ReadTickCount();
    const unsigned int second = ReadTickCount();
    // Two readings in a row: the later one is not behind, by the count's own
    // unsigned difference, and not a minute ahead.
    EXPECT_LT(second - first, 60000u);
}

// ----- mutexes and the tick clock -----------------------------------------------------------

TEST_F(SeamTest, MutexIsMadeForItsListOwnedAsThisProcessMakesObjectsAndLookedAt) {
    const char name[] = "Global\\CorvalinSeamContract.Mutex";
    OsHandle looked = OpenMutexFor(OS_SYNCHRONIZE, name);
    EXPECT_EQ(OS_NO_HANDLE, looked);
    EXPECT_EQ(OS_ERROR_FILE_NOT_FOUND, LastOsError());

    OsHandle made = CreateMutexWithAccess(name, "D:P(A;;0x1F0001;;;SY)(A;;0x1F0001;;;BA)");
    ASSERT_NE(OS_NO_HANDLE, made);
    EXPECT_NE(OS_ERROR_ALREADY_EXISTS, LastOsError());
    char owner[512] = "";
    char ownOwner[512] = "";
    ASSERT_NE(0, GetObjectOwnerSidText(made, owner, sizeof owner));
    ASSERT_NE(0, GetProcessOwnerSidText(ownOwner, sizeof ownOwner));
    EXPECT_EQ(std::string(ownOwner), std::string(owner));
    EXPECT_EQ(OS_WAIT_OBJECT_0, WaitForObject(made, 0));

    OsHandle again = CreateMutexWithAccess(name, "D:P(A;;0x1F0001;;;SY)(A;;0x1F0001;;;BA)");
    ASSERT_NE(OS_NO_HANDLE, again);
    EXPECT_EQ(OS_ERROR_ALREADY_EXISTS, LastOsError());
    looked = OpenMutexFor(OS_SYNCHRONIZE, name);
    EXPECT_NE(OS_NO_HANDLE, looked);

    EXPECT_NE(0, ReleaseMutexHeld(made));
    if (looked != OS_NO_HANDLE) EXPECT_NE(0, CloseOsHandle(looked));
    EXPECT_NE(0, CloseOsHandle(again));
    EXPECT_NE(0, CloseOsHandle(made));
}

TEST_F(SeamTest, TickCountMovesOnBySleeping) {
    const unsigned int before = ReadTickCount();
    SleepFor(50);
    const unsigned int slept = ReadTickCount() - before;
    EXPECT_GE(slept, 30ul);
    EXPECT_LT(slept, 5000ul);
}

}  // namespace

namespace {

// ----- wide calls: the log's path ----------------------------------------------------------

// An ASCII text as the wide calls take it.
const unsigned long kFolderAccess = OS_FILE_LIST_DIRECTORY | OS_FILE_TRAVERSE;
const unsigned long kFolderShare = OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE;
const unsigned long kFolderFlags = OS_FILE_FLAG_BACKUP_SEMANTICS | OS_FILE_FLAG_OPEN_REPARSE_POINT;

TEST_F(SeamTest, AnsiTextConvertsToUtf16AndBack) {
    OsWideChar wide[16];
    std::fill(wide, wide + 16, u'#');
    EXPECT_EQ(9, ConvertFromAnsi(OS_MB_ERR_INVALID_CHARS, "C:\\a.log", wide, 16)) << "with the terminator";
    EXPECT_EQ(u"C:\\a.log", std::u16string(wide));
    EXPECT_EQ(0, ConvertFromAnsi(OS_MB_ERR_INVALID_CHARS, "C:\\a.log", wide, 4)) << "too small";
    char ansi[16];
    std::memset(ansi, '#', sizeof ansi);
    EXPECT_EQ(9, ConvertToAnsi(0, u"C:\\a.log", ansi, sizeof ansi));
    EXPECT_EQ("C:\\a.log", std::string(ansi));
}

TEST_F(SeamTest, HalfADoubleByteCharacterDoesNotConvert) {
    if (!seam::DoubleByteCodePage()) GTEST_SKIP() << "needs a double-byte code page";
    OsWideChar wide[16];
    EXPECT_EQ(0, ConvertFromAnsi(OS_MB_ERR_INVALID_CHARS, "log\x83", wide, 16));
    EXPECT_EQ(1113ul, LastOsError()) << "ERROR_NO_UNICODE_TRANSLATION";
    EXPECT_EQ(3, ConvertFromAnsi(OS_MB_ERR_INVALID_CHARS, "\x83\x65\x83\x58", wide, 16))
        << "two characters and the terminator";
}

TEST_F(SeamTest, WideExpansionReplacesKnownVariablesAndTellsTheNeed) {
    seam::PutEnvironment("SEAM_WIDE", "logs");
    OsWideChar dest[64];
    std::fill(dest, dest + 64, u'#');

    const unsigned long needed = ExpandEnvironmentWide(u"C:\\%SEAM_WIDE%\\%SEAM_NONE%", dest, 64);

    EXPECT_EQ(u"C:\\logs\\%SEAM_NONE%", std::u16string(dest));
    EXPECT_EQ(std::u16string(dest).size() + 1, needed) << "units, with the terminator";
    EXPECT_EQ(needed, ExpandEnvironmentWide(u"C:\\%SEAM_WIDE%\\%SEAM_NONE%", dest, 4))
        << "the need, also where it does not fit";
}

TEST_F(SeamTest, WideCurrentDirectoryTooLongForTheBufferWritesNothing) {
    OsWideChar saved[1024] = {};
    GetCurrentDirWide(1024, saved);
    SetCurrentDirWide(WideOf(seam::Root()).c_str());
    OsWideChar dest[4] = {u'#', u'#', u'#', u'#'};

    const unsigned long needed = GetCurrentDirWide(4, dest);
    OsWideChar whole[1024];
    const unsigned long length = GetCurrentDirWide(1024, whole);
    SetCurrentDirWide(saved);

    EXPECT_EQ(WideOf(seam::Root()), std::u16string(whole));
    EXPECT_EQ(seam::Root().size(), length);
    EXPECT_EQ(seam::Root().size() + 1, needed);
    EXPECT_EQ(u'#', dest[0]);
}

TEST_F(SeamTest, FolderHeldOpenTellsItIsAFolderByHandleAndByPath) {
    const std::u16string folder = WideOf(InRoot("%R\\Held"));
    ASSERT_NE(0, CreateFolderWithAccessWide(folder.c_str(), "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-3-4)"));
    EXPECT_EQ(0, CreateFolderWithAccessWide(folder.c_str(), "D:(A;OICI;FA;;;SY)"));
    EXPECT_EQ(static_cast<unsigned long>(OS_ERROR_ALREADY_EXISTS), LastOsError());
    EXPECT_EQ(0, CreateFolderWithAccessWide(WideOf(InRoot("%R\\none\\Held")).c_str(), "D:(A;OICI;FA;;;SY)"));
    EXPECT_EQ(static_cast<unsigned long>(kErrorPathNotFound), LastOsError());

    OsHandle held = OpenFileHandleWide(folder.c_str(), kFolderAccess, kFolderShare, OS_OPEN_EXISTING,
                                       kFolderFlags);
    ASSERT_NE(OS_INVALID_HANDLE, held);
    unsigned long attributes = 0, links = 0;
    EXPECT_NE(0, GetHandleFileInfo(held, &attributes, &links));
    EXPECT_EQ(kAttributeDirectory, attributes & (kAttributeDirectory | OS_FILE_ATTRIBUTE_REPARSE_POINT));
    const unsigned long byPath = GetFileAttributesOfWide(folder.c_str());
    EXPECT_EQ(kAttributeDirectory, byPath & (kAttributeDirectory | OS_FILE_ATTRIBUTE_REPARSE_POINT));
    CloseOsHandle(held);

    EXPECT_EQ(OS_INVALID_HANDLE, OpenFileHandleWide(WideOf(InRoot("%R\\None")).c_str(), kFolderAccess,
                                                    kFolderShare, OS_OPEN_EXISTING, kFolderFlags));
    EXPECT_EQ(static_cast<unsigned long>(kErrorFileNotFound), LastOsError());
    EXPECT_EQ(OS_INVALID_FILE_ATTRIBUTES, GetFileAttributesOfWide(WideOf(InRoot("%R\\None")).c_str()));
}

TEST_F(SeamTest, RootOfTheSystemDriveOpensAsAFolderOnAFixedDisk) {
    OsHandle root = OpenFileHandleWide(u"C:\\", kFolderAccess, kFolderShare, OS_OPEN_EXISTING, kFolderFlags);
    ASSERT_NE(OS_INVALID_HANDLE, root);
    unsigned long attributes = 0, links = 0;
    EXPECT_NE(0, GetHandleFileInfo(root, &attributes, &links));
    EXPECT_NE(0u, attributes & kAttributeDirectory);
    EXPECT_EQ(0u, attributes & OS_FILE_ATTRIBUTE_REPARSE_POINT) << "a root by handle is no link";
    CloseOsHandle(root);
    EXPECT_EQ(3u, GetDriveTypeOf(u"C:\\")) << "DRIVE_FIXED";
}

TEST_F(SeamTest, WideAppendOpenTellsAttributesAndOneLink) {
    const std::u16string path = WideOf(InRoot("%R\\wide.log"));
    OsHandle file = OpenFileHandleWide(path.c_str(), OS_FILE_APPEND_DATA,
                                       OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE | OS_FILE_SHARE_DELETE,
                                       OS_OPEN_ALWAYS, OS_FILE_FLAG_OPEN_REPARSE_POINT);
    ASSERT_NE(OS_INVALID_HANDLE, file);
    unsigned long written = 0;
    EXPECT_NE(0, WriteFileBytes(file, "line\r\n", 6, &written));
    unsigned long attributes = 0xFFFFFFFFul, links = 0;
    EXPECT_NE(0, GetHandleFileInfo(file, &attributes, &links));
    EXPECT_EQ(0u, attributes & (kAttributeDirectory | OS_FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(1ul, links);
    CloseOsHandle(file);
    EXPECT_EQ("line\r\n", seam::FileBytes(InRoot("%R\\wide.log")));
}

// ----- other programs' windows ------------------------------------------------------------

// What one look at the desktop finds of one process's shown windows, as the
// launcher's window report looks: a system lists hidden ones too.
struct WindowsOf {
    unsigned long processId;
    std::vector<OsWindow> found;
};

int AddShownWindowOf(OsWindow window, void* context) {
    WindowsOf* windows = static_cast<WindowsOf*>(context);
    if (IsShownWindow(window) && GetWindowProcessId(window) == windows->processId)
        windows->found.push_back(window);
    return 1;
}

struct ChildTexts {
    std::vector<std::pair<std::string, std::string>> found;   // class, text
};

std::string TextOf(OsWindow window) {
    char text[512];
    std::memset(text, '#', sizeof text);
    unsigned long copied = 0;
    if (!ReadWindowText(window, text, sizeof text, OS_SMTO_ABORTIFHUNG, 500, &copied)) return "<none>";
    return copied < sizeof text ? std::string(text, copied) : "<overrun>";
}

int AddChild(OsWindow child, void* context) {
    char className[64] = "";
    GetWindowClassName(child, className, static_cast<int>(sizeof className));
    static_cast<ChildTexts*>(context)->found.emplace_back(className, TextOf(child));
    return 1;
}

// The window model is the one the launcher's window report reads: a box of
// another program is a shown top-level dialog of that process, its caption
// the window's text and its message a Static child's.
TEST_F(SeamTest, BoxOfAStartedProgramIsFoundWithItsClassCaptionAndText) {
    std::string line = seam::ProgramShowingABox();
    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    unsigned long processId = 0;
    ASSERT_NE(0, CreateProcessFor(&line[0], 0, OS_NORMAL_PRIORITY_CLASS, seam::Root().c_str(),
                                  OS_STARTF_USESHOWWINDOW, OS_SW_SHOW, &process, &thread,
                                  &processId));
    CloseOsHandle(thread);
    WindowsOf windows = {processId, {}};
    for (int look = 0; look < 100 && windows.found.empty(); ++look) {
        EXPECT_NE(0, ListTopWindows(AddShownWindowOf, &windows));
        if (windows.found.empty()) WaitForObject(process, 100);
    }

    // The program is ended whatever the look found: it holds this process's
    // output, and a run that waits for that would never end.
    EXPECT_EQ(1u, windows.found.size()) << "one shown top-level window of the process";
    if (!windows.found.empty()) {
        const OsWindow box = windows.found[0];
        char className[64] = "";
        EXPECT_EQ(6, GetWindowClassName(box, className, static_cast<int>(sizeof className)));
        EXPECT_STREQ("#32770", className);
        EXPECT_EQ("Box Maker", TextOf(box));
        ChildTexts children;
        EXPECT_NE(0, ListChildWindows(box, AddChild, &children));
        bool message = false;
        bool button = false;
        for (const auto& child : children.found) {
            message = message || (child.first == "Static" && child.second == "ok");
            button = button || (child.first == "Button" && child.second == "OK");
        }
        EXPECT_TRUE(message) << "the message in a Static child";
        EXPECT_TRUE(button) << "the OK button";
    }
    EXPECT_NE(0, TerminateOneProcess(process, 0));
    EXPECT_EQ(OS_WAIT_OBJECT_0, WaitForObject(process, 10000));
    CloseOsHandle(process);
}

// ----- time ---------------------------------------------------------------------------------

TEST_F(SeamTest, LocalTimeIsADateAndATime) {
    OsLocalTime now = {};

    GetLocalDateTime(&now);

    EXPECT_GE(now.year, 2020);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12) << now.month;
    EXPECT_TRUE(now.day >= 1 && now.day <= 31) << now.day;
    EXPECT_LT(now.hour, 24);
    EXPECT_LT(now.minute, 60);
    EXPECT_LE(now.second, 60);
    EXPECT_LT(now.milliseconds, 1000);
}

// UTC = local time + bias: the zone's biases and the local time of a file's
// stamp tell the same offset. 2025-01-15 12:00:00 UTC is standard time in
// the zones that keep a daylight time in July.
TEST_F(SeamTest, FileTimeIsShownInLocalTimeByTheZonesBias) {
    long bias = 0;
    long standardBias = 0;
    long daylightBias = 0;
    const unsigned long zone = QueryTimeZoneBiases(&bias, &standardBias, &daylightBias);
    ASSERT_NE(OS_TIME_ZONE_ID_INVALID, zone);
    EXPECT_LE(zone, OS_TIME_ZONE_ID_DAYLIGHT) << "unknown (0), standard or daylight";
    EXPECT_TRUE(bias >= -14 * 60 && bias <= 12 * 60) << bias;
    OsLocalTime local = {};

    ASSERT_NE(0, FileTimeToLocalDateTime(133814160000000000ull, &local));

    const long offset = bias + standardBias;
    const long minutes = 12 * 60 - offset;
    EXPECT_EQ(2025, local.year);
    EXPECT_EQ(1, local.month);
    EXPECT_EQ(15 + (minutes >= 24 * 60 ? 1 : 0) - (minutes < 0 ? 1 : 0), local.day);
    EXPECT_EQ((minutes + 24 * 60) % (24 * 60), local.hour * 60 + local.minute);
}

// ----- the ANSI code page -------------------------------------------------------------------

// The scripted world's code pages are Windows': lead bytes, both conversions
// and best fit. The scripted world speaks both in turn; a real system the one
// it has.
TEST_F(SeamTest, CodePageReadsAndSpellsAsWindowsDoes) {
    OsWideChar wide[32] = {};
    char ansi[32] = "";
    if (seam::WesternCodePage()) {
        EXPECT_EQ(1252ul, GetAnsiCodePage());
        for (unsigned byte = 0; byte < 0x100; ++byte)
            EXPECT_EQ(0, IsLeadByte(static_cast<unsigned char>(byte))) << byte;
        ASSERT_EQ(6, ConvertFromAnsi(0, "\x80\x83\x9F\xE9\xDC", wide, 32));
        EXPECT_EQ(u"\u20AC\u0192\u0178\u00E9\u00DC", std::u16string(wide));
        ASSERT_EQ(4, ConvertToAnsi(OS_WC_NO_BEST_FIT_CHARS, u"\u20AC\u00DC\u0423", ansi, sizeof ansi));
        EXPECT_EQ("\x80\xDC?", std::string(ansi)) << "a Cyrillic letter is no character of 1252";
    }
    if (seam::DoubleByteCodePage()) {
        EXPECT_EQ(932ul, GetAnsiCodePage());
        for (unsigned byte : {0x81u, 0x83u, 0x95u, 0x9Fu, 0xE0u, 0xFCu})
            EXPECT_NE(0, IsLeadByte(static_cast<unsigned char>(byte))) << byte;
        for (unsigned byte : {0x5Cu, 0x80u, 0xA0u, 0xA1u, 0xDFu, 0xFDu})
            EXPECT_EQ(0, IsLeadByte(static_cast<unsigned char>(byte))) << byte;
        // テ表ー, a half-width katakana and a backslash.
        ASSERT_EQ(6, ConvertFromAnsi(0, "\x83\x65\x95\x5C\x81\x5B\xB1\\", wide, 32));
        EXPECT_EQ(u"\u30C6\u8868\u30FC\uFF71\\", std::u16string(wide));
        // あン日本語
        ASSERT_EQ(11, ConvertToAnsi(0, u"\u3042\u30F3\u65E5\u672C\u8A9E", ansi, sizeof ansi));
        EXPECT_EQ("\x82\xA0\x83\x93\x93\xFA\x96\x7B\x8C\xEA", std::string(ansi));
        ASSERT_EQ(2, ConvertToAnsi(0, u"\u00DC", ansi, sizeof ansi));
        EXPECT_EQ("U", std::string(ansi)) << "best fit";
        ASSERT_EQ(2, ConvertToAnsi(OS_WC_NO_BEST_FIT_CHARS, u"\u00DC", ansi, sizeof ansi));
        EXPECT_EQ("?", std::string(ansi));
    }
}

}  // namespace
