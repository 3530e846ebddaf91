/*
 * Scatters rectangular fields over the free cells of a random map. PlaceFields draws how many to
 * lay from the map's size and type, then calls TryField up to 300 times for each and gives that
 * field up if all attempts fail. An attempt tests its whole rectangle before it paints, so a
 * failed one leaves the map unchanged.
 */
#include <algorithm>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/terrain_type.h"
#include "mapgen/later_phases.h"
#include "mapgen/random_map.h"

namespace {

constexpr int32_t kAttempts = 300;
// Multiplied by the square of context.n: with n = 1000, type 2 gives 31.25, cut to a base of 31.
constexpr double kFieldsPerSquare[kMapTypeCount] = {3.125e-06, 1.25e-05, 3.125e-05, 3.90625e-06};
// Towns and villages keep their fields in a ring around the centre.
constexpr float kNearCentreChance[kMapTypeCount] = {1.0f, 1.0f, 0.0f, 0.0f};

// The smaller of two draws in 1..9: small extents are the common ones.
int32_t FieldExtent()
{
    const int32_t a = RandomInt(9) + 1;
    const int32_t b = RandomInt(9) + 1;
    return std::min(a, b);
}

bool CanBeField(const MapCell& cell)
{
    // Field cells are accepted too, so fields may overlap and merge into larger ones.
    return (cell.cellCode == 0 || cell.cellCode == kTerrainField) && cell.overlayCode == 0;
}

// One attempt; true when the field is laid (or lies wholly off the map).
bool TryField(BattleMap& map, const RandomMapContext& context, int32_t radius)
{
    CellPosition at;
    if (RandomFraction() < kNearCentreChance[context.mapType]) {
        const float angle = RandomFloat(360.0f);
        const float distance = static_cast<float>((RandomFloat(0.5f) + 0.5) * radius);
        at = CellAroundCentre(angle, distance, context.centreX, context.centreY);
    } else {
        at.x = RandomInt(map.Width() - 1);
        at.y = RandomInt(map.Height() - 1);
    }
    const int32_t sx = FieldExtent();
    const int32_t sy = FieldExtent();

    const int32_t x0 = at.x < 1 ? 0 : at.x - 1;
    const int32_t y0 = at.y < 1 ? 0 : at.y - 1;
    // The far edge is inclusive, so an extent covers one cell more: at.x = 5 with sx = 3 takes
    // columns 4 to 7. Past the high edge x1 falls below x0 and the loops do nothing.
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{x0} + sx, map.Width() - 1));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{y0} + sy, map.Height() - 1));
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
            if (!CanBeField(map.Cell(x, y)))
                return false;
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
            map.Cell(x, y).cellCode = kTerrainField;
    return true;
}

}  // namespace

void PlaceFields(BattleMap& map, const RandomMapContext& context)
{
    if (!IsKnownMapType(context.mapType) || map.Width() < 1 || map.Height() < 1)
        return;
    const int32_t base = ScaledBySquare(context.n, kFieldsPerSquare[context.mapType]);
    const int32_t radius = PlacementRadius(map);
    const float f = RandomFraction();
    const int32_t count = TruncateToInt32(static_cast<double>(f) * base);
    for (int32_t field = 0; field < count; ++field) {
        for (int32_t attempt = 0; attempt < kAttempts; ++attempt)
            if (TryField(map, context, radius))
                break;
    }
}
