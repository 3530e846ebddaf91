#pragma once
#include <cstdint>

// Ground that wire and roadblocks can be laid on: not a roadblock, marsh,
// rough ground, cliff, water, ford, ice, barrier, building or bridge.
inline bool IsPlainGroundType(int32_t terrainType)
{
    return terrainType != 4 && terrainType != 12 && terrainType != 18 && !(terrainType >= 24 && terrainType <= 30) &&
           terrainType <= 30;
}
