// The common fixture: a healthy machine on which a plain run goes through to
// the end, which each test then changes where its case needs it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_platform.h"

// Where the healthy machine keeps things.
extern const char* const kProfileFile;   // C:\Set\nissetup.ini
extern const char* const kStatusFile;    // ...\Common Files\Novell\ni\data\TessarinStatus.ini
extern const char* const kZipPattern;    // .\install\zip\*.zip
extern const char* const kWindowsKey;    // SOFTWARE\Microsoft\Windows\CurrentVersion
extern const char* const kClientKey;     // SOFTWARE\Novell\NetWareWorkstation\CurrentVersion
extern const char* const kDefaultTitle;  // the built-in caption
// SYSTEM\CurrentControlSet\Services\EventLog\Application\Corvalin Tessarin Setup
extern const char* const kEventSourceKey;

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the launcher as started by "C:\Set\setup.exe" followed by args.
    int Run(const std::string& args);
    // Runs it with an explicit command line and the argument text cut from it.
    int RunWithCommandLine(const std::string& commandLine, const std::string& args);

    // Arranging.
    void Profile(const std::string& section, const std::string& key, const std::string& value);
    void Status(const std::string& value);
    void ZipEntries(const std::vector<std::string>& names);
    void ClientVersion(unsigned long major, unsigned long minor);
    // The process started with commandLine ends with exitCode.
    void EndsWith(const std::string& commandLine, unsigned long exitCode);
    // The installer started with commandLine writes InstallStatus=value to
    // its status file before it ends: the file's last write time moves.
    void InstallerWritesStatus(const std::string& commandLine, const std::string& value);

    // What the user and the system saw.
    std::vector<std::string> StartedCommandLines() const;   // every start attempt
    std::vector<std::string> BoxTexts() const;
    std::vector<std::string> ProfileReadsOf(const std::string& file) const;   // "section/key"
    const scripted::ProcessStart* StartOf(const std::string& commandLine) const;
    // Started in the launcher's directory (".") at normal priority. The show
    // state and the inherited handles are what the started program itself
    // records in the Win32 suite.
    void ExpectStartedInLauncherDirectory(const std::string& commandLine) const;

    scripted::World& world() { return scripted::TheWorld(); }

    // The lines of a log file (its path in capitals) without their stamps;
    // a line without the scripted machine's stamp or its line end shows as such.
    std::vector<std::string> LogLinesOf(const std::string& upperPath);

    // After RunLauncher: nothing left open, no box before the caption was read.
    void ExpectCleanRun();
};
