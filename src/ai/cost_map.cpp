#include "ai/cost_map.h"

#include <algorithm>
#include <vector>

#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/map_services.h"
#include "map/terrain_type.h"

namespace {

constexpr int32_t kTerrainTypes = 45;

// Price of entering a fine cell, per terrain type and movement class.
//   class:  0    1    2    3    4       type  word
constexpr uint8_t kTerrainCosts[kTerrainTypes][kMovementClassCount] = {
    {80, 80, 12, 12, 12},         // 0   terrain clair
    {28, 28, 18, 18, 28},         // 1   cratere / trou individuel
    {10, 10, 220, 220, 220},      // 2   cratere / trou individuel
    {10, 10, 255, 255, 255},      // 3   cratere / trou individuel
    {140, 255, 255, 255, 255},    // 4   barrage
    {220, 255, 18, 255, 255},     // 5   barbeles
    {220, 255, 80, 255, 255},     // 6   barbeles
    {220, 255, 255, 255, 255},    // 7   barbeles
    {80, 80, 10, 10, 10},         // 8   route
    {80, 80, 10, 10, 10},         // 9   route
    {110, 110, 110, 110, 110},    // 10  rails
    {80, 80, 10, 10, 10},         // 11  paves
    {140, 255, 255, 255, 255},    // 12  marais
    {18, 18, 45, 45, 80},         // 13  arbres
    {10, 10, 255, 255, 255},      // 14  bois
    {10, 10, 255, 255, 255},      // 15  foret
    {28, 28, 18, 18, 28},         // 16  champ cultive
    {28, 28, 18, 18, 28},         // 17  broussailles
    {18, 18, 255, 255, 255},      // 18  terr. accidente
    {18, 255, 255, 255, 255},     // 19  gravats
    {110, 110, 255, 255, 255},    // 20  pente
    {18, 18, 255, 255, 255},      // 21  arbres en pente
    {18, 18, 255, 255, 255},      // 22  bois en pente
    {18, 18, 255, 255, 255},      // 23  foret en pente
    {255, 255, 255, 255, 255},    // 24  falaise
    {255, 255, 255, 255, 255},    // 25  eau
    {220, 255, 255, 255, 255},    // 26  gue
    {110, 110, 255, 255, 255},    // 27  glace
    {220, 255, 255, 255, 255},    // 28  bocage
    {140, 255, 80, 255, 255},     // 29  mur
    {140, 255, 80, 80, 255},      // 30  haie
    {12, 255, 255, 255, 255},     // 31  batiment leger
    {10, 255, 255, 255, 255},     // 32  batiment lourd
    {12, 255, 255, 255, 255},     // 33  batiment leger / etage superieur
    {10, 255, 255, 255, 255},     // 34  batiment lourd / etage superieur
    {255, 255, 255, 255, 255},    // 35  batiment lourd
    {80, 80, 10, 10, 10},         // 36  pont
    {80, 80, 10, 10, 10},         // 37  pont
    {80, 80, 10, 10, 10},         // 38  pont
    {80, 80, 10, 10, 10},         // 39  pont
    {80, 80, 10, 10, 10},         // 40  pont
    {80, 80, 10, 10, 10},         // 41  pont
    {80, 80, 10, 10, 10},         // 42  pont
    {255, 255, 255, 255, 255},    // 43  pont detruit
    {255, 255, 255, 255, 255},    // 44  pont detruit
};
static_assert(kTerrainTypes == kTerrainDestroyedBridge + 2);

constexpr int32_t kBocageOpenDate = 4407;  // Allied tanks cut through from July 1944
constexpr uint8_t kRoadEdgeCost = 18;
constexpr uint8_t kMarginCost = 220;
constexpr uint8_t kCollapseLimit = 128;  // dear blocks stay cell by cell
constexpr int32_t kAreaSize = 11;  // fine cells a fire or a minefield covers per axis

// The kept cells of a collapsed block, as offsets from its origin.
constexpr int32_t kKeptOffsets[2] = {2, 7};

int32_t TerrainTypeOf(uint16_t fineWord)
{
    return fineWord >> 10;
}

// How much the ground condition slows vehicles: 0, 1 or 2 steps.
int32_t GroundSteps(int32_t groundCondition)
{
    switch (groundCondition) {
    case 3:
    case 4:
    case 6:
    case 7:
        return 1;
    case 5:
    case 8:
        return 2;
    default:
        return 0;
    }
}

// A vehicle class's price after the ground adjustment (steps 1 or 2).
uint8_t SoftGroundCost(int32_t type, int32_t movementClass, int32_t steps, uint8_t cost)
{
    const bool two = steps == 2;
    const bool tracked = movementClass != 4;  // classes 2 and 3
    switch (type) {
    case kTerrainOpen:
        return two ? 28 : 18;
    case kTerrainDirtRoad:
        return two ? 12 : cost;
    case kTerrainTrees:
        return tracked ? (two ? 140 : 110) : (two ? 220 : 140);
    case kTerrainHoleOpen:
    case kTerrainField:
    case kTerrainBrush:
        return tracked ? (two ? 45 : 28) : (two ? 80 : 45);
    case kTerrainWireTrees:
        return movementClass == 2 ? (two ? 220 : 140) : cost;
    default:
        return cost;
    }
}

bool IsBridgeDeck(int32_t type)
{
    return type >= kTerrainBridge && type <= kTerrainBridge + 3;
}

// Calls f(x, y) for the grid cells of the 3 x 3 neighbourhood of (x, y).
template <class F>
bool AnyNeighbour(int32_t x, int32_t y, int32_t w, int32_t h, F f)
{
    const int32_t x0 = std::max(x - 1, 0);
    const int32_t x1 = std::min(x + 1, w - 1);
    const int32_t y0 = std::max(y - 1, 0);
    const int32_t y1 = std::min(y + 1, h - 1);
    for (int32_t i = x0; i <= x1; ++i)
        for (int32_t j = y0; j <= y1; ++j)
            if (f(i, j))
                return true;
    return false;
}

// Raises the cells of the area from (x0, y0) onward to 254, inside the grid.
void MarkAvoidArea(MapGrid<uint8_t>& map, int32_t x0, int32_t y0)
{
    const int32_t xa = std::max(x0, 0);
    const int32_t xb = std::min(x0 + kAreaSize, map.SizeX());
    const int32_t ya = std::max(y0, 0);
    const int32_t yb = std::min(y0 + kAreaSize, map.SizeY());
    for (int32_t x = xa; x < xb; ++x)
        for (int32_t y = ya; y < yb; ++y)
            if (map.At(x, y) < kCostAvoid)
                map.At(x, y) = kCostAvoid;
}

void TerrainPass(MapGrid<uint8_t>& map, int32_t movementClass, const CostMapInputs& in)
{
    const MapGrid<uint16_t>& fine = *in.fine;
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    // Every type's price under the battle's conditions, then one look-up a
    // cell.
    const int32_t steps = GroundSteps(in.groundCondition);
    uint8_t costs[64];
    for (int32_t type = 0; type < 64; ++type) {
        uint8_t cost = TerrainCost(type, movementClass);
        if (movementClass >= 2) {
            if (type == kTerrainBocage) {
                if (movementClass == 2 && in.ownSide == 1 && in.date >= kBocageOpenDate)
                    cost = 80;
            } else if (steps != 0) {
                cost = SoftGroundCost(type, movementClass, steps, cost);
            }
        }
        costs[type] = cost;
    }
    for (int32_t x = w - 1; x >= 0; --x) {
        const uint16_t* types = &fine.At(x, 0);
        uint8_t* out = &map.At(x, 0);
        for (int32_t y = h - 1; y >= 0; --y) {
            const int32_t type = TerrainTypeOf(types[y]);
            uint8_t cost = costs[type];
            // Only the inner cells of a bridge deck stay open.
            if (IsBridgeDeck(type) && AnyNeighbour(x, y, w, h, [&](int32_t i, int32_t j) {
                    return !IsBridgeType(TerrainTypeOf(fine.At(i, j)));
                }))
                cost = kCostImpassable;
            out[y] = cost;
        }
    }
}

// A cell with impassable neighbours on both axes is a corner that a
// diagonal step would cut.
void CornerPass(MapGrid<uint8_t>& map, std::vector<uint8_t*>& marks)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    marks.clear();
    for (int32_t x = w - 1; x >= 0; --x) {
        uint8_t* column = &map.At(x, 0);
        const uint8_t* left = x > 0 ? column - h : nullptr;
        const uint8_t* right = x + 1 < w ? column + h : nullptr;
        for (int32_t y = h - 1; y >= 0; --y) {
            if (column[y] == kCostImpassable)
                continue;
            const bool alongX = (left != nullptr && left[y] == kCostImpassable) ||
                                (right != nullptr && right[y] == kCostImpassable);
            if (!alongX)
                continue;
            if ((y > 0 && column[y - 1] == kCostImpassable) || (y + 1 < h && column[y + 1] == kCostImpassable))
                marks.push_back(&column[y]);
        }
    }
    for (uint8_t* cell : marks)
        *cell = kCostImpassable;
}

// Whether each row of a column has a cell matching the test in its own
// column or the two beside it.
template <class Test>
void RowsNear(const MapGrid<uint8_t>& map, int32_t x, std::vector<uint8_t>& near, Test test)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    near.assign(static_cast<size_t>(h), 0);
    for (int32_t i = std::max(x - 1, 0); i <= std::min(x + 1, w - 1); ++i) {
        const uint8_t* column = &map.At(i, 0);
        for (int32_t y = 0; y < h; ++y)
            near[static_cast<size_t>(y)] |= test(column[y]) ? 1 : 0;
    }
}

bool NearRow(const std::vector<uint8_t>& near, int32_t y)
{
    const int32_t h = static_cast<int32_t>(near.size());
    return near[static_cast<size_t>(y)] != 0 || (y > 0 && near[static_cast<size_t>(y - 1)] != 0) ||
           (y + 1 < h && near[static_cast<size_t>(y + 1)] != 0);
}

void MarginPass(MapGrid<uint8_t>& map)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    // Raising cells to 220 makes no new 255, so the columns' walls can be
    // read as the pass goes.
    std::vector<uint8_t> near;
    for (int32_t x = w - 1; x >= 0; --x) {
        RowsNear(map, x, near, [](uint8_t k) { return k == kCostImpassable; });
        uint8_t* column = &map.At(x, 0);
        for (int32_t y = h - 1; y >= 0; --y)
            if (column[y] < kMarginCost && NearRow(near, y))
                column[y] = kMarginCost;
    }
}

// Two rings along each edge of a cheap road cost 18, so that vehicles keep
// to its middle.
void RoadEdgePass(MapGrid<uint8_t>& map, int32_t threshold, std::vector<uint8_t*>& marks)
{
    const int32_t w = map.SizeX();
    const int32_t h = map.SizeY();
    std::vector<uint8_t> near;
    for (int ring = 0; ring < 2; ++ring) {
        marks.clear();
        for (int32_t x = w - 1; x >= 0; --x) {
            uint8_t* column = &map.At(x, 0);
            bool cheap = false;
            for (int32_t y = 0; y < h && !cheap; ++y)
                cheap = column[y] <= threshold;
            if (!cheap)
                continue;
            RowsNear(map, x, near, [threshold](uint8_t k) { return k > threshold; });
            for (int32_t y = h - 1; y >= 0; --y)
                if (column[y] <= threshold && NearRow(near, y))
                    marks.push_back(&column[y]);
        }
        for (uint8_t* cell : marks)
            *cell = kRoadEdgeCost;
    }
}

// The fire of coarse cell (x, y) covers fine cells 10x..10x+10 by
// 10y..10y+10.
void FirePass(MapGrid<uint8_t>& map, const MapGrid<uint8_t>& fire)
{
    for (int32_t x = fire.SizeX() - 1; x >= 0; --x)
        for (int32_t y = fire.SizeY() - 1; y >= 0; --y)
            if (fire.At(x, y) != 0)
                MarkAvoidArea(map, kCostBlock * x, kCostBlock * y);
}

void CollapsePass(MapGrid<uint8_t>& map)
{
    for (int32_t bx = (map.SizeX() / kCostBlock - 1) * kCostBlock; bx >= 0; bx -= kCostBlock) {
        for (int32_t by = (map.SizeY() / kCostBlock - 1) * kCostBlock; by >= 0; by -= kCostBlock) {
            const uint8_t v = map.At(bx + 1, by + 1);
            if (v >= kCollapseLimit)
                continue;
            bool uniform = true;
            for (int32_t i = 0; i < kCostBlock && uniform; ++i)
                for (int32_t j = 0; j < kCostBlock && uniform; ++j)
                    uniform = map.At(bx + i, by + j) == v;
            if (!uniform)
                continue;
            for (int32_t i = 0; i < kCostBlock; ++i)
                for (int32_t j = 0; j < kCostBlock; ++j)
                    map.At(bx + i, by + j) = kCostCollapsed;
            for (int32_t i : kKeptOffsets)
                for (int32_t j : kKeptOffsets)
                    map.At(bx + i, by + j) = v;
        }
    }
}

}  // namespace

uint8_t TerrainCost(int32_t terrainType, int32_t movementClass)
{
    if (terrainType < 0 || terrainType >= kTerrainTypes || movementClass < 0 || movementClass >= kMovementClassCount)
        return kCostImpassable;
    return kTerrainCosts[terrainType][movementClass];
}

void MarkMinefieldInCostMap(MapGrid<uint8_t>& map, int32_t movementClass, int32_t ownSide,
                            const MinefieldRecord& minefield)
{
    const bool antiPersonnel = minefield.subtype == 4;
    const bool antiTank = minefield.subtype == 5 || minefield.subtype == 6;
    if (!(antiPersonnel && movementClass <= 1) && !(antiTank && movementClass >= 2))
        return;
    const bool ownField = (minefield.sideByte == 0) == (ownSide == 1);
    if (!ownField && minefield.spottedLevel < 2)
        return;
    MarkAvoidArea(map, TruncateToInt32((static_cast<double>(minefield.x) - 10.0) * 0.5),
                  TruncateToInt32((static_cast<double>(minefield.y) - 10.0) * 0.5));
}

void ComputeCostMap(MapGrid<uint8_t>& map, int32_t movementClass, const CostMapInputs& inputs)
{
    if (inputs.fine == nullptr || inputs.fine->SizeX() != map.SizeX() || inputs.fine->SizeY() != map.SizeY())
        return;
    std::vector<uint8_t*> marks;
    TerrainPass(map, movementClass, inputs);
    CornerPass(map, marks);
    MarginPass(map);
    if (movementClass >= 2)
        RoadEdgePass(map, GroundSteps(inputs.groundCondition) == 2 ? 12 : 10, marks);
    if (inputs.fire != nullptr)
        FirePass(map, *inputs.fire);
    for (const MinefieldRecord& minefield : inputs.minefields)
        MarkMinefieldInCostMap(map, movementClass, inputs.ownSide, minefield);
    CollapsePass(map);
}

void BuildCostMaps(BattleMap& map, int32_t ownSide, int32_t movementClass, int32_t date,
                   std::span<const MinefieldRecord> minefields)
{
    CostMaps& maps = map.PathCostMaps();
    if (movementClass == kAllMovementClasses) {
        for (int32_t c = 0; c < kMovementClassCount; ++c)
            maps.Create(c, map.FineWidth(), map.FineHeight());
        return;
    }
    if (movementClass < 0 || movementClass >= kMovementClassCount || maps.IsComputed(movementClass))
        return;
    MapGrid<uint8_t>* grid = maps.Map(movementClass);
    if (grid == nullptr || grid->SizeX() != map.FineWidth() || grid->SizeY() != map.FineHeight())
        grid = maps.Create(movementClass, map.FineWidth(), map.FineHeight());
    // A map being built already counts as computed.
    maps.SetComputed(movementClass, true);
    CostMapInputs inputs;
    inputs.fine = &map.FineGrid();
    inputs.fire = &map.FireGrid();
    inputs.groundCondition = GetMapServices().WeatherCode();
    inputs.date = date;
    inputs.ownSide = ownSide;
    inputs.minefields = minefields;
    ComputeCostMap(*grid, movementClass, inputs);
}

void ReleaseCostMaps(BattleMap& map)
{
    map.PathCostMaps().Release();
}
