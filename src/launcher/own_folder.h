// setup.exe reads the profile beside itself and runs the installer beside
// itself, wherever it was started from.
#pragma once

#include "core/exit_codes.h"
#include "platform/platform.h"
#include "text/capacities.h"

// What the start line says after the launcher's path: how its folder is
// named where the ANSI texts cannot use its own name.
#define START_TEXT_CAPACITY (3 * TEXT_CAPACITY)

// Makes the launcher's own directory current and points ProfilePath at the
// profile beside it. The path is learnt and the directory made current in
// UTF-16: the ANSI calls turn a character the code page lacks into "?", or
// into a look-alike that may name a neighbour's folder. Where the code page
// cannot spell the folder, or the profile's path would not fit the ANSI
// texts, they name it by its short name, else relative to the current
// directory, and the start line says so. Outside its own folder the launcher
// would read whichever profile stands where it was started and run that
// folder's program: OUTCOME_OWN_FOLDER_UNUSABLE then, before any profile is
// read, its detail the text of the stop's box (the profile's texts are out
// of reach).
// ownPath gets the launcher's path as the system gives it, for the start line.
StepVerdict FindOwnProfile(char startText[START_TEXT_CAPACITY],
                           OsWideChar ownPath[WIDE_PATH_CAPACITY]);
