/*
 * Serves milliseconds and waits from either the steady clock or a counter in memory; one flag,
 * consulted by both reading and waiting, picks which.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {

namespace {
bool gVirtual = false;
uint32_t gVirtualNow = 0;
}  // namespace

uint32_t TickCount()
{
    if (gVirtual)
        return gVirtualNow;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, which gives the wrap at 2^32.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Delay(uint32_t ms)
{
    if (gVirtual) {
        gVirtualNow += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseVirtualClock(bool on, uint32_t start)
{
    gVirtual = on;
    gVirtualNow = start;
}

bool UsingVirtualClock()
{
    return gVirtual;
}

void AdvanceVirtualClock(uint32_t ms)
{
    gVirtualNow += ms;
}

}  // namespace platform
