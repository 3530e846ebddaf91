#include "map/battle_map.h"
#include "units/unit.h"
#include "units/unit_services.h"

float Unit::ExposureAt(float ox, float oy, float oz, bool treeBurst, bool fromAbove, bool soften, int32_t option)
{
    (void)treeBurst, (void)soften, (void)option;
    BattleMap* map = GetUnitServices().CurrentMap();
    if (map == nullptr)
        return 1.0f;
    const float e = Elevation();
    float visibility = 0.0f;
    float distance = 0.0f;
    if (fromAbove) {
        const bool traced = map->TraceLineOfSight(false, false, false, ox, oy, oz + 10.0f, x, y, e, &visibility,
                                                  &distance);
        return traced && visibility > 0.0f ? 1.0f : 0.0f;
    }
    map->TraceLineOfSight(false, false, false, ox, oy, oz, x, y, e, &visibility, &distance);
    if (visibility < 0.3f)
        visibility = 0.3f;
    return (visibility - 0.3f) * 0.4f + 0.72f;
}
