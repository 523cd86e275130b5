// A box nobody can see explains most hung installations: its caption and
// text are read and logged, through calls a hung program cannot block.
#include "core/window_report.h"

#include <string.h>

#include "text/byte_text.h"
#include "text/capacities.h"
#include "text/path_text.h"
#include "core/run_job.h"
#include "core/ticks.h"
#include "log/run_log.h"
#include "text/text_format.h"

// A hung window answers at once under SMTO_ABORTIFHUNG; a busy one gets this long.
static const unsigned long WINDOW_TEXT_MILLISECONDS = 500;
static const char STATIC_CLASS[] = "STATIC";
// A console's window: its caption is the program's path, its text nothing.
static const char CONSOLE_CLASS[] = "CONSOLEWINDOWCLASS";
// Between the static texts of one dialog.
static const char TEXT_SEPARATOR[] = " ";

// The windows one look finds: those of the family's processes only.
struct WindowList {
    unsigned long listed;
    unsigned long ids[OS_JOB_LIST_CAPACITY];
    unsigned long count;
    unsigned long more;   // shown beyond WATCHED_WINDOW_CAPACITY
    OsWindow windows[WATCHED_WINDOW_CAPACITY];
};

static int BelongsToList(const WindowList* list, unsigned long processId)
{
    for (unsigned long i = 0; i < list->listed; ++i)
        if (list->ids[i] == processId)
            return 1;
    return 0;
}

static int IsConsoleWindow(OsWindow window)
{
    char className[32];
    memset(className, 0, sizeof className);
    GetWindowClassName(window, className, (int)sizeof className);
    className[sizeof className - 1] = '\0';
    return SameLetters(className, CONSOLE_CLASS);
}

static int AddShownWindow(OsWindow window, void* context)
{
    WindowList* list = (WindowList*)context;
    if (!IsShownWindow(window) || !BelongsToList(list, GetWindowProcessId(window)) ||
        IsConsoleWindow(window))
        return 1;
    if (list->count < WATCHED_WINDOW_CAPACITY)
        list->windows[list->count++] = window;
    else
        ++list->more;
    return 1;
}

static void FindShownWindows(ProgramFamily* family, WindowList* list)
{
    memset(list, 0, sizeof *list);
    list->listed = ListFamilyIds(family, list->ids);
    if (list->listed != 0)
        ListTopWindows(AddShownWindow, list);
}

// The window's text, terminated and measured here, never cut inside a
// character; empty when the window does not answer.
static void ReadText(OsWindow window, char* dest, unsigned long capacity)
{
    memset(dest, 0, capacity);
    unsigned long copied = 0;
    if (!ReadWindowText(window, dest, capacity, OS_SMTO_ABORTIFHUNG, WINDOW_TEXT_MILLISECONDS,
                        &copied))
        copied = 0;
    dest[copied < capacity ? copied : capacity - 1] = '\0';
    dest[capacity - 1] = '\0';
    if (EndsInLoneLeadByte(dest))
        dest[TextLength(dest) - 1] = '\0';
}

struct StaticTexts {
    char text[TEXT_CAPACITY];
};

static int AddStaticText(OsWindow child, void* context)
{
    StaticTexts* texts = (StaticTexts*)context;
    char className[32];
    memset(className, 0, sizeof className);
    GetWindowClassName(child, className, (int)sizeof className);
    className[sizeof className - 1] = '\0';
    if (!SameLetters(className, STATIC_CLASS))
        return 1;
    char piece[TEXT_CAPACITY];
    ReadText(child, piece, sizeof piece);
    if (piece[0] == '\0')
        return 1;
    const unsigned long used = TextLength(texts->text);
    // Whole texts only; what fits says what the dialog asks.
    if (FormatText(texts->text + used, sizeof texts->text - used, "%s%s",
                   used != 0 ? TEXT_SEPARATOR : "", piece))
        return 1;
    texts->text[used] = '\0';
    return 0;
}

// 0 for a window with neither caption nor text: nothing to tell.
static int LogWindow(const char* label, const char* what, OsWindow window)
{
    char caption[TEXT_CAPACITY];
    StaticTexts texts;
    ReadText(window, caption, sizeof caption);
    memset(&texts, 0, sizeof texts);
    ListChildWindows(window, AddStaticText, &texts);
    if (caption[0] == '\0' && texts.text[0] == '\0')
        return 0;
    LogLine("%s %s: \"%s\": \"%s\"", label, what, caption, texts.text);
    return 1;
}

void WatchWindows(const char* label, WindowWatch* watch, ProgramFamily* family,
                  unsigned long now)
{
    WindowList list;
    FindShownWindows(family, &list);
    WindowWatch next;
    memset(&next, 0, sizeof next);
    for (unsigned long i = 0; i < list.count; ++i) {
        next.windows[i] = list.windows[i];
        next.firstSeenTick[i] = now;
        for (unsigned long seen = 0; seen < watch->count; ++seen)
            if (watch->windows[seen] == list.windows[i]) {
                next.firstSeenTick[i] = watch->firstSeenTick[seen];
                next.logged[i] = watch->logged[seen];
            }
        if (!next.logged[i] && TicksBetween(next.firstSeenTick[i], now) >= UNANSWERED_WINDOW_MILLISECONDS) {
            // One with nothing to tell is passed over for good, not looked at again.
            LogWindow(label, "shows a window nobody can answer", list.windows[i]);
            next.logged[i] = 1;
        }
    }
    next.count = list.count;
    *watch = next;
}

void LogWindowsAtTimeLimit(const char* label, ProgramFamily* family)
{
    WindowList list;
    FindShownWindows(family, &list);
    unsigned long logged = 0;
    for (unsigned long i = 0; i < list.count; ++i)
        logged += LogWindow(label, "showed a window at the time limit", list.windows[i]);
    if (logged == 0 && list.more == 0)
        LogLine("%s shows no visible window at the time limit", label);
    if (list.more != 0)
        LogLine("%s showed %u more windows at the time limit than are logged", label, list.more);
}
