/*
 * Carries a vehicle's state into battle events and back for playback, and readies it between
 * battles. RecordState and ApplyRecordedState are a pair: a field or flag added to one needs its
 * counterpart in the other. During playback AdvanceTo fills in the turret and track motion between
 * events. The overrides also call their Unit versions, mostly first, but some steps must run
 * before that call.
 */
#include <algorithm>

#include "foundation/truncate.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kTypeClassTracked = 4;
constexpr uint8_t kFlagButtonedUp = 0x08;
constexpr uint8_t kFlagBogged = 0x10;
constexpr uint8_t kFlagStunned = 0x02;

// Cap and addition of machine-gun bursts per resupply level, as shares of
// the load.
struct Resupply {
    float cap;
    float addition;
};
// Indexed by resupply level: 0 refills the whole load, 5 adds a quarter and stops at a third.
constexpr Resupply kResupply[6] = {
    {1.0f, 1.0f}, {1.0f, 0.75f}, {1.0f, 0.6f}, {0.75f, 0.5f}, {0.5f, 0.33f}, {0.33f, 0.25f},
};

}  // namespace

BattleEvent* Vehicle::RecordState()
{
    BattleEvent* event = Unit::RecordState();
    if (event == nullptr)
        return nullptr;
    // The base class makes the event and fills its part; only the vehicle's own fields are added
    // here.
    UnitStateRecord& s = event->state;
    s.vehicleKnockedOut = burningWreck;
    s.gunDestroyed = gunDestroyed;
    s.turretBearing = turretBearing;
    s.turretValue = turretTurnStep;
    // Either shock sets the one stunned bit, so playback learns that the crew is shocked but not
    // how badly.
    s.classFlags = static_cast<uint8_t>((bogged ? kFlagBogged : 0) | (buttonedUp ? kFlagButtonedUp : 0) |
                                        (gunCrewShock != 0.0f || driverShock != 0.0f ? kFlagStunned : 0));
    for (int32_t i = 0; i < kVehicleMgClasses; ++i)
        s.vehicleBytes[i] = mgAmmo[i];
    return event;
}

void Vehicle::ApplyRecordedState(const BattleEvent& event)
{
    const UnitStateRecord& s = event.state;
    UnitServices& services = Context();
    // Compares the record with the values still held, so it must be settled before anything below
    // overwrites them.
    bool silence = s.presence == 2 || (s.immobilised && !immobilised);
    const bool enemyOfViewer = SideIndexOf(side) != SideIndexFromLocal(services.LocalSide());
    if (enemyOfViewer && ((s.spotLevel == 0 && spotLevel == 1) || (s.shownElsewhere && !shownElsewhere)))
        silence = true;
    if (silence) {
        services.StopUnitLoopSounds(*this);
        if (s.presence == 2)
            services.DropQueuedSounds(*this);
    }
    burningWreck = s.vehicleKnockedOut;
    gunDestroyed = s.gunDestroyed;
    turretBearing = s.turretBearing;
    turretTurnStep = s.turretValue;
    bogged = (s.classFlags & kFlagBogged) != 0;
    buttonedUp = (s.classFlags & kFlagButtonedUp) != 0;
    shockShown = (s.classFlags & kFlagStunned) != 0;
    for (int32_t i = 0; i < kVehicleMgClasses; ++i)
        mgAmmo[i] = s.vehicleBytes[i];
    // Comes last, since the sound decision above needs the old state.
    Unit::ApplyRecordedState(event);
}

void Vehicle::AdvanceTo(int32_t tickReached, int32_t clock, int32_t elapsed)
{
    // Tick by tick, as the hull moves: the same bearing at every frame pace.
    for (int32_t t = tickCounter; inPlay && tickReached == clock && turretTurnStep != 0.0f && t < tickReached; ++t) {
        // Kept within -180 to 180: 179 with a step of 3 gives 182 and wraps to -178. The loop
        // counts from tickCounter, so it runs before the base call.
        turretBearing += turretTurnStep;
        if (turretBearing > 180.0f)
            turretBearing -= 360.0f;
        else if (turretBearing < -180.0f)
            turretBearing += 360.0f;
    }
    Unit::AdvanceTo(tickReached, clock, elapsed);
    // While playback is still catching up with the clock, carried teams and tracks are left alone.
    if (tickReached != clock)
        return;
    // The right track's side first: the towed unit, then the passenger.
    for (Unit* carried : {towedUnit, passenger})
        if (auto* team = dynamic_cast<Infantry*>(carried))
            team->SyncWithTransport(false);
    AdvanceVehicleTracks(trackScroll[1], trackScroll[0], elapsed, speed, turnRate,
                       Type().typeClass == kTypeClassTracked);
}

void Vehicle::ResetPlaybackCounters()
{
    Unit::ResetPlaybackCounters();
    // -1 marks the report as belonging to no tick until LoadHitReport sets one.
    hitReport.tick = -1;
}

void Vehicle::LoadHitReport(const BattleEvent& event)
{
    const VehicleHitRecord& r = event.vehicleHit;
    hitReport.vehicle = r.hitUnit;
    hitReport.location = r.hitKind;
    hitReport.facing = r.hitFacing;
    hitReport.crewLost = r.hitCrew;
    // The record's entry 0 is skipped: its entries 1 to 7 become 0 to 6 here.
    for (int32_t i = 0; i < 7; ++i)
        hitReport.outcome[i] = r.outcome[i + 1];
    hitReport.tick = event.tick;
}

// --- Between battles

void Vehicle::ResetForBattle()
{
    Unit::ResetForBattle();
    useMainGun = false;
    turningWhileMoving = false;
    driverShock = 0.0f;
    gunCrewShock = 0.0f;
    turretTurnStep = 0.0f;
    // A gun mounted with a negative direction starts the battle pointing to the rear.
    turretBearing = Type().mountDirection < 0 ? 180.0f : 0.0f;
}

void Vehicle::RecoverCasualties(int32_t resupply)
{
    (void)resupply;  // a crew comes back whatever the resupply
    // A vehicle still in play gets its full crew back; one out of play is marked as lost earlier.
    if (inPlay)
        casualties = 0;
    else
        lostInEarlierBattle = true;
}

// With load 10 at level 3 the cap is 7 and the addition 5: 1 becomes 6, 4 becomes 7, and 9 stays
// 9, as stock is never taken away. A level outside 0 to 5 counts as 0.
int32_t ResuppliedBursts(int32_t current, int32_t load, int32_t level)
{
    const Resupply& r = kResupply[level >= 0 && level <= 5 ? level : 0];
    const int32_t cap = TruncateToInt32(static_cast<float>(load) * r.cap);
    const int32_t addition = TruncateToInt32(static_cast<float>(load) * r.addition);
    return std::max(current, std::min(cap, current + addition));
}

void Vehicle::ReplenishAmmunition()
{
    Unit::ReplenishAmmunition();
    const int32_t level = Context().ResupplySetting(SideIndexOf(side));
    const VehicleType& t = Type();
    // The counter is one byte, so the result is held to 255 before the cast, which would otherwise
    // wrap.
    for (int32_t i = kVehicleMgClasses - 1; i >= 0; --i)
        mgAmmo[i] = static_cast<uint8_t>(std::min(255, ResuppliedBursts(mgAmmo[i], t.mgAmmunitionLoad[i], level)));
}
