#pragma once
#include <cstdint>

class BattleMap;

// What the phases of a random map share, fixed by the frame before the
// relief is shaped.
struct RandomMapContext {
    int32_t mapType = 0;       // 0 town, 1 village, 2 farmland, 3 rural
    int32_t treeDensity = 0;   // 0 none .. 3 heavy
    int32_t n = 0;             // trunc(sqrt(width x height)), in metres
    int32_t centreX = 0;       // a work cell for the roads and the town,
    int32_t centreY = 0;       // a map cell for the phases after them
};

// The phases after the scattered buildings, in the order the frame runs
// them. They write cell codes (the water phase also lowers elevations) and
// draw from the program's random generator.
void PlaceFields(BattleMap& map, const RandomMapContext& context);
void PlaceWallsAndHedges(BattleMap& map, const RandomMapContext& context);
void PlaceWaterAndMarsh(BattleMap& map, const RandomMapContext& context);
void PlaceBrushAndRough(BattleMap& map, const RandomMapContext& context);
void PlaceTrees(BattleMap& map, const RandomMapContext& context);
