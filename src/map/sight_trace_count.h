#pragma once
#include <cstdint>

// Sight lines the maps have traced since the program started; the
// benchmarks read it to show where the time of a turn goes.
extern uint64_t gSightTraceCount;
