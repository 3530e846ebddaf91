#include "map/battle_map.h"
#include "units/unit.h"
#include "units/unit_services.h"

int32_t Unit::TerrainTypeHere()
{
    UnitServices& services = GetUnitServices();
    BattleMap* map = services.CurrentMap();
    if (map == nullptr)
        return 0;
    const int32_t t = map->TerrainTypeAt(x, y);
    if (heightAboveGround >= 0.0f || t < 36 || t > 39)
        return t;
    // Below the deck the unit is on the water or the road under the bridge.
    if (t == 39)
        return 9;
    const int32_t ground = services.GroundCondition();
    return ground >= 6 && ground <= 8 ? 27 : 25;
}
