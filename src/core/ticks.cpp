// Tick arithmetic, in the counter's 32 bits.
#include "core/ticks.h"

#include "platform/platform.h"
#include "text/text_format.h"

// GetTickCount's range.
static const unsigned long TICK_MASK = 0xFFFFFFFFul;
// A deadline behind now by less than half the range has passed; one further
// behind is one the counter has not reached yet.
static const unsigned long HALF_TICK_RANGE = 0x80000000ul;

unsigned long TicksBetween(unsigned long from, unsigned long to)
{
    return (to - from) & TICK_MASK;
}

unsigned long MillisecondsSince(unsigned long startTick)
{
    return TicksBetween(startTick, ReadTickCount());
}

unsigned long DeadlineFrom(unsigned long startTick, unsigned long seconds)
{
    if (seconds == 0)
        return 0;
    const unsigned long deadline = (startTick + seconds * 1000u) & TICK_MASK;
    return deadline == 0 ? 1u : deadline;
}

int DeadlinePassed(unsigned long deadlineTick, unsigned long now)
{
    return deadlineTick != 0 && TicksBetween(deadlineTick, now) < HALF_TICK_RANGE;
}

unsigned long MillisecondsLeft(unsigned long deadlineTick, unsigned long now)
{
    return DeadlinePassed(deadlineTick, now) ? 0 : TicksBetween(now, deadlineTick);
}

unsigned long NextWaitStep(unsigned long deadlineTick, unsigned long now)
{
    if (deadlineTick == 0)
        return WAIT_STEP_MILLISECONDS;
    const unsigned long left = MillisecondsLeft(deadlineTick, now);
    return left < WAIT_STEP_MILLISECONDS ? left : WAIT_STEP_MILLISECONDS;
}

int SleepOneStep(unsigned long startTick, unsigned long limitMilliseconds)
{
    const unsigned long elapsed = MillisecondsSince(startTick);
    if (elapsed >= limitMilliseconds)
        return 0;
    const unsigned long left = limitMilliseconds - elapsed;
    SleepFor(left < WAIT_STEP_MILLISECONDS ? left : WAIT_STEP_MILLISECONDS);
    return 1;
}

void FormatSeconds(char* dest, unsigned long capacity, unsigned long milliseconds)
{
    const unsigned long fraction = milliseconds % 1000u;
    const char digits[4] = {(char)('0' + fraction / 100u), (char)('0' + fraction / 10u % 10u),
                            (char)('0' + fraction % 10u), '\0'};
    FormatText(dest, capacity, "%u.%s", milliseconds / 1000u, digits);
}
