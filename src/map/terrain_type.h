#pragma once
#include <cstdint>

// The 6-bit terrain type of a fine cell.
enum TerrainType : int32_t {
    kTerrainOpen = 0,
    kTerrainHoleOpen = 1,
    kTerrainHoleTrees = 2,
    kTerrainHoleWoods = 3,
    kTerrainRoadblock = 4,
    kTerrainWire = 5,
    kTerrainWireTrees = 6,
    kTerrainWireWoods = 7,
    kTerrainDirtRoad = 8,
    kTerrainPavedRoad = 9,
    kTerrainRails = 10,
    kTerrainPaved = 11,
    kTerrainMarsh = 12,
    kTerrainTrees = 13,
    kTerrainWoods = 14,
    kTerrainForest = 15,
    kTerrainField = 16,
    kTerrainBrush = 17,
    kTerrainRough = 18,
    kTerrainRubble = 19,
    kTerrainSlope = 20,
    kTerrainTreesSlope = 21,
    kTerrainWoodsSlope = 22,
    kTerrainForestSlope = 23,
    kTerrainCliff = 24,
    kTerrainWater = 25,
    kTerrainFord = 26,
    kTerrainIce = 27,
    kTerrainBocage = 28,
    kTerrainWall = 29,
    kTerrainHedge = 30,
    kTerrainLightBuilding = 31,
    kTerrainHeavyBuilding = 32,
    kTerrainLightBuildingUpper = 33,
    kTerrainHeavyBuildingUpper = 34,
    kTerrainBuildingJoin = 35,
    kTerrainBridge = 36,  // 36..39: decks of four kinds
    kTerrainBridgeApproach = 40,  // 40..42
    kTerrainDestroyedBridge = 43,  // 43, 44
};

// A feature kind beyond the terrain types: painted into the grid as 34.
constexpr int32_t kFeatureBigBuilding = 46;

// The codes the editor paints per cell.
using CellCode = uint8_t;
using OverlayCode = uint8_t;

inline bool IsBuildingType(int32_t type)
{
    return type >= 31 && type <= 35;
}

inline bool IsBridgeType(int32_t type)
{
    return type >= 36 && type <= 44;
}

// Weather codes 6 to 8 are snow.
inline bool IsSnowWeather(int32_t weatherCode)
{
    return weatherCode >= 6 && weatherCode <= 8;
}
