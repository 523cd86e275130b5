// The scripted world must answer as Win32 does where the logic depends on it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scripted_platform.h"

using namespace scripted;

namespace {

class ScriptedPlatformTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }
};

TEST_F(ScriptedPlatformTest, ProfileReadCutsToCapacityLessOne) {
    SetIniValue("C:\\a.ini", "Sec", "Key", "abcdefgh");
    char dest[8];
    std::memset(dest, '#', sizeof dest);
    ReadProfileString("SEC", "key", "dflt", dest, 5, "C:\\a.ini");
    EXPECT_STREQ(dest, "abcd");
    EXPECT_EQ(dest[5], '#');
}

TEST_F(ScriptedPlatformTest, ProfileReadGivesDefaultOrEmpty) {
    SetIniValue("C:\\a.ini", "Sec", "Empty", "");
    char dest[16];
    ReadProfileString("Sec", "Empty", "dflt", dest, 16, "C:\\a.ini");
    EXPECT_STREQ(dest, "");
    ReadProfileString("Sec", "Missing", "dflt", dest, 16, "C:\\a.ini");
    EXPECT_STREQ(dest, "dflt");
    ReadProfileString("Other", "Empty", "dflt", dest, 16, "C:\\a.ini");
    EXPECT_STREQ(dest, "dflt");
    ReadProfileString("Sec", "Empty", "dflt", dest, 16, "C:\\b.ini");
    EXPECT_STREQ(dest, "dflt");
    EXPECT_EQ(TheWorld().profileReads.size(), 4u);
}

TEST_F(ScriptedPlatformTest, RegistryQueryThatDoesNotFitWritesNothing) {
    SetRegistryString("SOFTWARE\\X", "V", "abcdef");
    OsKey key = OS_NO_KEY;
    ASSERT_EQ(OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, "software\\x", OS_KEY_READ, &key), 0);
    unsigned char data[4] = {9, 9, 9, 9};
    unsigned long size = 4;
    unsigned long type = 0;
    EXPECT_EQ(QueryRegistryValue(key, "V", &type, data, &size), 234);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(data[3], 9);
    unsigned char six[6];
    size = 6;
    EXPECT_EQ(QueryRegistryValue(key, "v", &type, six, &size), 234);
    EXPECT_EQ(size, 7u);
    unsigned char big[16];
    size = 16;
    EXPECT_EQ(QueryRegistryValue(key, "V", &type, big, &size), 0);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(type, 1u);
    EXPECT_STREQ(reinterpret_cast<char*>(big), "abcdef");
    EXPECT_EQ(QueryRegistryValue(key, "W", &type, big, &size), 2);
    CloseRegistryKey(key);
    EXPECT_TRUE(OpenKeyPaths().empty());
    EXPECT_TRUE(TheWorld().faults.empty());
}

TEST_F(ScriptedPlatformTest, RegistryAccessRules) {
    RegistryKeyAt("SOFTWARE").allowsFullAccess = false;
    OsKey key = OS_NO_KEY;
    EXPECT_EQ(OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, "SOFTWARE", 0xF003Ful, &key), 5);
    EXPECT_EQ(key, OS_NO_KEY);
    EXPECT_EQ(OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, "Nothing", OS_KEY_READ, &key), 2);
    ASSERT_EQ(OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, "SOFTWARE", OS_KEY_READ, &key), 0);
    OsKey other = OS_NO_KEY;
    ASSERT_EQ(OpenRegistryKey(OS_HKEY_LOCAL_MACHINE, "SOFTWARE", OS_KEY_READ, &other), 0);
    EXPECT_NE(key, other);
    CloseRegistryKey(key);
    CloseRegistryKey(key);
    CloseRegistryKey(other);
    EXPECT_EQ(TheWorld().faults.size(), 1u);
}

TEST_F(ScriptedPlatformTest, CurrentDirectoryTooLongWritesNothing) {
    TheWorld().currentDir = "C:\\abcdef";
    char dest[8];
    std::memset(dest, '#', sizeof dest);
    GetCurrentDir(8, dest);
    EXPECT_EQ(dest[0], '#');
    char wide[16];
    GetCurrentDir(16, wide);
    EXPECT_STREQ(wide, "C:\\abcdef");
}

TEST_F(ScriptedPlatformTest, HandlesAreDistinctAndDoubleClosesAreCaught) {
    char line[] = "tool.exe";
    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    unsigned long processId = 0;
    ASSERT_NE(CreateProcessFor(line, 1, 0x20, ".", 1, 5, &process, &thread, &processId), 0);
    EXPECT_NE(process, OS_NO_HANDLE);
    EXPECT_NE(process, OS_INVALID_HANDLE);
    EXPECT_NE(process, thread);
    CloseOsHandle(thread);
    WaitForObject(process, OS_INFINITE);
    CloseOsHandle(process);
    EXPECT_TRUE(TheWorld().faults.empty());
    CloseOsHandle(process);
    EXPECT_EQ(TheWorld().faults.size(), 1u);
}

TEST_F(ScriptedPlatformTest, FailingStartFillsNothing) {
    TheWorld().failingStarts.insert("missing.exe");
    char line[] = "missing.exe";
    OsHandle process = OS_NO_HANDLE;
    OsHandle thread = OS_NO_HANDLE;
    unsigned long processId = 0;
    EXPECT_EQ(CreateProcessFor(line, 1, 0x20, ".", 1, 5, &process, &thread, &processId), 0);
    EXPECT_EQ(process, OS_NO_HANDLE);
    EXPECT_EQ(thread, OS_NO_HANDLE);
    EXPECT_TRUE(OpenHandleLabels().empty());
}

TEST_F(ScriptedPlatformTest, SearchReportsEachEntryOnce) {
    TheWorld().listings[".\\z\\*.zip"] = {"a.zip", "b.zip"};
    char name[OS_FIND_NAME_CAPACITY];
    OsHandle search = FindFirstEntry(".\\z\\*.zip", name);
    ASSERT_NE(search, OS_INVALID_HANDLE);
    EXPECT_STREQ(name, "a.zip");
    EXPECT_NE(FindNextEntry(search, name), 0);
    EXPECT_STREQ(name, "b.zip");
    EXPECT_EQ(FindNextEntry(search, name), 0);
    CloseFind(search);
    EXPECT_TRUE(OpenHandleLabels().empty());
    EXPECT_EQ(FindFirstEntry(".\\y\\*.zip", name), OS_INVALID_HANDLE);
}

TEST_F(ScriptedPlatformTest, FileNamesMatchWithoutRegardToCase) {
    AddFile("C:\\silent.ini", 0x20);
    OsHandle file = OpenFileHandle("C:\\SILENT.INI", OS_GENERIC_READ, 3, OS_OPEN_EXISTING);
    EXPECT_NE(file, OS_INVALID_HANDLE);
    CloseOsHandle(file);
    EXPECT_EQ(GetFileAttributesOf("c:\\Silent.ini"), 0x20ul);
    EXPECT_EQ(GetFileAttributesOf("C:\\other.ini"), 0xFFFFFFFFul);
    EXPECT_EQ(OpenFileHandle("C:\\other.ini", OS_GENERIC_READ, 3, OS_OPEN_EXISTING),
              OS_INVALID_HANDLE);
}

}  // namespace
