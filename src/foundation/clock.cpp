/*
 * Forwards the tick count and the delay to the platform layer.
 */
#include "foundation/clock.h"

#include "platform/clock.h"

uint32_t TickCount()
{
    return platform::TickCount();
}

void Delay(uint32_t ms)
{
    platform::Delay(ms);
}
