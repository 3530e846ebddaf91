#pragma once
#include <atomic>
#include <cstdint>

// A number no object has had before: where the next object may take a
// deleted one's address, it tells the two apart.
inline uint64_t NewObjectSerial()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
