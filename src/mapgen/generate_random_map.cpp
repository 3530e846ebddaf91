/*
 * Builds a random map in phases that each work on what the earlier ones left in it.
 * GenerateRandomMap sizes the map, picks the centre point, turns the relief into elevations, and
 * then lays roads, buildings and vegetation. The context carries the centre, size measure and
 * settings to the phases, while the work grid is shared by the roads and the town core only.
 * Fields take only empty cells, so they have to come after roads and buildings.
 */
#include <cmath>
#include <cstring>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/map_services.h"
#include "mapgen/early_phases.h"
#include "mapgen/random_map.h"

void MapWorkGrid::Allocate(int32_t mapWidth, int32_t mapHeight)
{
    mapWidth_ = mapWidth;
    mapHeight_ = mapHeight;
    grid_.Allocate(1, mapWidth + 2, mapHeight + 2);
}

void MapWorkGrid::Clear()
{
    // Clearing before Allocate does nothing.
    if (grid_.Data() != nullptr)
        std::memset(grid_.Data(), 0, grid_.ByteSize());
}

void HeightField::Allocate()
{
    grid_.Allocate(static_cast<int16_t>(sizeof(float)), kSide, kSide);
}

float HeightField::Get(int32_t i, int32_t j) const
{
    // Copied bytewise because the grid stores untyped elements of a size given at run time.
    float value;
    std::memcpy(&value, grid_.Element(i, j), sizeof value);
    return value;
}

void HeightField::Set(int32_t i, int32_t j, float value)
{
    std::memcpy(grid_.Element(i, j), &value, sizeof value);
}

int32_t RandomMapSizeMeasure(float width, float height)
{
    // The product of two floats is exact in double precision.
    const float root = static_cast<float>(std::sqrt(static_cast<double>(width) * static_cast<double>(height)));
    return TruncateToInt32(root);
}

void PickCentrePoint(float width, float height, RandomMapContext& context)
{
    float fx = 0.5f;
    float fy = 0.5f;
    // The town lies toward the defender, 70 % of the way from the
    // attacker's edge.
    switch (GetMapServices().AttackerHomeEdge()) {
    // Edges 0 and 2 shift the centre along x, 1 and 3 along y; any other value leaves it in the
    // middle before the jitter.
    case 0:
        fx = 0.7f;
        break;
    case 1:
        fy = 0.3f;
        break;
    case 2:
        fx = 0.3f;
        break;
    case 3:
        fy = 0.7f;
        break;
    default:
        break;
    }
    fx = static_cast<float>(fx + (RandomFloat(0.2f) - 0.1));
    fy = static_cast<float>(fy + (RandomFloat(0.2f) - 0.1));
    // A cell is 20 m wide, hence 0.05: a width of 2000 with fx = 0.7 gives 71.5, cut to column 71.
    context.centreX = TruncateToInt32(width * 0.05 * fx + 1.5);
    context.centreY = TruncateToInt32(height * 0.05 * fy + 1.5);
}

void BattleMap::GenerateRandomMap(float width, float height, int32_t mapType, int32_t treeDensity, int32_t relief)
{
    // Rejected before Resize, so bad settings leave the existing map as it was.
    if (mapType < 0 || mapType > 3 || treeDensity < 0 || treeDensity > 3 || relief < 0 || relief > 4)
        return;
    // Released in the reverse order: the height field first.
    MapWorkGrid work;
    HeightField field;
    // Resize refuses sizes beyond what the height field covers.
    if (!Resize(width, height, nullptr))
        return;
    work.Allocate(width_, height_);

    RandomMapContext context;
    context.mapType = mapType;
    context.treeDensity = treeDensity;
    PickCentrePoint(width, height, context);
    context.n = RandomMapSizeMeasure(width, height);

    field.Allocate();
    GenerateElevation(field, width_, height_, context.n, relief);
    // The field holds whole levels from -1 to 18 by now, and each level is worth three times the
    // elevation scale.
    const double step = static_cast<double>(elevationScale_) * 3.0;
    for (int32_t i = 0; i < width_; ++i)
        for (int32_t j = 0; j < height_; ++j)
            elevation_.At(i, j) = static_cast<float>(field.Get(i, j) * step);

    GenerateRoads(*this, context, work);
    // Has to follow the roads, since the town's paving is written over them.
    if (mapType == 0)
        BuildTownCore(*this, context, work);
    PlaceScatteredBuildings(*this, context);
    // The later phases are free functions; BattleMap has a PlaceTrees of its own.
    ::PlaceFields(*this, context);
    ::PlaceWallsAndHedges(*this, context);
    ::PlaceWaterAndMarsh(*this, context);
    ::PlaceBrushAndRough(*this, context);
    ::PlaceTrees(*this, context);
}
