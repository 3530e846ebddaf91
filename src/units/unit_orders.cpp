#include "units/unit.h"
#include "units/unit_services.h"

void Unit::GiveOrder(float px, float py, int32_t order, int32_t reserved, bool noFloorMenu, bool replace,
                     bool applyDelay, bool append)
{
    // Orders are not taken yet.
    (void)px, (void)py, (void)order, (void)reserved, (void)noFloorMenu, (void)replace, (void)applyDelay, (void)append;
}

void Unit::ClearWaypoints()
{
    UnitServices& services = GetUnitServices();
    waypointCount = 0;
    withdrawing = false;
    if (IsOwnUnitOf(SideIndexFromLocal(services.LocalSide())) && !services.ActionPhaseRunning())
        RefreshMoveState();
    pauseCount = 0;
    commandDelay = 0.0f;
    services.RedrawPanel();
    services.ClearSelectedWaypoint();
}

bool Unit::CanHide()
{
    return false;
}
