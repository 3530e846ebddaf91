/*
 * Supplies the sizing, placement and random-walk helpers for the phases after the buildings. The
 * first three only compute numbers; WalkEightWays writes to the map as it goes.
 */
#include "mapgen/later_phases.h"

#include <algorithm>
#include <cmath>

#include "foundation/random.h"
#include "foundation/truncate.h"

int32_t ScaledBySquare(int32_t n, double factor)
{
    return TruncateToInt32(static_cast<double>(n) * static_cast<double>(n) * factor);
}

int32_t PlacementRadius(const BattleMap& map)
{
    const int32_t side = std::max(map.Width(), map.Height());
    // The factor is about 1 / sqrt 2, so a longer side of 100 cells gives 70 and a final radius of
    // 87.
    const int32_t halfDiagonal = TruncateToInt32(side * 0.7072135785007072);
    return TruncateToInt32(halfDiagonal * 1.25);
}

CellPosition CellAroundCentre(float angleDegrees, float distance, int32_t centreX, int32_t centreY)
{
    const float angle = static_cast<float>(angleDegrees * kDegreesToRadians);
    const float cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float sine = static_cast<float>(std::sin(static_cast<double>(angle)));
    const double d = distance;
    return {TruncateToInt32(d * cosine + centreX), TruncateToInt32(d * sine + centreY)};
}

void WalkEightWays(BattleMap& map, EightWayWalk walk)
{
    auto mayTake = [&](const MapCell& cell) {
        if (walk.open == EightWayWalk::kOverRoadsAndOwnKind)
            return cell.cellCode == 0 || cell.cellCode == walk.kind;
        return cell.cellCode == 0 && cell.overlayCode == 0;
    };
    // The cell is read before any bounds check, so the caller must start the walk inside the map.
    while (mayTake(map.Cell(walk.x, walk.y))) {
        map.Cell(walk.x, walk.y).cellCode = walk.kind;
        // Only the landing cell is tested and marked; cells crossed within a move are neither.
        for (int32_t k = 0; k < walk.stepsPerMove; ++k) {
            const MapGenDirection step = kMapGenDirections[RandomInt(8)];
            walk.x += step.dx;
            walk.y += step.dy;
        }
        if (!IsInsideMap(map, walk.x, walk.y))
            return;
        if (!(RandomFraction() < walk.continuation))
            return;
    }
}
