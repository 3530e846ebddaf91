#pragma once
#include <cstdint>
#include <memory>

class BattleMap;

// A random map of cellsX x cellsY cells (terrain kind 1, the middle settings)
// drawn from seed and then loaded from its paint, as a saved map would be, so
// that benchmarks and developer tools see the fine grid a battle sees. Null
// when the paint does not load.
std::unique_ptr<BattleMap> LoadedRandomMap(int32_t cellsX, int32_t cellsY, uint32_t seed);
// The same, square.
std::unique_ptr<BattleMap> LoadedRandomMap(int32_t cells, uint32_t seed);
