/*
 * Sets up a building or bridge from its footprint, chooses its textures and writes its condition
 * into the map's terrain. Init comes first, since the look, the cell tests and the painting build
 * on the kind and corners it stores. Destroy and RestoreState change the condition and call
 * ApplyTerrain where the map must follow; StampJoins then lays strips toward neighbours already
 * painted. Texture handles belong to one object at a time: Clone leaves them with the copy and
 * loads new ones for the original.
 */
#include "map/map_feature.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/terrain_type.h"

namespace {

int32_t CellOf(double v)
{
    return TruncateToInt32(v * 0.05);
}

// A rectangle painted as the two triangles every footprint is painted with.
void PaintQuad(BattleMap& map, const MapPoint c[4], int32_t type, float height)
{
    map.RasteriseTriangle({{c[0], c[1], c[2]}}, type, height);
    map.RasteriseTriangle({{c[0], c[3], c[2]}}, type, height);
}

}  // namespace

// The plain copy duplicates the texture handles too, so one of the two objects must give them up,
// as in Clone, or both destructors release them.
MapFeature::MapFeature(const MapFeature& other) = default;

MapFeature::~MapFeature()
{
    ReleaseTextures();
}

void MapFeature::Init(int32_t featureKind, float height, uint8_t creation, const MapPoint footprint[4])
{
    for (int k = 0; k < 4; ++k)
        corners[k] = footprint[k];
    // Corners 0 and 2 are opposite, so their mean is the centre: 40 and 60 give 50, and 50 / 20 is
    // cell 2.
    col = TruncateToInt32((static_cast<double>(corners[0].x) + corners[2].x) / 2.0) / 20;
    row = TruncateToInt32((static_cast<double>(corners[0].y) + corners[2].y) / 2.0) / 20;
    damage = 0.0f;
    creationByte = creation;
    destroyed = 0;
    kind = featureKind;
    tall = (kind == 33 || kind == 34 || kind == kFeatureBigBuilding || kind == 38 || kind == 39 || kind == 42) ? 1 : 0;
    viewState = 1;
    joinX = 1;
    joinY = 1;
    baseHeight = height - 0.05f;
    for (MapTexture& texture : textures)
        texture = nullptr;
}

uint32_t MapFeature::LookKey() const
{
    // The footprint names the feature within its map, and every load of
    // the same battle, on either machine, rebuilds the same footprints.
    uint32_t key = 2166136261u;
    // This is 32-bit FNV-1a over the exact float bits, low byte first by shifting, so the
    // machine's byte order does not matter.
    auto mix = [&key](float v) {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) {
            key ^= (bits >> shift) & 0xFFu;
            key *= 16777619u;
        }
    };
    for (const MapPoint& corner : corners) {
        mix(corner.x);
        mix(corner.y);
    }
    // Destroy rewrites the kind of bridges alone, and their textures ignore the chosen look, so a
    // building's key stays the same when it falls.
    mix(static_cast<float>(kind));
    return key;
}

void MapFeature::ChooseLook(bool snow)
{
    // The look comes from the feature's own sequence, so it is the same on
    // every load. The shared generator still takes the steps of the draws
    // that once chose it: the battle after a load goes on as it always did.
    RandomSequence look(LookKey());
    look.Raw();
    int32_t draws = 0;
    if (kind == kFeatureBigBuilding) {
        wallVariant = 37;
    } else if (kind == 31) {
        const int32_t r = look.Int(4);
        // Variants go in threes because LoadTextures takes three pictures in a row: rolls 0, 1 and
        // 2 give 12, 15 and 18, and 3 gives 46.
        wallVariant = r < 3 ? 12 + 3 * r : 46;
        ++draws;
    } else if (kind == 33) {
        wallVariant = 30 + 3 * look.Int(2);
        ++draws;
    } else if (tall != 0) {
        wallVariant = 21 + 3 * look.Int(3);
        ++draws;
    } else {
        wallVariant = 3 * look.Int(4);
        ++draws;
    }
    if (snow) {
        roofTexture = 1200;
    } else {
        roofTexture = static_cast<int16_t>(1201 + look.Int(2));
        ++draws;
    }
    // Two steps are taken for each counted draw: kind 31 without snow counts two draws and takes
    // four steps.
    ReplayRandomSteps(2 * static_cast<uint64_t>(draws));
}

void MapFeature::LoadTextures(bool chooseVariant)
{
    const bool snow = IsSnowWeather(GetMapServices().WeatherCode());
    MapViewHooks& view = GetMapViewHooks();
    // With false the stored variant and roof stay, which is how Clone gives the original the same
    // look again.
    if (chooseVariant)
        ChooseLook(snow);
    if (IsBridge()) {
        const int32_t base = (kind == 36 || kind == 40) ? 392 : 390;
        textures[2] = view.LoadTexture(613);
        textures[0] = view.LoadTexture(base);
        textures[1] = view.LoadTexture(base + 1);
        return;
    }
    textures[3] = view.LoadTexture(roofTexture);
    const int32_t walls = wallVariant + (snow ? 860 : 300);
    for (int k = 0; k < 3; ++k)
        textures[k] = view.LoadTexture(walls + k);
    if (kind == kFeatureBigBuilding)
        textures[4] = view.LoadTexture(snow ? 896 : 336);
}

void MapFeature::ReleaseTextures()
{
    for (MapTexture& texture : textures) {
        if (texture != nullptr)
            GetMapViewHooks().ReleaseTexture(texture);
        texture = nullptr;
    }
}

BaseObject* MapFeature::Clone()
{
    auto* copy = new MapFeature(*this);
    // The copy holds these handles now, so the slots are cleared without a release.
    for (MapTexture& texture : textures)
        texture = nullptr;
    LoadTextures(false);
    return copy;
}

float MapFeature::DamageCapacity() const
{
    switch (kind) {
    case 31:
        return 150.0f;
    case 32:
        return 230.0f;
    case 33:
        return 320.0f;
    case 36:
        return 400.0f;
    case 37:
        return 700.0f;
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
        return 20000.0f;
    default:
        return 650.0f;
    }
}

bool MapFeature::Contains(const BattleMap& map, float x, float y, bool generous) const
{
    if (IsBridge()) {
        double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
        // Three corners give the extremes of a rectangle that lies along the axes. The limits are
        // cut to whole units before the margin: 40.6 to 60.6 accepts 38.5 to 61.5.
        for (int k = 1; k < 3; ++k) {
            minX = std::min<double>(minX, corners[k].x);
            maxX = std::max<double>(maxX, corners[k].x);
            minY = std::min<double>(minY, corners[k].y);
            maxY = std::max<double>(maxY, corners[k].y);
        }
        return x >= TruncateToInt32(minX) - 1.5 && x <= TruncateToInt32(maxX) + 1.5 && y >= TruncateToInt32(minY) - 1.5 &&
               y <= TruncateToInt32(maxY) + 1.5;
    }
    const int32_t type = map.TerrainTypeAt(x, y);
    if (!IsBuildingType(type) && type != kTerrainRubble)
        return false;
    // The wider test reaches 1.1 past the cell: for col 2, x 60.5 is in cell 3 but 59.4 is in cell
    // 2. The terrain test above must still pass at the point itself.
    if (generous && kind != 31 && kind != 32 && kind != 33 && destroyed == 0) {
        const bool inColumn = CellOf(x) == col || CellOf(x + 1.1) == col || CellOf(x - 1.1) == col;
        const bool inRow = CellOf(y) == row || CellOf(y + 1.1) == row || CellOf(y - 1.1) == row;
        return inColumn && inRow;
    }
    return CellOf(x) == col && CellOf(y) == row;
}

void MapFeature::PullTowardCentre(float& x, float& y) const
{
    // An axis moves by at most 1.3 without overshooting: with the centre at 50, 45 becomes 46.3
    // and 49.5 becomes 50.
    x += std::clamp(CentreX() - x, -1.3f, 1.3f);
    y += std::clamp(CentreY() - y, -1.3f, 1.3f);
}

void MapFeature::Destroy(BattleMap& map)
{
    if (destroyed != 0)
        return;
    // The kind changes before ApplyTerrain runs, because a bridge paints its kind as the terrain
    // type.
    if (kind == 36 || kind == 40)
        kind = 43;
    else if (IsBridge())
        kind = 44;
    joinX = 0;
    joinY = 0;
    // Marked before painting, so that a building becomes rubble; a bridge
    // paints its destroyed deck.
    destroyed = 1;
    ApplyTerrain(map);
}

void MapFeature::RestoreState(BattleMap& map, bool applyTerrain, bool isDestroyed, float storedDamage, bool storedJoinY, bool storedJoinX)
{
    damage = storedDamage;
    joinY = storedJoinY ? 1 : 0;
    joinX = storedJoinX ? 1 : 0;
    if (!applyTerrain) {
        if (isDestroyed) {
            destroyed = 1;
            joinX = 0;
            joinY = 0;
        }
        return;
    }
    if (isDestroyed) {
        // Destroy returns at once on a destroyed feature, so the flag is cleared to make it paint.
        destroyed = 0;
        Destroy(map);
    } else if (joinX == 0 || joinY == 0) {
        // The strips lie inside the feature's own cell, so painting it anew wipes them and
        // StampJoins puts back those still wanted.
        ApplyTerrain(map);
        StampJoins(map);
    }
}

void MapFeature::ApplyTerrain(BattleMap& map) const
{
    int32_t type = kind;
    float height = 0.0f;
    if (IsBridge())
        height = static_cast<float>((tall != 0 ? 4.0 : 2.0) * 3.0 * map.ElevationScale() + baseHeight);
    else if (destroyed != 0)
        type = kTerrainRubble;
    else if (kind == kFeatureBigBuilding)
        type = kTerrainHeavyBuildingUpper;

    if (destroyed == 0 && (kind == 34 || kind == kFeatureBigBuilding)) {
        map.FillFineCell(col, row, type, height);
        return;
    }
    MapPoint shifted[4];
    for (int k = 0; k < 4; ++k)
        shifted[k] = {corners[k].x - 1.0f, corners[k].y - 1.0f};
    PaintQuad(map, shifted, type, height);
}

void MapFeature::StampJoins(BattleMap& map) const
{
    if (destroyed != 0 || (kind != 34 && kind != kFeatureBigBuilding))
        return;
    const float cx = CentreX();
    const float cy = CentreY();
    // The tests look toward +y and +x alone, so two neighbours do not both stamp their common
    // edge. With the centre at 50, 50 this strip covers x 40 to 60 and y 57.9 to 60.
    if (joinY != 0 && map.TerrainTypeAt(cx, cy + 20.0f) == kTerrainHeavyBuildingUpper) {
        const MapPoint strip[4] = {{cx - 10.0f, cy + 7.9f}, {cx - 10.0f, cy + 10.0f}, {cx + 10.0f, cy + 10.0f}, {cx + 10.0f, cy + 7.9f}};
        PaintQuad(map, strip, kTerrainBuildingJoin, 0.0f);
    }
    if (joinX != 0 && map.TerrainTypeAt(cx + 20.0f, cy) == kTerrainHeavyBuildingUpper) {
        const MapPoint strip[4] = {{cx + 7.9f, cy - 10.0f}, {cx + 7.9f, cy + 10.0f}, {cx + 10.0f, cy + 10.0f}, {cx + 10.0f, cy - 10.0f}};
        PaintQuad(map, strip, kTerrainBuildingJoin, 0.0f);
    }
}
