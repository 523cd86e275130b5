// What a started program shows: its visible top-level windows, with caption
// and text, for the log. Nothing here clicks or closes anything.
#pragma once

#include "core/started_programs.h"
#include "platform/platform.h"

// Most windows one look follows.
#define WATCHED_WINDOW_CAPACITY 32

// The windows a wait has seen, and since when.
struct WindowWatch {
    unsigned long count;
    OsWindow windows[WATCHED_WINDOW_CAPACITY];
    unsigned long firstSeenTick[WATCHED_WINDOW_CAPACITY];
    int logged[WATCHED_WINDOW_CAPACITY];
};

// A window that has stood this long is one nobody answers.
#define UNANSWERED_WINDOW_MILLISECONDS 10000ul

// One look during the wait for label's program: each visible top-level
// window of its family's processes that has stood
// UNANSWERED_WINDOW_MILLISECONDS by now is logged once. Console windows, and
// windows with neither caption nor text, tell nothing and are left out.
void WatchWindows(const char* label, WindowWatch* watch, ProgramFamily* family,
                  unsigned long now);

// Logs every such window as it stands now, at the time limit, and how many
// more stood than a look follows.
void LogWindowsAtTimeLimit(const char* label, ProgramFamily* family);
