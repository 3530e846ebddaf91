#include "game/game_helpers.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/truncate.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951471995;

}  // namespace

float AngleOfVectorUncached(float dx, float dy)
{
    if (dx == 0.0f)
        return dy < 0.0f ? 270.0f : 90.0f;
    double a = std::atan(static_cast<double>(dy) / static_cast<double>(dx)) * kDegreesPerRadian;
    if (dx < 0.0f)
        return static_cast<float>(a + 180.0);
    if (a < 0.0)
        return static_cast<float>(a + 360.0);
    return static_cast<float>(a);
}

namespace {

// The answers kept by the vector's exact bits. A slot that was never filled
// holds the bits of a zero x, which is answered before the slots are looked
// at, so it matches nothing.
struct AngleSlot {
    uint32_t dx;
    uint32_t dy;
    float angle;
};
constexpr int kAngleSlotBits = 12;
AngleSlot gAngleSlots[size_t{1} << kAngleSlotBits];

}  // namespace

float AngleOfVector(float dx, float dy)
{
    // A standing gun and its standing target ask for the same vector tick
    // after tick; the answer depends on the vector alone.
    if (dx == 0.0f)
        return dy < 0.0f ? 270.0f : 90.0f;
    const auto bx = std::bit_cast<uint32_t>(dx);
    const auto by = std::bit_cast<uint32_t>(dy);
    const uint32_t hash = bx * 0x9e3779b1u ^ (by + 0x7f4a7c15u) * 0x85ebca77u;
    AngleSlot& slot = gAngleSlots[hash >> (32 - kAngleSlotBits)];
    if (slot.dx != bx || slot.dy != by)
        slot = AngleSlot{bx, by, AngleOfVectorUncached(dx, dy)};
    return slot.angle;
}

float BearingOffset(float heading, float x1, float y1, float x2, float y2, bool absolute)
{
    return HeadingOffset(heading, AngleOfVector(x2 - x1, y2 - y1), absolute);
}

float HeadingOffset(float heading, float bearing, bool absolute)
{
    if (heading < 0.0f)
        heading += static_cast<float>((TruncateToInt32(-heading / 360.0f) + 1) * 360.0);
    else if (heading >= 360.0f)
        heading -= static_cast<float>(TruncateToInt32(heading / 360.0f) * 360.0);
    float d = heading - bearing;
    if (absolute) {
        d = std::fabs(d);
        if (d > 180.0f)
            d = 360.0f - d;
    } else if (d > 180.0f) {
        d -= 360.0f;
    } else if (d < -180.0f) {
        d += 360.0f;
    }
    return d;
}

void ApplyRangeFalloff(float& value, float distance, float range)
{
    if (distance >= range) {
        value = 0.0f;
        return;
    }
    double g = static_cast<double>(distance) / static_cast<double>(range);
    auto f = static_cast<float>(g * (g * 2.991) + (1.0 - g * (g * (g * 1.34))) - g * 2.649);
    value *= f;
}

int32_t SeasonOfDate(int32_t date)
{
    switch (date % 100) {
    case 3:
    case 4:
    case 5:
        return 0;
    case 6:
    case 7:
    case 8:
        return 1;
    case 9:
    case 10:
    case 11:
        return 2;
    case 12:
    case 1:
    case 2:
        return 3;
    default:
        return 0;
    }
}
