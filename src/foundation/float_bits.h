#pragma once
#include <bit>
#include <cstdint>

// The same float to the bit: a memo's key must tell -0 from 0 and match a
// NaN with itself, which == does neither.
inline bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
