/*
 * Answers the battle's questions about its units by passing each one to the unit's or vehicle's
 * own rules, and keeps the single hook object through which callers ask. The getter returns
 * whichever object is installed, the setter swaps it, and the stateless default serves whenever
 * nothing else is set.
 */
#include "battle/battle_context.h"

#include "units/battle_records.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

UnitRuleHooks gDefaultHooks;
// Never null: it starts at the default and the setter refuses null.
BattleUnitHooks* gHooks = &gDefaultHooks;

}  // namespace

int32_t UnitRuleHooks::RecentFire(Unit& unit)
{
    return unit.recentFire;
}

void UnitRuleHooks::SetRecentFire(Unit& unit, int32_t value)
{
    // The cast keeps the low 16 bits, so 40000 would be stored as -25536.
    unit.recentFire = static_cast<int16_t>(value);
}

void UnitRuleHooks::ResetPlaybackCounters(Unit& unit)
{
    unit.ResetPlaybackCounters();
}

void UnitRuleHooks::SettleAfterPlayback(Unit& unit)
{
    unit.SettleAfterPlayback();
}

bool UnitRuleHooks::DetermineHitLocation(Vehicle& vehicle, ScheduledEffect& effect, int32_t& hitKind,
                                           int32_t& facing)
{
    // Starts false, so the hit is applied only if the vehicle says so.
    bool plates = false;
    hitKind = vehicle.DetermineHitLocation(&effect, &facing, &plates);
    return plates;
}

void UnitRuleHooks::TakeEventHit(Vehicle& vehicle, ScheduledEffect& effect, int32_t hitKind, int32_t facing,
                                   uint8_t outcome[7])
{
    (void)outcome;  // the vehicle writes the outcome through SetHitOutcome
    vehicle.TakeEventHit(&effect, hitKind, facing);
}

void UnitRuleHooks::CheckRunningGearHit(Vehicle& vehicle, float threat, int32_t hitKind, float factor)
{
    vehicle.CheckRunningGearHit(threat, hitKind, factor);
}

void UnitRuleHooks::Retreat(Unit& infantry)
{
    // Away from the building, not off the map, and only as the unit's own
    // rules allow.
    if (auto* unit = dynamic_cast<Infantry*>(&infantry))
        unit->Retreat(false, false);
}

void UnitRuleHooks::LoadHitReport(Vehicle& vehicle, const BattleEvent& event)
{
    const VehicleHitRecord& hit = event.vehicleHit;
    HitReport& report = vehicle.hitReport;
    report.vehicle = &vehicle;
    report.location = hit.hitKind;
    report.facing = hit.hitFacing;
    report.crewLost = hit.hitCrew;
    // The record runs one ahead of the report: its entry 1 fills outcome[0] and entry 7 fills
    // outcome[6].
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
    // Only the pointer is kept, so the caller's object must outlive its use here.
    gHooks = hooks != nullptr ? hooks : &gDefaultHooks;
}
