// Whole runs of the launcher on worlds built from fuzz input: profile values
// of any length and bytes, registry values of any type and size, directory
// entry names, the command line, the display depth, the language, the window
// station's answer, the run log's name and environment, EXIT_CODES and
// UNATTENDED, the session, the installer's exit code and what it does to its
// status file.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "launcher/argument_text.h"
#include "launcher/launcher.h"
#include "scripted_platform.h"
#include "test_text.h"

namespace {

using testtext::Upper;

const char* const PROFILE_KEYS[] = {
    "MESSAGE_TITLE", "ABORT", "TEMPLATE_NOTEXIST", "TEMPLATE_READONLY", "INSUFFICIENT_COLOR",
    "NOVELL_NOT_EXIST", "NOVELL_VERSION_INVALID", "PROGRAM_RECURSIVE", "PROGRAM_NOT_EXIST",
    "PROGRAM_TO_LAUNCH", "SOFTWARE_KEY", "NOVELL_KEY", "NETWAREWORKSTATION_KEY",
    "NETWARE_CURRENT_VERSION_KEY", "NETWARE_MAJOR_VERSION_KEY", "NETWARE_MINOR_VERSION_KEY",
    "Command1", "Command2", "Command3", "Command4", "Command5", "EXIT_CODES", "UNATTENDED",
    "WAIT_FOR_WINDOWS_INSTALLER", "SETUP_RUNNING", "TIME_LIMIT"};

const char GUARD[] = "Global\\Corvalin.Tessarin.Setup";
const char MSI[] = "Global\\_MSIExecute";

// The whole seconds a WAIT_FOR_WINDOWS_INSTALLER value asks for; -1 for a
// value that is none.
long long SecondsOf(const std::string& value)
{
    long long seconds = 0;
    for (char c : value) {
        if (c < '0' || c > '9' || seconds > 2147483)
            return -1;
        seconds = seconds * 10 + (c - '0');
    }
    return seconds > 2147483 ? -1 : seconds;
}

// TIME_LIMIT values: whole numbers, the longest, and what is not one.
const char* const TIME_LIMITS[] = {"", "0", "1", "5", "60", "007", "2147483", "2147484", "90m",
                                   "-5", "+5", "1e3", "1.5", "99999999999999999999", "0x10"};

// The longest time limit a program that runs for ever is fuzzed with.
const unsigned long LONGEST_FOREVER_LIMIT_SECONDS = 3600;

// Exit codes an installer ends with, those engines act on among them.
const unsigned long INSTALLER_CODES[] = {0, 1, 1602, 1603, 1618, 1641, 1707, 3010, 0xC0000005ul};

bool IsSuccessOrRestartCode(unsigned long code)
{
    return code == 0 || code == 1707 || code == 3010 || code == 1641;
}

const char SET_DIRECTORY[] = "C:\\Set";
const char PROFILE[] = "C:\\Set\\nissetup.ini";
const char CLIENT_KEY[] = "SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion";
const char WINDOWS_KEY[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A directory search reports names without path separators or NULs.
std::string EntryName(FuzzedDataProvider& input)
{
    std::string name;
    for (char c : input.ConsumeRandomLengthString(300))
        if (c != '\0' && c != '\\' && c != '/' && c != ':')
            name += c;
    if (name.size() > 259)
        name.resize(259);
    return name;
}

// Single bytes up to where a buffer ends, then double-byte characters ("テ"
// in code page 932) across it: where the reads stop one byte short.
std::string BoundaryValue(FuzzedDataProvider& input)
{
    static const size_t ends[] = {508, 509, 510, 511, 512, 32764, 32765, 32766, 32767, 32768};
    std::string value = input.ConsumeBool() ? "cmd.exe " : "";
    value += std::string(input.PickValueInArray(ends) - value.size(), 'a');
    for (int i = input.ConsumeIntegralInRange(0, 3); i > 0; --i)
        value += "\x83\x65";
    return value;
}

// The log's name spelled as an administrator or an attacker may: device
// prefixes, slashes and backslashes mixed and doubled, a share or a drive,
// the link folder C:\\Lnk, dots, a hard-linked file, random parts.
std::string SpelledLogName(FuzzedDataProvider& input)
{
    static const char* const prefixes[] = {"", "", "\\\\?\\", "\\\\.\\", "//?/", "//./", "\\??\\"};
    static const char* const roots[] = {"C:", "c:", "\\\\server\\logs", "//server/logs", "", "C:."};
    static const char* const separators[] = {"\\", "/", "\\\\", "//", "\\/"};
    static const char* const parts[] = {"Logs", "Lnk", "lnk", "..", ".", "Set", "new", "Lnk."};
    static const char* const files[] = {"setup.log", "twin.log", "twin.LOG", "", "x"};
    std::string name = input.PickValueInArray(prefixes);
    name += input.PickValueInArray(roots);
    for (int i = input.ConsumeIntegralInRange(0, 4); i > 0; --i) {
        name += input.PickValueInArray(separators);
        name += input.ConsumeBool() ? std::string(input.PickValueInArray(parts))
                                    : input.ConsumeRandomLengthString(12);
    }
    name += input.PickValueInArray(separators);
    name += input.PickValueInArray(files);
    return name;
}

// Digits only, at most 2147483 seconds (leading zeros aside); "" is no limit.
bool LimitOf(const std::string& text, unsigned long* seconds)
{
    *seconds = 0;
    if (text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const size_t first = text.find_first_not_of('0');
    if (first == std::string::npos)
        return true;
    if (text.size() - first > 7)
        return false;
    const unsigned long value = std::stoul(text.substr(first));
    if (value > 2147483ul)
        return false;
    *seconds = value;
    return true;
}

std::vector<unsigned char> Bytes(FuzzedDataProvider& input, size_t most)
{
    std::string text = input.ConsumeRandomLengthString(most);
    return std::vector<unsigned char>(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    scripted::ResetWorld();
    scripted::World& world = scripted::TheWorld();

    world.modulePath = std::string(SET_DIRECTORY) + "\\setup.exe";
    world.currentDir = "C:\\Elsewhere";
    world.languageId = input.ConsumeIntegral<uint16_t>();
    if (input.ConsumeBool())
        world.displayBits.reset();
    else
        world.displayBits = input.ConsumeIntegral<uint32_t>();
    if (input.ConsumeBool())
        world.ansiCodePage = 932;
    world.commandLine = input.ConsumeRandomLengthString(40000);

    const std::string language = std::to_string(world.languageId);
    const int entries = input.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < entries; ++i) {
        std::string section;
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0: section = language; break;
        case 1: section = "GENERAL"; break;
        case 2: section = "PostInstall"; break;
        default: section = input.ConsumeRandomLengthString(20); break;
        }
        std::string key = input.ConsumeBool()
            ? std::string(input.PickValueInArray(PROFILE_KEYS))
            : input.ConsumeRandomLengthString(20);
        scripted::SetIniValue(PROFILE, section, key,
                              input.ConsumeBool() ? BoundaryValue(input)
                                                  : input.ConsumeRandomLengthString(100000));
    }

    // The common-files directory: any type, any size.
    std::string commonFiles;
    if (input.ConsumeBool()) {
        std::vector<unsigned char> bytes = Bytes(input, 700);
        scripted::SetRegistryValue(WINDOWS_KEY, "CommonFilesDir", input.ConsumeIntegral<uint8_t>(), bytes);
        if (bytes.size() <= 512)
            commonFiles = std::string(bytes.begin(), bytes.end()).c_str();
        if (commonFiles.size() == bytes.size() && bytes.size() == 512)
            commonFiles.clear();
    }

    // The client: as many levels of the chain as the input says, then values.
    const int levels = input.ConsumeIntegralInRange(0, 4);
    if (levels > 0) {
        static const char* const chain[] = {"SOFTWARE", "SOFTWARE\\Novell",
                                            "SOFTWARE\\Novell\\NetWareWorkstation", CLIENT_KEY};
        scripted::RegistryKey& key = scripted::RegistryKeyAt(chain[levels - 1]);
        key.allowsRead = input.ConsumeProbability<float>() > 0.1f;
        key.allowsFullAccess = input.ConsumeBool();
        if (levels == 4) {
            for (const char* name : {"MajorVersion", "MinorVersion"})
                if (input.ConsumeBool())
                    scripted::SetRegistryValue(CLIENT_KEY, name, input.ConsumeIntegral<uint8_t>(),
                                               Bytes(input, 8));
        }
    }

    const int packages = input.ConsumeIntegralInRange(0, 30);
    std::vector<std::string>& listing = world.listings[".\\install\\zip\\*.zip"];
    for (int i = 0; i < packages; ++i)
        listing.push_back(EntryName(input));

    const std::string statusPath = commonFiles + "\\Novell\\ni\\data\\TessarinStatus.ini";
    if (input.ConsumeBool())
        scripted::SetIniValue(statusPath, "Tessarin", "InstallStatus", input.ConsumeRandomLengthString(8));
    if (input.ConsumeBool()) {
        const char* const values[] = {"", "DETAILED", "detailed", "Detailed ", "0"};
        scripted::SetIniValue(PROFILE, "GENERAL", "EXIT_CODES", input.PickValueInArray(values));
    }
    if (input.ConsumeBool()) {
        const char* const values[] = {"", "1", "yes", "On", "TRUE", "no", "0", "off"};
        scripted::SetIniValue(PROFILE, "GENERAL", "UNATTENDED", input.PickValueInArray(values));
    }
    if (input.ConsumeBool())
        world.sessionId = input.ConsumeIntegralInRange<unsigned long>(0, 2);
    else
        world.sessionId.reset();
    if (input.ConsumeBool())
        world.windowsVersion = scripted::World::Version{input.ConsumeIntegralInRange<unsigned long>(5, 10), 0, 1};
    // Whatever installer the profile names, it ends with a drawn code and may
    // write its status file: a record, a change of size or time, or nothing.
    const unsigned long installerCode = input.ConsumeBool() ? input.PickValueInArray(INSTALLER_CODES)
                                                            : input.ConsumeIntegral<uint32_t>();
    const int statusWrite = input.ConsumeIntegralInRange(0, 4);
    const std::string recorded = input.ConsumeRandomLengthString(4);
    world.defaultExitCode = installerCode;
    world.onAnyProcessEnd = [statusPath, statusWrite, recorded](scripted::World& w) {
        if (statusWrite == 0 || w.processes.size() != 1)
            return;   // only the installer, the first process started
        if (statusWrite == 1)
            scripted::SetIniValue(statusPath, "Tessarin", "InstallStatus", recorded);
        OsFileStamp stamp = scripted::StampOf(statusPath);
        if (statusWrite == 2) stamp.size += 1;
        if (statusWrite == 3) stamp.creationTime += 1;
        stamp.lastWriteTime += statusWrite == 4 ? 0 : 1;
        w.stamps[Upper(statusPath)] = stamp;
    };
    if (input.ConsumeBool())
        world.failingStarts.insert(input.ConsumeRandomLengthString(64));
    if (input.ConsumeBool())
        scripted::AddFile(input.ConsumeRandomLengthString(300), input.ConsumeIntegral<uint32_t>(),
                          input.ConsumeBool());

    // The run guard and Windows Installer's mutex, in any state; the wait's
    // value from the ones that matter or any bytes.
    std::string waitValue;
    if (input.ConsumeBool()) {
        const char* const values[] = {"", "0", "5", "007", "2147483", "2147484", "90m", "-5",
                                      "1e3", "+3", " 4", "99999999999999999999"};
        waitValue = input.ConsumeBool() ? std::string(input.PickValueInArray(values))
                                        : input.ConsumeRandomLengthString(30);
        scripted::SetIniValue(PROFILE, "GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", waitValue);
    }
    const auto drawMutex = [&input]() {
        scripted::ScriptedMutex m;
        const char* const owners[] = {"S-1-5-18", "S-1-5-32-544", "S-1-5-21-7-7-7-1105", ""};
        m.ownerSid = input.PickValueInArray(owners);
        m.heldByOther = input.ConsumeBool();
        m.abandoned = input.ConsumeBool();
        m.openError = input.ConsumeBool() ? 0 : input.PickValueInArray({2ul, 5ul, 6ul});
        m.ownerUnreadable = input.ConsumeProbability<float>() < 0.1f;
        return m;
    };
    if (input.ConsumeBool())
        world.mutexes[GUARD] = drawMutex();
    const bool guardHeld = world.mutexes.count(GUARD) && world.mutexes[GUARD].heldByOther &&
                           world.mutexes[GUARD].openError == 0 &&
                           !world.mutexes[GUARD].ownerUnreadable &&
                           world.mutexes[GUARD].ownerSid.compare(0, 8, "S-1-5-18") == 0;
    if (input.ConsumeBool())
        world.mutexes[MSI] = drawMutex();
    const size_t msiGoneAfter = input.ConsumeIntegralInRange<size_t>(0, 12);
    world.tickCount = input.ConsumeIntegral<uint32_t>();
    world.onSleep = [msiGoneAfter](scripted::World& w) {
        if (w.sleeps.size() >= msiGoneAfter)
            w.mutexes.erase(MSI);
        // A machine that slept: the clock leaps on, as it may between steps.
        if (w.sleeps.size() > 8)
            w.tickCount += 600000000ul;
    };

    world.station = static_cast<scripted::Station>(input.ConsumeIntegralInRange(0, 2));
    world.writableFolders = {"C:\\SET", "C:\\LOGS"};
    // A folder that is a link, seen by path (as Wine shows one), by handle (as
    // Windows does) or both, and a log file with a second hard link.
    scripted::AddFolder("C:\\Lnk");
    const unsigned long seenBy = input.ConsumeIntegralInRange(1, 3);
    world.files["C:\\LNK"].attributes = (seenBy & 1) ? 0x410ul : 0x10ul;
    world.files["C:\\LNK"].attributesByHandle = (seenBy & 2) ? 0x410ul : 0x10ul;
    scripted::PutFileBytes("C:\\Logs\\twin.log", "", 0x20);
    world.files["C:\\LOGS\\TWIN.LOG"].links = 2;
    if (input.ConsumeBool()) {
        std::string logFile;
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 5: logFile = SpelledLogName(input); break;
        case 0: logFile = input.ConsumeRandomLengthString(700); break;
        case 1: logFile = "%" + input.ConsumeRandomLengthString(40) + "%\\setup.log"; break;
        case 2: logFile = "C:\\Logs\\" + input.ConsumeRandomLengthString(300); break;
        case 3: logFile = "%BIG%%BIG%"; break;
        default: logFile = "%COMPUTERNAME%.log"; break;
        }
        scripted::SetIniValue(PROFILE, "GENERAL", "LOG_FILE", logFile);
        world.environment["BIG"] = input.ConsumeRandomLengthString(400);
        world.environment["COMPUTERNAME"] = input.ConsumeRandomLengthString(20);
        world.environment[input.ConsumeRandomLengthString(10)] = input.ConsumeRandomLengthString(300);
    }
    // The time limit, the clock, how long programs run, the job and the windows.
    std::string timeLimit;
    if (input.ConsumeBool()) {
        timeLimit = input.ConsumeBool() ? input.PickValueInArray(TIME_LIMITS)
                                        : input.ConsumeRandomLengthString(24);
        scripted::SetIniValue(PROFILE, "GENERAL", "TIME_LIMIT", timeLimit);
    }
    world.tickCount = input.ConsumeIntegral<uint32_t>();
    const unsigned int startTick = world.tickCount;
    if (input.ConsumeBool())
        world.anyRunMillis = input.ConsumeBool() ? scripted::kRunsForever
                                                 : input.ConsumeIntegralInRange<unsigned long>(0, 200000);
    if (input.ConsumeBool())
        world.assignError = input.ConsumeBool() ? 5ul : input.ConsumeIntegral<uint32_t>();
    world.jobCreateFails = input.ConsumeProbability<float>() < 0.1f;
    for (int i = input.ConsumeIntegralInRange(0, 3); i > 0; --i) {
        scripted::ScriptedWindow window;
        window.ownerPid = input.ConsumeBool() ? 5000 : input.ConsumeIntegralInRange<unsigned long>(4240, 4244);
        window.visible = input.ConsumeBool();
        window.hung = input.ConsumeBool();
        window.caption = input.ConsumeRandomLengthString(700);
        for (int j = input.ConsumeIntegralInRange(0, 3); j > 0; --j)
            window.children.emplace_back(input.ConsumeBool() ? "Static" : "Button",
                                         input.ConsumeRandomLengthString(700));
        world.windows.push_back(window);
    }
    const bool writesFail = input.ConsumeBool();
    if (writesFail)
        world.writtenFiles["C:\\LOGS\\SETUP.LOG"].writesFail = true;

    // The value as the launcher will read it.
    {
        char value[512];
        ReadProfileString("GENERAL", "TIME_LIMIT", "", value, sizeof value, PROFILE);
        value[sizeof value - 1] = '\0';
        timeLimit = value;
    }
    unsigned long limitSeconds = 0;
    const bool wholeLimit = LimitOf(timeLimit, &limitSeconds);
    // A limited or watched run waits in steps: each program has a length; one
    // that runs for ever would hang a run without a limit, as on Windows.
    if (!world.anyRunMillis && (limitSeconds != 0 || world.station == scripted::Station::NotVisible))
        world.anyRunMillis = 1000;
    if (limitSeconds == 0 && world.anyRunMillis == scripted::kRunsForever)
        world.anyRunMillis = 1000;
    // Until a limit of days, a program that runs for ever is waited for in a
    // step a scripted second: millions of steps for one input. An hour's
    // limit reaches the same ends.
    if (limitSeconds > LONGEST_FOREVER_LIMIT_SECONDS && world.anyRunMillis == scripted::kRunsForever)
        world.anyRunMillis = 1000;

    const int exitCode = RunLauncher(ArgumentTextOf(world.commandLine.c_str()));
    const unsigned long code = (unsigned long)(unsigned int)exitCode;
    Require(code != 259, "an exit code a caller would read as still running");
    // TIME_LIMIT: a value that is not a whole number stops before anything is
    // done; a whole one holds the run within it.
    if (!wholeLimit) {
        Require(world.processes.empty(), "a program started though TIME_LIMIT is not a number");
        Require(world.deletes.empty(), "a marker removed though TIME_LIMIT is not a number");
    }
    if (limitSeconds != 0)
        // The counter has 32 bits: its difference is taken in 32 bits, or a
        // run across the wrap would seem to last for ever.
        Require((unsigned int)(world.tickCount - startTick) <= limitSeconds * 1000ul,
                "a run that went on past its time limit");
    // What the run saw of the installer and its status file decides what a
    // success may be.
    char status[16] = "";
    {
        char value[512];
        ReadProfileString("Tessarin", "InstallStatus", "0", value, sizeof value, statusPath.c_str());
        value[sizeof value - 1] = '\0';
        std::snprintf(status, sizeof status, "%.8s", value);
    }
    const bool installerStarted = !world.processes.empty() && world.processes[0].started;
    if (IsSuccessOrRestartCode(code))
        Require(installerStarted && status[0] == '1', "success without the installer's record");
    if (code == 3010 || code == 1641)
        Require(installerCode == code, "a restart code the installer did not give");
    if (world.station == scripted::Station::NotVisible)
        Require(world.boxes.empty(), "a box where nobody can answer it");
    int logsWritten = 0;
    for (const auto& file : world.writtenFiles) {
        const std::string& log = file.second.bytes;
        if (log.empty())
            continue;
        // The scripted world takes no ".." or trailing dot away, as Windows
        // would: only the link's own spelling tells.
        Require(file.first.compare(0, 7, "C:\\LNK\\") != 0, "a log written through a link");
        Require(file.first != "C:\\LOGS\\TWIN.LOG", "a log written into a hard-linked file");
        Require(file.first.find('/') == std::string::npos, "a log path walked without its slashes");
        Require(file.first.compare(0, 4, "\\\\?\\") != 0 && file.first.compare(0, 4, "\\\\.\\") != 0 &&
                    file.first.compare(0, 4, "\\??\\") != 0,
                "a log written through a device path");
        Require(++logsWritten == 1, "more than one log");
        Require(log.size() >= 2 && log.compare(log.size() - 2, 2, "\r\n") == 0,
                "a log line without its end");
        for (size_t at = 0; at < log.size(); ++at)
            if (log[at] == '\n')
                Require(at > 0 && log[at - 1] == '\r', "a bare line feed inside a log line");
        const size_t lastLine = log.rfind("\r\n", log.size() - 3);
        const std::string last = log.substr(lastLine == std::string::npos ? 0 : lastLine + 2);
        const std::string start = "] exit code " + std::to_string(code) + ": ";
        Require(last.find(start) != std::string::npos, "a log whose last line is not the exit code");
    }
    char exitCodes[512];
    ReadProfileString("GENERAL", "EXIT_CODES", "", exitCodes, sizeof exitCodes, PROFILE);
    exitCodes[sizeof exitCodes - 1] = '\0';
    if (Upper(exitCodes) != "DETAILED")
        Require(code == 0 || code == 1, "an exit code other than 0 or 1 in the plain mode");
    // A failing installer that left its status file as it was recorded nothing.
    if ((statusWrite == 0 || statusWrite == 4) && !IsSuccessOrRestartCode(installerCode))
        Require(code != 0 && !IsSuccessOrRestartCode(code), "an earlier run's record taken as success");
    // Whatever ran after the installer is a post-install value as the profile holds it.
    std::vector<std::string> commands;
    for (const auto& section : world.ini[PROFILE])
        if (section.first == "postinstall")
            for (const auto& entry : section.second)
                commands.push_back(entry.second);
    for (size_t i = 1; i < world.processes.size(); ++i) {
        bool whole = false;
        for (const std::string& command : commands)
            whole = whole || command == world.processes[i].commandLine;
        Require(whole, "a post-install command line that is not the profile's value");
    }
    // A box cut at its end shows only whole characters (a profile value may
    // hold half a character of its own, and is shown as it is).
    if (world.ansiCodePage == 932)
        for (const scripted::Box& box : world.boxes) {
            if (box.text.size() < 510)
                continue;
            size_t at = 0;
            while (at < box.text.size())
                at += scripted::IsLeadByteIn(world.ansiCodePage, (unsigned char)box.text[at]) ? 2 : 1;
            Require(at == box.text.size(), "a box text that ends in half a character");
        }
    // Nothing is held when the run is over; a setting that is not a whole
    // number, or another run's guard, stops the run before anything changes.
    for (const auto& mutex : world.mutexes)
        Require(!mutex.second.heldByUs, "a mutex left held");
    char waitRead[512];
    ReadProfileString("GENERAL", "WAIT_FOR_WINDOWS_INSTALLER", "", waitRead, sizeof waitRead, PROFILE);
    waitRead[sizeof waitRead - 1] = '\0';
    const long long seconds = SecondsOf(waitRead);
    if (guardHeld || seconds < 0) {
        Require(world.processes.empty() && world.deletes.empty(), "a stopped run changed something");
        Require(code == 1 || code == 1610 || code == 1618, "a stop with a code of its own");
    }
    unsigned long long slept = 0;
    for (unsigned long ms : world.sleeps)
        slept += ms;
    Require(slept <= (unsigned long long)(seconds < 0 ? 0 : seconds) * 1000ull,
            "slept longer than the wait allows");
    RequireSoundEnd(commonFiles + "\\Novell\\ni");
    return 0;
}
