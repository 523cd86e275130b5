// Runs whose UTF-16 path and command line differ from their ANSI forms (by
// "?" and by best fit): the profile is read only in the launcher's own
// folder, by a name that names it, or nothing is read and the run ends with
// 1; and the installer receives the UTF-16 arguments whole where the ANSI
// ones lost characters, the ANSI line byte for byte where they did not.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fuzz_checks.h"
#include "launcher/argument_text.h"
#include "launcher/launcher.h"
#include "scripted_platform.h"

namespace {

// Input characters in UTF-16, drawn from a small alphabet where paths and
// arguments meet the code page's edges: ASCII, Latin-1, best-fit letters,
// Cyrillic, katakana and kanji of 932 (one with a 0x5C trail byte), quotes,
// blanks, backslashes.
const char16_t kAlphabet[] = {u'a', u'B', u'\\', u' ', u'"', u'.', u':', u'=', u'\t',
                              u'\u00e9', u'\u00dc', u'\u0141', u'\u0423', u'\u043f',
                              u'\u30C6', u'\u8868', u'\u00a5', u'T', u'E', u'M', u'P',
                              u'L', u'A', u'~', u'1', u'\u0001'};

std::u16string TakeWide(const uint8_t*& data, size_t& size, size_t longest) {
    std::u16string text;
    while (size > 0 && text.size() < longest) {
        const uint8_t byte = *data++;
        --size;
        if (byte == 0xFF) break;
        text += kAlphabet[byte % (sizeof kAlphabet / sizeof kAlphabet[0])];
    }
    return text;
}

std::u16string WithoutProfileName(const std::string& file) {
    const std::string name = "\\nissetup.ini";
    if (file.size() < name.size() || file.compare(file.size() - name.size(), name.size(), name))
        return u"<not a profile>";
    return scripted::FromAnsi(file.substr(0, file.size() - name.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    scripted::ResetWorld();
    scripted::World& world = scripted::TheWorld();
    if (size < 2) return 0;
    const uint8_t flags = *data++;
    --size;
    // 932 spells U+00DC as "U" and U+00A5 as "\\" by best fit, 1252 U+0141 as "L".
    world.ansiCodePage = (flags & 1) ? 932 : 1252;
    world.wideModulePath = TakeWide(data, size, (flags & 2) ? 700 : 60);
    const std::u16string shortName = TakeWide(data, size, 40);
    world.wideCommandLine = TakeWide(data, size, 40000);
    world.commandLine = scripted::ToAnsi(world.wideCommandLine, true);
    if (world.wideCommandLine.empty()) world.commandLine = "setup.exe";
    world.currentDir = "C:\\Caller";
    if (flags & 4) world.setCurrentDirError = 5ul;
    if (flags & 8) world.station = scripted::Station::NotVisible;
    // The short name of whatever folder the launcher asks about.
    const size_t cut = world.wideModulePath.find_last_of(u'\\');
    if (cut != std::u16string::npos && !shortName.empty()) {
        world.shortNames[world.wideModulePath.substr(0, cut)] = shortName;
        world.shortNames[world.wideModulePath.substr(0, cut + 1)] = shortName;
    }
    scripted::SetIniValue("C:\\Caller\\nissetup.ini", "GENERAL", "PROGRAM_TO_LAUNCH", "decoy.exe");

    const int exitCode = RunLauncher(ArgumentTextOf(world.commandLine.c_str()));

    if (world.profileReads.empty()) {
        Require(exitCode == 1, "no profile read, yet not exit code 1");
        Require(world.processes.empty() && world.deletes.empty(),
                "no profile read, yet something started or deleted");
    } else {
        Require(world.wideSetDirs.size() == 1, "profile read without the folder made current");
        const std::u16string& folder = world.wideSetDirs[0];
        for (const scripted::ProfileRead& read : world.profileReads) {
            if (read.section == "Tessarin") continue;
            const std::u16string named = WithoutProfileName(read.file);
            const auto shortOf = world.shortNames.find(folder);
            Require(read.file == ".\\nissetup.ini" || named == folder ||
                        (shortOf != world.shortNames.end() && named == shortOf->second),
                    "a profile read outside the launcher's own folder");
        }
    }
    for (const scripted::ProcessStart& start : world.processes) {
        Require(start.commandLine.rfind("decoy.exe", 0) != 0, "the caller's program was started");
        if (start.commandLine.rfind("install.cmd ", 0) != 0) continue;
        const std::u16string wideTail = WideArgumentTextOf(world.wideCommandLine.c_str());
        const std::string ansiTail = ArgumentTextOf(world.commandLine.c_str());
        if (scripted::FromAnsi(ansiTail) == wideTail)
            Require(!start.wide && start.commandLine == "install.cmd " + ansiTail,
                    "arguments the code page spells did not stay ANSI");
        else
            Require(start.wide && start.wideCommandLine == u"install.cmd " + wideTail,
                    "lost arguments did not reach the installer whole");
    }
    RequireSoundEnd("\\Novell\\ni");
    return 0;
}
