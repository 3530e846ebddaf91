#include "mapgen/later_phases.h"

#include <algorithm>
#include <cmath>

#include "foundation/truncate.h"

int32_t ScaledBySquare(int32_t n, double factor)
{
    return TruncateToInt32(static_cast<double>(n) * static_cast<double>(n) * factor);
}

int32_t PlacementRadius(const BattleMap& map)
{
    const int32_t side = std::max(map.Width(), map.Height());
    const int32_t halfDiagonal = TruncateToInt32(side * 0.7072135785007072);
    return TruncateToInt32(halfDiagonal * 1.25);
}

CellPosition CellAroundCentre(float angleDegrees, float distance, int32_t centreX, int32_t centreY)
{
    const float angle = static_cast<float>(angleDegrees * 0.017453292519444445);
    const float cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float sine = static_cast<float>(std::sin(static_cast<double>(angle)));
    const double d = distance;
    return {TruncateToInt32(d * cosine + centreX), TruncateToInt32(d * sine + centreY)};
}
