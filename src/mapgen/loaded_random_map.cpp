/*
 * Generates a map into a temporary BattleMap, copies its cell codes, overlay codes and elevations
 * into a blank paint, and builds the returned map from that paint alone.
 */
#include "mapgen/loaded_random_map.h"

#include <utility>

#include "foundation/random.h"
#include "map/battle_map.h"

std::unique_ptr<BattleMap> LoadedRandomMap(int32_t cellsX, int32_t cellsY, uint32_t seed)
{
    BattleMap generated;
    // Seeding has to come before the generation, which draws from the shared random generator.
    SetRandomSeed(seed);
    // Each cell is 20 units wide, so 10 cells ask for an extent of 200.
    generated.GenerateRandomMap(20.0f * static_cast<float>(cellsX), 20.0f * static_cast<float>(cellsY), 1, 2, 2);
    MapPaint paint;
    paint.MakeBlank(cellsX, cellsY);
    for (int32_t x = 0; x < cellsX; ++x) {
        for (int32_t y = 0; y < cellsY; ++y) {
            const size_t k = paint.Index(x, y);
            paint.cellCodes[k] = generated.Cell(x, y).cellCode;
            paint.overlayCodes[k] = generated.Cell(x, y).overlayCode;
            paint.elevations[k] = generated.CellElevation(x, y);
        }
    }
    auto map = std::make_unique<BattleMap>();
    if (!map->LoadPaint(std::move(paint)))
        return nullptr;
    return map;
}

std::unique_ptr<BattleMap> LoadedRandomMap(int32_t cells, uint32_t seed)
{
    return LoadedRandomMap(cells, cells, seed);
}
