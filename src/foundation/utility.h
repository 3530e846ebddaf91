#pragma once
#include <cstddef>
#include <cstdint>

// The arrow keys reach the game as the codes 1 to 4.
inline bool IsArrowKeyCode(uint8_t code)
{
    return code < 5;
}

// Hooks kept for the callers that mark large allocations and raw blocks; the
// memory manager needs no preparation here.
inline void BeforeLargeAllocation() {}
inline void BeforeRawBlock(void*, size_t) {}
inline void ReleaseRawBlock(void*, size_t) {}
