#pragma once
#include <cstdint>
#include <span>

#include "map/map_grid.h"

class BattleMap;

// Cost bytes of a cost map beside the prices 10..220.
constexpr uint8_t kCostCollapsed = 5;  // inside a collapsed 10 x 10 block
constexpr uint8_t kCostAvoid = 254;  // passable at a very high price
constexpr uint8_t kCostImpassable = 255;

// Movement classes as the units report them; -1 asks a build for all of them.
constexpr int32_t kMovementClassCount = 5;
constexpr int32_t kAllMovementClasses = -1;

// The kept cells of a collapsed block, as offsets from its origin, hold the
// block's common cost.
constexpr int32_t kCostBlock = 10;

// A minefield fortification in play, as the build reads it off the battle's
// unit list.
struct MinefieldRecord {
    int32_t subtype = 0;  // 4 anti-personnel, 5 anti-tank, 6 anti-tank chain
    int32_t sideByte = 0;  // 1 German, 0 Allied
    int32_t spottedLevel = 0;
    float x = 0.0f;  // world units
    float y = 0.0f;
};

// Everything a class's map is computed from.
struct CostMapInputs {
    const MapGrid<uint16_t>* fine = nullptr;  // terrain type in the top 6 bits
    const MapGrid<uint8_t>* fire = nullptr;  // coarse cells, 0 not burning
    int32_t groundCondition = 0;  // 0..8
    int32_t date = 4406;  // YYMM
    int32_t ownSide = 0;  // 1 when the searching unit's side byte is 0
    std::span<const MinefieldRecord> minefields;
};

// The inputs of a battle map's cost maps as they stand now.
CostMapInputs CostMapInputsOf(const BattleMap& map, int32_t ownSide, int32_t date,
                              std::span<const MinefieldRecord> minefields);

// The price of entering a fine cell of a terrain type for a class, before
// any of the adjustments; 255 for a type outside the table.
uint8_t TerrainCost(int32_t terrainType, int32_t movementClass);

// Fills a map sized like the fine grid with the class's costs: terrain,
// corners, margins, road edges, fire, minefields, then the collapse of
// uniform blocks.
void ComputeCostMap(MapGrid<uint8_t>& map, int32_t movementClass, const CostMapInputs& inputs);

// Marks one minefield's 11 x 11 fine cells in a class's map when the class
// feels that kind of mine and the field counts as known.
void MarkMinefieldInCostMap(MapGrid<uint8_t>& map, int32_t movementClass, int32_t ownSide,
                            const MinefieldRecord& minefield);

// With kAllMovementClasses: every class's map is created afresh and marked
// not computed. With a class 0..4: that class's map is made to exist and is
// computed from the map, its ground condition, the date (YYMM) and the
// given minefields, unless it is computed already (then nothing changes,
// whatever the own-side flag).
void BuildCostMaps(BattleMap& map, int32_t ownSide, int32_t movementClass, int32_t date,
                   std::span<const MinefieldRecord> minefields);
void ReleaseCostMaps(BattleMap& map);
// A build keeps, beside the map, what fires and minefields do not change
// and takes it again while the terrain and the conditions stay the same.
// This drops it: the next build of every class computes in full.
void ForgetKeptCostMaps(BattleMap& map);

inline uint8_t CostMapAt(const MapGrid<uint8_t>& map, int32_t x, int32_t y)
{
    return map.At(x, y);
}
