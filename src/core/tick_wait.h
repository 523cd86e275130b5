// Waits in steps of at most a second, timed by GetTickCount's differences, so
// that a run can look again between the steps.
#pragma once

// Milliseconds since startTick (a GetTickCount reading), right across the
// counter's wrap after 49.7 days.
unsigned long MillisecondsSince(unsigned long startTick);

// Sleeps one step towards limitMilliseconds after startTick: a second, or
// what is left when that is less. Returns 0, without sleeping, once the
// limit has been reached.
int SleepOneStep(unsigned long startTick, unsigned long limitMilliseconds);
