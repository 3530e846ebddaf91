#pragma once
#include <cstdint>

// A real turned into an integer toward zero. NaN and values outside the
// 32-bit range give INT32_MIN, the x86 conversion's "integer indefinite", so
// every result is defined and matches what the game always computed.
inline int32_t TruncateToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
