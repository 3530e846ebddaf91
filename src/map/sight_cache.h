#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "map/map_geometry.h"
#include "map/map_grid.h"

// A unit of the battle; the map only passes it back to MapServices.
class Unit;

// Where a look-up found a pair of units in the sight cache (a's index, then
// b's), so that the store after it need not ask again. Good until the unit
// list changes; not found when the cache was not made yet.
struct LosPlace {
    int32_t i = -1, j = -1;
    bool Found() const { return i >= 0 && j >= 0; }
    LosPlace Swapped() const { return {j, i}; }
};

// The last line-of-sight result of every pair of the battle's units,
// addressed by their indexes in the unit list as [smaller][larger].
struct LosCache {
    // Entry bits.
    static constexpr uint32_t kStampMask = 0xfff;  // tick modulo 4096
    static constexpr uint32_t kEmpty = 4095;
    static constexpr uint32_t kFlagSmallerFirst = 1u << 12;
    static constexpr uint32_t kFlagLargerFirst = 1u << 13;
    static constexpr uint32_t kFlagsValid = 1u << 14;
    static constexpr uint32_t kClear = 1u << 15;
    static constexpr int kVisibilityShift = 16;  // visibility x 65000

    int32_t count = 0;  // units when the cache was made
    MapGrid<uint32_t> entries;
    // No entry was stored with a later stamp: a unit that last moved at or
    // after it is in no live entry.
    uint32_t highestStamp = 0;

    // What InvalidateLosNear asks of each unit once instead of once per pair.
    struct UnitView {
        const Unit* unit;
        MapPoint position;
        int32_t lastMovingTick;
        uint32_t outside;  // sides of the point's neighbourhood the unit lies beyond
    };
    std::vector<UnitView> units;
    // The units' indexes by their outside bits.
    static constexpr uint32_t kOutsideCodes = 16;
    std::array<std::vector<int32_t>, kOutsideCodes> groups;
};
