// How much text the launcher holds.
#pragma once

// Every text value: 511 characters and a terminator.
#define TEXT_CAPACITY 512

// What is executed is read and passed whole: the Win32 command-line limit of
// 32,767 characters including the terminator.
#define COMMAND_CAPACITY 32768

// CreateProcessA takes at most 32,767 characters with the terminator; the
// longest line started is one shorter, as the system's own shells allow.
#define LONGEST_COMMAND_LINE (COMMAND_CAPACITY - 2)
