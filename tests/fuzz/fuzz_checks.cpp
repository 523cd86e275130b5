/*
 * Turns a broken rule into a message on stderr and an abort, and applies this to what the scripted
 * world recorded during a run, so it must be called before that world is reset.
 */
#include "fuzz_checks.h"

#include <stdio.h>
#include <stdlib.h>

#include "scripted_platform.h"

void Require(bool condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

void RequireSoundEnd(const std::string& markerDirectory)
{
    scripted::World& world = scripted::TheWorld();
    // Printed first, because the abort below names only the general failure.
    for (const std::string& fault : world.faults)
        fprintf(stderr, "fault: %s\n", fault.c_str());
    Require(world.faults.empty(), "the platform was misused");
    for (const scripted::Box& box : world.boxes) {
        Require(box.text.size() <= 511, "a box text beyond 511 characters");
        Require(box.caption.size() <= 511, "a caption beyond 511 characters");
    }
    Require(scripted::OpenHandleLabels().empty(), "a handle left open");
    Require(scripted::OpenKeyPaths().empty(), "a registry key left open");
    const std::string prefix = markerDirectory + "\\";
    for (const std::string& path : world.deletes) {
        // With the prefix "\Novell\ni\", "\Novell\ni\a.ver" passes, while "\Novell\ni\data\a.ver"
        // fails on its further backslash.
        Require(path.compare(0, prefix.size(), prefix) == 0 &&
                    path.find('\\', prefix.size()) == std::string::npos,
                "a deletion outside the marker directory");
        Require(path.size() >= 4 && path.compare(path.size() - 4, 4, ".ver") == 0,
                "a deletion of something other than a marker");
        Require(path.size() <= 511, "a marker path beyond 511 characters");
    }
    for (const scripted::ProcessStart& start : world.processes)
        Require(start.commandLine.size() <= 32766, "a command line longer than Win32 takes");
}
