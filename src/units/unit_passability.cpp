#include "map/battle_map.h"
#include "units/unit.h"
#include "units/unit_services.h"

bool Unit::IsPassableAt(float px, float py, bool fullCheck)
{
    const float oldX = x;
    const float oldY = y;
    x = px;
    y = py;
    positionValid = false;
    const float s = Speed(nullptr);
    x = oldX;
    y = oldY;
    positionValid = true;
    UnitServices& services = GetUnitServices();
    BattleMap* map = services.CurrentMap();
    bool passable = s != 0.0f;
    if (passable && fullCheck && map != nullptr && map->FireLevelAt(px, py, nullptr))
        passable = false;
    if (!passable)
        return false;
    if (map == nullptr || (!services.BattleExists() && !services.OperationExists()))
        return true;
    const float w = map->SizeX();
    const float h = map->SizeY();
    if (px >= 0.0f && px < w && py >= 0.0f && py < h)
        return true;
    if (services.EditorOpen() || services.AttackerSide() != static_cast<int32_t>(SideIndexOf(side)))
        return true;
    switch (services.OperationExitDirection()) {
    case 0:
        return !(px > w);
    case 1:
        return !(py < 0.0f);
    case 2:
        return !(px < 0.0f);
    case 3:
        return !(py > h);
    default:
        return true;
    }
}
