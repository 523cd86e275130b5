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

// A value that must arrive whole is read into room for two bytes more than
// its longest: one that does not fit then reads as too long, whether the read
// filled the buffer or, in a double-byte code page, stopped one byte short
// where a character did not fit.
#define COMMAND_READ_CAPACITY (LONGEST_COMMAND_LINE + 3)
// The longest LOG_FILE value, and the room it is read into.
#define LONGEST_LOG_NAME (TEXT_CAPACITY - 1)
#define LOG_NAME_READ_CAPACITY (LONGEST_LOG_NAME + 3)
// Room for a path in UTF-16: 511 units and a terminator.
#define WIDE_PATH_CAPACITY TEXT_CAPACITY
