/*
 * Puts up the buildings of a random map in two ways. BuildTownCore sets a cluster around the
 * centre on the work grid, rings it with paving and copies both to the map.
 * PlaceScatteredBuildings skips the grid and writes single buildings to free map cells, mostly
 * beside roads, so it depends on overlays already being on the map. Work grid coordinates are one
 * higher than map coordinates.
 */
#include <cmath>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "mapgen/early_phases.h"

// The mask bits are 1 for +y, 2 for +x, 4 for -y and 8 for -x. A cell with no join or a single one
// gets 58, joins at +y and +x (mask 3) give 52, and all four give 57.
const std::array<uint16_t, 16> kPavingPieceByMask = {
    58, 58, 58, 52, 58, 47, 49, 53, 58, 51, 48, 56, 50, 55, 54, 57,
};

namespace {

// Dirt road overlays lie below this code, so paving does not join them.
constexpr uint8_t kFirstPavedRoadCode = 96;

bool IsTownBuilding(uint8_t value)
{
    return value != 0 && value != kTownPaving;
}

// Paving joins paving and the paved roads beside it, never a building.
bool PavingJoins(const BattleMap& map, const MapWorkGrid& grid, int32_t x, int32_t y)
{
    const uint8_t value = grid.At(x, y);
    if (value == kTownPaving)
        return true;
    if (value != 0)
        return false;
    const int32_t i = x - 1;
    const int32_t j = y - 1;
    // A neighbour may lie on the work grid's border ring, which has no map cell, hence the range
    // test before the lookup.
    return i >= 0 && j >= 0 && i < map.Width() && j < map.Height() && map.Cell(i, j).overlayCode >= kFirstPavedRoadCode;
}

// The site of a building somewhere within a radius of a point.
void PickPointInCircle(float radius, int32_t cx, int32_t cy, int32_t& x, int32_t& y)
{
    const double a = RandomFloat(360.0f) * kDegreesToRadians;
    // The distance is drawn evenly rather than by area, so sites crowd towards the centre.
    const float d = RandomFloat(radius);
    x = TruncateToInt32(d * std::cos(a) + cx);
    y = TruncateToInt32(d * std::sin(a) + cy);
}

struct ScatterSettings {
    int32_t count;
    // Multiplies the square root of count to give the cluster radius. With 76 buildings and factor
    // 2 the radius is 17 cells.
    int32_t clusterFactor;
    double anywhere;  // chance of a site anywhere on the map
};

ScatterSettings ScatterSettingsFor(const RandomMapContext& context)
{
    switch (context.mapType) {
    case 0:
        return {context.n / 13, 2, 0.5};
    case 1:
        return {context.n / 15, 1, 0.5};
    case 2:
        return {context.n / 70, 3, 0.75};
    default:
        return {TruncateToInt32(RandomFraction() * context.n / 140.0), 4, 0.95};
    }
}

// Has no bounds test of its own, so (x, y) must not be an outermost cell of the map.
bool HasRoadBeside(const BattleMap& map, int32_t x, int32_t y)
{
    for (int32_t a = x - 1; a <= x + 1; ++a)
        for (int32_t b = y - 1; b <= y + 1; ++b)
            if ((a != x || b != y) && map.Cell(a, b).overlayCode != 0)
                return true;
    return false;
}

// Large light buildings are rare away from towns.
bool RedrawBuilding(int32_t mapType, int32_t code)
{
    if (code < 67 || code > 74)
        return false;
    // Of the codes 67 to 74, a village keeps one draw in three and farmland one in six, while
    // rural maps keep none.
    switch (mapType) {
    case 0:
        return false;
    case 1:
        return RandomInt(3) != 0;
    case 2:
        return RandomInt(6) != 0;
    default:
        return true;
    }
}

int32_t ChooseBuilding(int32_t mapType)
{
    int32_t code;
    // A rejected code restarts the whole draw, including the choice of group. In a village, 15 of
    // 1000 draws give 87 to 90 and 20 give 83 to 86; the rest give 59 to 79.
    do {
        const int32_t r = RandomInt(1000);
        if (r <= 14)
            code = 87 + RandomInt(4);
        else if (r <= 34 && mapType == 1)
            code = 83 + RandomInt(4);
        else
            code = 59 + RandomInt(21);
    } while (RedrawBuilding(mapType, code));
    return code;
}

}  // namespace

void PlaceTownCoreBuildings(const RandomMapContext& context, MapWorkGrid& grid)
{
    // Marks left from an earlier use would count as buildings, since every value other than 0 and
    // paving does.
    grid.Clear();
    // With n = 1000 and a draw of 0.3 this gives 45 buildings within a radius of 7 cells.
    const int32_t buildings = TruncateToInt32((0.7 + RandomFloat(0.6f)) * context.n / 22.0);
    const int32_t radius = TruncateToInt32(1.0 + std::sqrt(static_cast<double>(buildings)));
    for (int32_t b = 0; b < buildings; ++b) {
        int32_t x;
        int32_t y;
        PickPointInCircle(static_cast<float>(radius), context.centreX, context.centreY, x, y);
        // A site off the grid is dropped and a repeated one is overwritten, so the count above is
        // an upper limit.
        if (grid.Contains(x, y))
            grid.At(x, y) = static_cast<uint8_t>(83 + RandomInt(4));
    }
}

void PaveTownCore(BattleMap& map, MapWorkGrid& grid)
{
    const int32_t width = grid.MapWidth();
    const int32_t height = grid.MapHeight();
    // Only empty cells turn to paving, so adjoining buildings survive. Paving does not count as a
    // building, so the ring stays one cell wide.
    for (int32_t x = width; x >= 1; --x)
        for (int32_t y = height; y >= 1; --y)
            if (IsTownBuilding(grid.At(x, y)))
                for (int32_t a = x - 1; a <= x + 1; ++a)
                    for (int32_t b = y - 1; b <= y + 1; ++b)
                        if (grid.At(a, b) == 0)
                            grid.At(a, b) = kTownPaving;

    for (int32_t x = width; x >= 2; --x) {
        for (int32_t y = height; y >= 2; --y) {
            const uint8_t value = grid.At(x, y);
            if (value == 0)
                continue;
            MapCell& cell = map.Cell(x - 1, y - 1);
            if (value == kTownPaving) {
                int32_t mask = 0;
                if (PavingJoins(map, grid, x, y + 1))
                    mask |= 1;
                if (PavingJoins(map, grid, x + 1, y))
                    mask |= 2;
                if (PavingJoins(map, grid, x, y - 1))
                    mask |= 4;
                if (PavingJoins(map, grid, x - 1, y))
                    mask |= 8;
                cell.cellCode = static_cast<uint8_t>(kPavingPieceByMask[mask] & 0xFF);
            } else {
                cell.cellCode = value;
            }
            // Removes the road under the core. Doing so during the scan does not disturb later
            // masks, because PavingJoins looks at overlays only where the grid holds 0, and those
            // cells are skipped here.
            cell.overlayCode = 0;
        }
    }
}

void BuildTownCore(BattleMap& map, const RandomMapContext& context, MapWorkGrid& grid)
{
    PlaceTownCoreBuildings(context, grid);
    PaveTownCore(map, grid);
}

void PlaceScatteredBuildings(BattleMap& map, const RandomMapContext& context)
{
    const int32_t width = map.Width();
    const int32_t height = map.Height();
    // Too narrow for a building off the map's outermost cells.
    if (width < 3 || height < 3)
        return;
    const ScatterSettings settings = ScatterSettingsFor(context);
    const float clusterRadius =
        static_cast<float>(TruncateToInt32(settings.clusterFactor * std::sqrt(static_cast<double>(settings.count))));

    for (int32_t building = 0; building < settings.count; ++building) {
        int32_t x = 0;
        int32_t y = 0;
        bool good = false;
        // Only failed sites count as tries.
        for (int32_t tries = 0; !good && tries < 1000;) {
            if (RandomFraction() < settings.anywhere) {
                x = 1 + RandomInt(width - 2);
                y = 1 + RandomInt(height - 2);
            } else {
                PickPointInCircle(clusterRadius, context.centreX, context.centreY, x, y);
            }
            // A point from the circle can fall outside the map. Clamping also keeps it off the
            // outermost cells, as HasRoadBeside requires.
            if (x < 1)
                x = 1;
            else if (x > width - 2)
                x = width - 2;
            if (y < 1)
                y = 1;
            else if (y > height - 2)
                y = height - 2;
            const MapCell& cell = map.Cell(x, y);
            good = cell.cellCode == 0 && cell.overlayCode == 0;
            // Most buildings stand by a road, while sites are easy to find.
            if (good && tries < 500 && RandomInt(10) != 0)
                good = HasRoadBeside(map, x, y);
            if (!good)
                ++tries;
        }
        // After 1000 failures the map is taken as full, and the remaining buildings are given up
        // too.
        if (!good)
            return;
        map.Cell(x, y).cellCode = static_cast<uint8_t>(ChooseBuilding(context.mapType));
    }
}
