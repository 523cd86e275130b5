// What setup.exe says it is. The version resource, the signature's
// description and the run log's first lines all take it from here, so the
// three cannot drift apart.
#pragma once

#define LAUNCHER_VERSION_NUMBERS 1,0,0,0
#define LAUNCHER_VERSION_TEXT "1.0.0.0"
#define LAUNCHER_DESCRIPTION "Corvalin Tessarin Backup Setup Launcher"
