// What Explorer's Details tab and inventory tools read from setup.exe.
#include <windows.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Looks a name up in the string block for language 0409 and code page 04B0, as in
// "\StringFileInfo\040904B0\FileVersion". The value found points into info, so it is returned as a
// copy; a missing one becomes text that fails the comparison readably.
std::string VersionString(const std::vector<char>& info, const char* name)
{
    char* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), path.c_str(), (void**)&value, &length) || value == nullptr)
        return "<missing>";
    return std::string(value);
}

// Needs no scratch set and no machine state: it only reads the built file.
class VersionResourceTest : public ::testing::Test {};

TEST_F(VersionResourceTest, SetupExeDescribesItself)
{
    const std::string& setup = e2e::Built().setupExe;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(setup.c_str(), &ignored);
    // A size of 0 means there is nothing to read, so the test stops before using an empty buffer.
    ASSERT_NE(size, 0u) << "setup.exe carries no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(setup.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    // fixed points into info's buffer and is valid only while info lives unchanged.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", (void**)&fixed, &fixedLength));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileType, (DWORD)VFT_APP);

    EXPECT_EQ(VersionString(info, "FileDescription"), "Corvalin Tessarin Backup Setup Launcher");
    EXPECT_EQ(VersionString(info, "FileVersion"), "1.0.0.0");
    EXPECT_EQ(VersionString(info, "ProductName"), "Corvalin Tessarin Backup");
    EXPECT_EQ(VersionString(info, "ProductVersion"), "1.0.0.0");
    EXPECT_EQ(VersionString(info, "OriginalFilename"), "setup.exe");
}

}  // namespace
