#pragma once
#include <cmath>
#include <cstdint>

#include "foundation/truncate.h"

// A real stored as a count of 1/scale steps, rounded to the nearest step
// (halves up). Rounding by floor rather than toward zero keeps negative
// values where a save, load and save again leaves them.
inline int32_t FixedSteps(float value, float scale)
{
    // The product of two floats is exact in double, as it was in the
    // processor's wider registers.
    return TruncateToInt32(std::floor(static_cast<double>(value) * static_cast<double>(scale) + 0.5));
}
