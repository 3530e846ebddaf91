/*
 * Adds water, marsh, brush and rough ground to a random map. PlaceWaterAndMarsh grows blobs one
 * cell at a time over free ground and then levels them. PlaceBrushAndRough leaves its patches to
 * WalkEightWays and does not touch elevations. In both, the map type and size set a base number,
 * and random draws then vary the count and the growth.
 */
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/terrain_type.h"
#include "mapgen/later_phases.h"
#include "mapgen/random_map.h"

namespace {

constexpr double kBlobsPerSquare[kMapTypeCount] = {1.25e-05, 1.6666666666666667e-05, 2e-05, 2.777777777777778e-05};
constexpr double kPatchesPerSquare[kMapTypeCount] = {6.25e-06, 8.333333333333334e-06, 1e-05, 1.923076923076923e-05};
constexpr float kPatchContinuation[kMapTypeCount] = {0.5f, 0.55f, 0.65f, 0.82f};

// Moves of the water and marsh walks: +y, +x, -y, -x.
constexpr MapGenDirection kFourSteps[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

void GrowBlob(BattleMap& map, int32_t x, int32_t y, uint8_t kind, float continuation)
{
    // The walk ends when it meets an occupied cell, its own included, so blobs stay small even
    // with a high continuation. A start on occupied ground leaves nothing.
    while (IsFreeCell(map, x, y)) {
        map.Cell(x, y).cellCode = kind;
        const MapGenDirection step = kFourSteps[RandomInt(4)];
        // A move off the map is not taken; the walk then meets its own cell.
        if (IsInsideMap(map, x + step.dx, y + step.dy)) {
            x += step.dx;
            y += step.dy;
        }
        if (!(RandomFraction() < continuation))
            return;
    }
}

}  // namespace

// Lowers the higher of two side-by-side cells with the same code until nothing changes. A row of
// water at 3, 1, 2 ends at 1, 1, 1. Elevations only go down, and only to values already present,
// so the loop ends. Water and marsh do not level each other, and diagonal contact does not count.
void LevelWaterAndMarsh(BattleMap& map)
{
    constexpr MapGenDirection kNeighbours[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    bool changed = true;
    while (changed) {
        changed = false;
        for (int32_t x = map.Width() - 1; x >= 0; --x) {
            for (int32_t y = map.Height() - 1; y >= 0; --y) {
                const uint8_t code = map.Cell(x, y).cellCode;
                if (code != kTerrainMarsh && code != kTerrainWater)
                    continue;
                // Stays valid through the inner loop, which changes only the neighbours.
                const float e = map.CellElevation(x, y);
                for (const MapGenDirection& step : kNeighbours) {
                    const int32_t nx = x + step.dx;
                    const int32_t ny = y + step.dy;
                    if (!IsInsideMap(map, nx, ny) || map.Cell(nx, ny).cellCode != code)
                        continue;
                    if (map.CellElevation(nx, ny) > e) {
                        map.SetCellElevation(nx, ny, e);
                        changed = true;
                    }
                }
            }
        }
    }
}

void PlaceWaterAndMarsh(BattleMap& map, const RandomMapContext& context)
{
    if (!IsKnownMapType(context.mapType) || map.Width() < 1 || map.Height() < 1)
        return;
    const int32_t typeBase = ScaledBySquare(context.n, kBlobsPerSquare[context.mapType]);
    const int32_t base = TruncateToInt32(typeBase * 0.7);
    // One draw sets both how many blobs there are and how far they grow.
    const float p = RandomFraction();
    // Squaring p makes low counts common. With base 10, p = 0.5 gives 2 blobs and p = 0.9 gives 8,
    // which also grow longer.
    const int32_t count = TruncateToInt32(static_cast<double>(p) * p * base);
    for (int32_t blob = 0; blob < count; ++blob) {
        const int32_t x = RandomInt(map.Width());
        const int32_t y = RandomInt(map.Height());
        const uint8_t kind = RandomInt(4) == 0 ? kTerrainWater : kTerrainMarsh;
        GrowBlob(map, x, y, kind, p);
    }
    // Levelling waits until all blobs are down, because blobs of one kind that touch must share a
    // level.
    LevelWaterAndMarsh(map);
}

void PlaceBrushAndRough(BattleMap& map, const RandomMapContext& context)
{
    if (!IsKnownMapType(context.mapType) || map.Width() < 1 || map.Height() < 1)
        return;
    int32_t base = ScaledBySquare(context.n, kPatchesPerSquare[context.mapType]);
    float q = kPatchContinuation[context.mapType];
    // Moves the continuation halfway to 1 on one map in four, so a town's 0.5 becomes 0.75.
    if (RandomInt(4) == 0)
        q = static_cast<float>((q + 1.0) * 0.5);
    // One map in eight has its base scaled by a draw up to 8. A draw below 1 thins the patches
    // instead.
    if (RandomInt(8) == 0) {
        const float scale = RandomFloat(8.0f);
        base = TruncateToInt32(static_cast<double>(scale) * base);
    }
    const float f = RandomFraction();
    // With base 10 and f = 0.25 this gives 5 patches.
    const int32_t count = TruncateToInt32(static_cast<double>(f) * 2.0 * base);
    for (int32_t patch = 0; patch < count; ++patch) {
        const uint8_t kind = RandomInt(2) == 0 ? kTerrainBrush : kTerrainRough;
        const int32_t x = RandomInt(map.Width());
        const int32_t y = RandomInt(map.Height());
        // Two steps a move leave loose patches.
        WalkEightWays(map, {x, y, kind, q, 2, EightWayWalk::kFreeCellsOnly});
    }
}
