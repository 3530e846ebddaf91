#pragma once
#include <cstdint>

// Milliseconds, wrapping at 2^32.
uint32_t TickCount();
// Waits until the tick count has advanced by ms milliseconds.
void Delay(uint32_t ms);
