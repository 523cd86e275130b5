// What only the scripted world does: the registry rights Wine does not
// enforce, and the catching of misuse. How it answers like Win32 is shown by
// the seam contract cases in tests/contract, which run against both.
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

}  // namespace
