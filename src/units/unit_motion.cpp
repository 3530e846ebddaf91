#include <cmath>

#include "map/battle_map.h"
#include "units/unit.h"
#include "units/unit_services.h"

void Unit::AdvanceTo(int32_t tickReached, int32_t clock, int32_t elapsed)
{
    // Playback motion is not shown yet.
    (void)tickReached, (void)clock, (void)elapsed;
}

float Unit::DistanceToPoint(float px, float py)
{
    BattleMap* map = GetUnitServices().CurrentMap();
    const float dx = px - x;
    const float dy = py - y;
    const float dz = (map != nullptr ? map->GroundHeightAt(px, py) : 0.0f) - Elevation();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Unit::DistanceToUnit(Unit* other)
{
    const float dx = other->x - x;
    const float dy = other->y - y;
    const float dz = other->Elevation() - Elevation();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
