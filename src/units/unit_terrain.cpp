#include <cmath>

#include "foundation/handle_list.h"
#include "foundation/pstring.h"
#include "map/battle_map.h"
#include "map/map_feature.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace {

// Terrain words of the string table: 5500 + type, except these.
constexpr int32_t kTerrainWords = 5500;
constexpr int32_t kWordWire = 5600;
constexpr int32_t kWordFoxhole = 5601;
constexpr int32_t kWordCrater = 5602;
constexpr int32_t kWordRoad = 5603;
constexpr int32_t kWordBridge = 5604;
constexpr int32_t kWordDestroyedBridge = 5605;
constexpr int32_t kWordUpperFloor = 5606;

// Fortification subtypes that paint wire or a roadblock into the terrain.
constexpr int32_t kWireSubtype = 0;
constexpr int32_t kRoadblockSubtype = 1;
constexpr float kObstacleSearchRadius = 50.0f;
constexpr float kObstacleSearchLimitWithoutMap = 2000.0f;

bool IsObstacleTerrain(int32_t type)
{
    return type >= 4 && type <= 7;
}

int32_t TerrainWord(int32_t type, bool upperFloor, bool foxhole)
{
    if (type >= 1 && type <= 3)
        return foxhole ? kWordFoxhole : kWordCrater;
    if (type == 4)
        return kTerrainWords + 4;
    if (type >= 5 && type <= 7)
        return kWordWire;
    if (type == 8 || type == 9)
        return kWordRoad;
    if (type == 33)
        return upperFloor ? kWordUpperFloor : kTerrainWords + 31;
    if (type == 34)
        return upperFloor ? kWordUpperFloor : kTerrainWords + 32;
    if (type == 35)
        return kTerrainWords + 32;
    if (type >= 36 && type <= 42)
        return kWordBridge;
    if (type == 43 || type == 44)
        return kWordDestroyedBridge;
    return kTerrainWords + type;
}

// The nearest wire or roadblock fortification within the search radius of
// the point; null when none.
Unit* NearestObstacle(UnitServices& context, float px, float py)
{
    HandleList* units = context.CurrentUnitList();
    if (units == nullptr)
        return nullptr;
    Unit* nearest = nullptr;
    float best = kObstacleSearchRadius;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* u = ListUnitAt(*units, i);
        if (u == nullptr || u->kind != kUnitKindFortification ||
            (u->typeIndex != kWireSubtype && u->typeIndex != kRoadblockSubtype))
            continue;
        const float dx = u->x - px;
        const float dy = u->y - py;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d <= best) {
            best = d;
            nearest = u;
        }
    }
    return nearest;
}

}  // namespace

void AppendTerrainName(PString& out, int32_t type, float px, float py, bool upperFloor)
{
    BattleMap* map = GetUnitServices().CurrentMap();
    out.AppendResourceString(TerrainWord(type, upperFloor, map != nullptr && map->FoxholeFlag()));
    if (type < 31 || type > 42 || map == nullptr)
        return;
    const MapFeature* feature = map->FindFeatureAt(px, py);
    if (feature == nullptr)
        return;
    const float damage = feature->DamageFraction();
    if (damage > 0.5f)
        out.AppendChar('*');
    if (damage > 0.75f)
        out.AppendChar('*');
}

int32_t Unit::TerrainTypeHere()
{
    UnitServices& services = Context();
    const int32_t t = services.TerrainTypeAt(x, y);
    if (heightAboveGround >= 0.0f || t < 36 || t > 39)
        return t;
    // Below the deck the unit is on the water or the road under the bridge.
    if (t == 39)
        return 9;
    const int32_t ground = services.GroundCondition();
    return ground >= 6 && ground <= 8 ? 27 : 25;
}

void Unit::DescribeTerrainHere(PString& out)
{
    AppendTerrainName(out, TerrainTypeHere(), x, y, heightAboveGround == 1.0f);
}

void Unit::DescribeTerrainAt(PString& out, float px, float py, bool upperFloor)
{
    UnitServices& services = Context();
    int32_t t = services.TerrainTypeAt(px, py);
    if (services.AttackerSide() == static_cast<int32_t>(SideIndexOf(side)) && IsObstacleTerrain(t)) {
        const Unit* obstacle = NearestObstacle(services, px, py);
        if (obstacle != nullptr && obstacle->spotLevel == kSpotNone) {
            // The attacker reads the ground around a position it has not
            // found; past the map's size every point is off it (open).
            BattleMap* map = services.CurrentMap();
            const float limit =
                map != nullptr ? std::fmax(map->SizeX(), map->SizeY()) + 2.0f : kObstacleSearchLimitWithoutMap;
            // Points are read one by one: each read sets the map's foxhole
            // flag that the word of a hole reads.
            const float offsets[4][2] = {{0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}};
            t = 0;
            bool found = false;
            for (float r = 2.0f; r <= limit && !found; r += 2.0f) {
                for (const auto& o : offsets) {
                    const int32_t candidate = services.TerrainTypeAt(px + o[0] * r, py + o[1] * r);
                    if (!IsObstacleTerrain(candidate)) {
                        t = candidate;
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    AppendTerrainName(out, t, px, py, upperFloor);
}
