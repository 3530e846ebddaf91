#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t TickCount();

// Waits ms milliseconds without burning the processor. On the virtual clock
// it advances the clock instead, so waiting loops in tests end at once.
void Delay(uint32_t ms);

// The virtual clock stands still until a test moves it.
void UseVirtualClock(bool on, uint32_t start = 0);
bool UsingVirtualClock();
void AdvanceVirtualClock(uint32_t ms);

}  // namespace platform
