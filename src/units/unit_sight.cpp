#include "map/battle_map.h"
#include "units/unit.h"
#include "units/unit_services.h"

bool Unit::CanSeePoint(float px, float py)
{
    // The mortar's view through reference points comes with the sight rules.
    return TraceSightToPoint(px, py);
}

bool Unit::CanSeeUnit(Unit* other)
{
    return TraceSightToUnit(other, nullptr);
}

bool Unit::CanEngageCurrentTarget(bool flag)
{
    (void)flag;
    return false;
}

bool Unit::TraceSightToPoint(float px, float py)
{
    BattleMap* map = GetUnitServices().CurrentMap();
    if (map == nullptr)
        return false;
    float visibility = 0.0f;
    float distance = 0.0f;
    const bool traced = map->TraceLineOfSight(false, false, false, x, y, Elevation(), px, py,
                                              map->SurfaceHeightAt(px, py), &visibility, &distance);
    return traced && visibility > 0.0f;
}

bool Unit::TraceSightToUnit(Unit* other, float* visibilityOut)
{
    BattleMap* map = GetUnitServices().CurrentMap();
    if (map == nullptr || other == nullptr)
        return false;
    bool clear = false;
    float visibility = 0.0f;
    if (map->LookupLos(this, other, clear, &visibility)) {
        if (visibilityOut != nullptr)
            *visibilityOut = visibility;
        return clear;
    }
    float distance = 0.0f;
    const bool traced = map->TraceLineOfSight(false, false, false, x, y, Elevation(), other->x, other->y,
                                              other->Elevation(), &visibility, &distance);
    clear = traced && visibility > 0.0f;
    map->StoreLos(this, other, clear, visibility, false, false, false);
    if (visibilityOut != nullptr)
        *visibilityOut = visibility;
    return clear;
}
