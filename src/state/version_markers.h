// Stale ".ver" markers of the network client's installer.
#pragma once

#include "text/capacities.h"

// The common-files directory as the registry gives it; empty when unreadable.
extern char CommonFilesDir[TEXT_CAPACITY];

// Sets CommonFilesDir and deletes the marker of every .\install\zip\*.zip.
void RemoveVersionMarkers(void);
