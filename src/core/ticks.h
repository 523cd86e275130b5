// Time as the launcher keeps it: GetTickCount readings and their
// differences, deadlines, and the steps a wait takes between two looks. The
// counter has 32 bits and wraps after 49.7 days, wherever unsigned long is
// wider: every difference is taken in 32 bits, so the wrap never matters.
#pragma once

// The longest step of a wait that looks again between its steps.
#define WAIT_STEP_MILLISECONDS 1000ul

// Milliseconds from tick from to tick to.
unsigned long TicksBetween(unsigned long from, unsigned long to);

// Milliseconds since startTick, read now.
unsigned long MillisecondsSince(unsigned long startTick);

// The tick at which a limit of seconds, counted from startTick, passes; 0
// for no limit (seconds 0). A limit that would land on tick 0 lands 1 ms
// later, since 0 means none.
unsigned long DeadlineFrom(unsigned long startTick, unsigned long seconds);

// Non-zero once now has reached deadlineTick (not 0).
int DeadlinePassed(unsigned long deadlineTick, unsigned long now);

// Milliseconds from now to deadlineTick, 0 once it has passed.
unsigned long MillisecondsLeft(unsigned long deadlineTick, unsigned long now);

// The next step of a wait towards deadlineTick (0 for none): a second, or
// what is left when that is less.
unsigned long NextWaitStep(unsigned long deadlineTick, unsigned long now);

// Sleeps one step towards limitMilliseconds after startTick. Returns 0,
// without sleeping, once the limit has been reached.
int SleepOneStep(unsigned long startTick, unsigned long limitMilliseconds);

// "12.345": seconds with their milliseconds, into dest (capacity bytes).
void FormatSeconds(char* dest, unsigned long capacity, unsigned long milliseconds);
