#include "map/ground_object.h"

#include <cmath>
#include <numbers>

#include "map/battle_map.h"
#include "map/map_changes.h"
#include "map/map_services.h"

bool gHideUnrevealedGroundObjects = false;

void GroundObject::Init(BattleMap& map, float atX, float atY, float size, bool terrain, float degrees, float height)
{
    x = atX;
    y = atY;
    halfSize = size / 2.0f;
    changesTerrain = terrain ? 1 : 0;
    angle = degrees;
    lift = height;
    MapServices& services = GetMapServices();
    if (services.InSetupPhase()) {
        foxhole = 1;
        revealed = 0;
        // The defender digs in; with no attacker, the German side.
        sideByte = services.AttackerSide() != 0 ? 1 : 0;
    }
    FitToGround(map);
}

void GroundObject::Corners(float out[4][2]) const
{
    const double radians = static_cast<double>(angle) * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double h = halfSize;
    out[0][0] = static_cast<float>(x - (c - s) * h);
    out[0][1] = static_cast<float>(y - (c + s) * h);
    out[1][0] = static_cast<float>(x - (c + s) * h);
    out[1][1] = static_cast<float>(y + (c - s) * h);
    out[2][0] = static_cast<float>(x + (c - s) * h);
    out[2][1] = static_cast<float>(y + (c + s) * h);
    out[3][0] = static_cast<float>(x + (c + s) * h);
    out[3][1] = static_cast<float>(y - (c - s) * h);
}

void GroundObject::FitToGround(BattleMap& map)
{
    centreHeight = map.GroundHeightAt(x, y) + lift;
    float corners[4][2];
    Corners(corners);
    flat = 1;
    const int32_t centreType = map.TerrainTypeAt(x, y);
    onCover = (centreType != 0 && centreType != 1) ? 1 : 0;
    for (int k = 0; k < 4; ++k) {
        cornerHeights[k] = map.GroundHeightAt(corners[k][0], corners[k][1]) + lift;
        if (std::fabs(cornerHeights[k] - centreHeight) > 0.01f)
            flat = 0;
        const int32_t type = map.TerrainTypeAt(corners[k][0], corners[k][1]);
        if (type != 0 && type != 1)
            onCover = 1;
    }
}

void GroundObject::RevealIfSeen()
{
    if (GetFoxholeWatch().FoxholeSeen(*this))
        Reveal();
}

void GroundObject::Reveal()
{
    revealed = 1;
    MapEvent event;
    event.kind = kMapEventGroundObjectReveal;
    event.x = x;
    event.y = y;
    GetMapServices().RecordEvent(event);
}

namespace {

NullFoxholeWatch gDefaultFoxholeWatch;
FoxholeWatch* gFoxholeWatch = &gDefaultFoxholeWatch;

}  // namespace

FoxholeWatch& GetFoxholeWatch()
{
    return *gFoxholeWatch;
}

void SetFoxholeWatch(FoxholeWatch* watch)
{
    gFoxholeWatch = watch != nullptr ? watch : &gDefaultFoxholeWatch;
}

float FoxholeRevealRadius(int32_t terrainType, int32_t lightCondition)
{
    float radius = 120.0f;
    if (terrainType == 2)
        radius = 45.0f;
    else if (terrainType == 3)
        radius = 20.0f;
    if (lightCondition == 1)
        radius *= 0.666667f;
    else if (lightCondition == 2)
        radius *= 0.333333f;
    return radius;
}

BaseObject* GroundObject::Clone()
{
    return new GroundObject(*this);
}

GroundObject* FindGroundObjectAt(const BattleMap& map, HandleList* list, float x, float y)
{
    if (list == nullptr)
        return nullptr;
    const uint8_t ownSideByte = GetMapServices().LocalSide() == 0 ? 1 : 0;
    for (int32_t i = 0; i < list->Count(); ++i) {
        auto* object = list->GetAs<GroundObject>(i);
        if (!(std::fabs(x - object->x) <= object->halfSize && std::fabs(y - object->y) <= object->halfSize))
            continue;
        if (gHideUnrevealedGroundObjects && object->foxhole != 0 && object->revealed == 0 && object->sideByte != ownSideByte)
            continue;
        map.SetFoxholeFlag(object->foxhole != 0);
        return object;
    }
    return nullptr;
}
