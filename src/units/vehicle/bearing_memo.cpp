#include "units/vehicle/bearing_memo.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "game/game_helpers.h"
#include "units/unit.h"

namespace {

struct KeptBearing {
    uint32_t dx = 0;
    uint32_t dy = 0;
    float bearing = 0.0f;
    bool filled = false;
};

// Direct-mapped by the offset's bits: enough places for the pairs of a
// battle's vehicles and their targets, few enough to stay in the cache.
constexpr int kPlaceBits = 10;
std::array<KeptBearing, std::size_t{1} << kPlaceBits> gKeptBearings;

}  // namespace

float BearingOfOffset(float dx, float dy)
{
    const auto bx = std::bit_cast<uint32_t>(dx);
    const auto by = std::bit_cast<uint32_t>(dy);
    const uint32_t mixed = bx * 0x9E3779B1u ^ (by + 0x7F4A7C15u) * 0x85EBCA77u;
    KeptBearing& kept = gKeptBearings[mixed >> (32 - kPlaceBits)];
    if (!kept.filled || kept.dx != bx || kept.dy != by)
        kept = KeptBearing{bx, by, AngleOfVector(dx, dy), true};
    return kept.bearing;
}

bool PointInArcOf(const Unit& unit, float fromHeading, float halfArc, float px, float py)
{
    return OffsetFromHeading(unit, fromHeading, px, py, true) <= halfArc;
}

float OffsetFromHeading(const Unit& unit, float fromHeading, float px, float py, bool absolute)
{
    return HeadingOffset(fromHeading, BearingOfOffset(px - unit.x, py - unit.y), absolute);
}
