#include "battle/battle_context.h"

#include "units/battle_records.h"
#include "units/vehicle/vehicle.h"

namespace {

BattleUnitHooks gDefaultHooks;
BattleUnitHooks* gHooks = &gDefaultHooks;

}  // namespace

void BattleUnitHooks::LoadHitReport(Vehicle& vehicle, const BattleEvent& event)
{
    const VehicleHitRecord& hit = event.vehicleHit;
    HitReport& report = vehicle.hitReport;
    report.vehicle = &vehicle;
    report.location = hit.hitKind;
    report.facing = hit.hitFacing;
    report.crewLost = hit.hitCrew;
    for (int32_t i = 0; i < 7; ++i)
        report.outcome[i] = hit.outcome[i + 1];
    report.tick = event.tick;
}

BattleUnitHooks& GetBattleUnitHooks()
{
    return *gHooks;
}

void SetBattleUnitHooks(BattleUnitHooks* hooks)
{
    gHooks = hooks != nullptr ? hooks : &gDefaultHooks;
}
