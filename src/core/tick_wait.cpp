// Waits in steps: one second at most, then the caller looks again.
#include "core/tick_wait.h"

#include "platform/platform.h"

static const unsigned long STEP_MILLISECONDS = 1000;

unsigned long MillisecondsSince(unsigned long startTick)
{
    // A 32-bit unsigned difference is right across the wrap.
    return (unsigned long)(ReadTickCount() - (unsigned int)startTick);
}

int SleepOneStep(unsigned long startTick, unsigned long limitMilliseconds)
{
    const unsigned long elapsed = MillisecondsSince(startTick);
    if (elapsed >= limitMilliseconds)
        return 0;
    const unsigned long left = limitMilliseconds - elapsed;
    SleepFor(left < STEP_MILLISECONDS ? left : STEP_MILLISECONDS);
    return 1;
}
