/*
 * Chooses what a unit shoots at. AcquireTarget runs one scan over the battle's units;
 * ScoreTargetCandidate drops those that cannot be chosen and the fire decision rates the rest. The
 * running winner lives in the shared hooks as bestUnit and bestScore, which the scan must reset
 * first, since a candidate is recorded only when it beats the score already there. AcquireTarget
 * then turns the winner into a target, into smoke laid beside it, or into no target. gFireScan
 * holds flags for the whole scan, so scans must not nest.
 */
#include "ai/fire_decision.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "ai/target_rating.h"
#include "map/battle_map.h"
#include "map/terrain_type.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_globals.h"
#include "units/unit_sight.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr uint8_t kPedestalMount = 2;
constexpr float kDegrees = 0.017453292f;

bool FiresMachineGun(const Unit& unit) { return unit.IsVehicle() && unit.secondaryWeapon; }

bool IsMoving(const Unit& unit)
{
    // A height strictly between 0 and 1 counts as movement even at speed 0; a height of 1 or more
    // does not.
    return unit.speed != 0.0f || (unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f);
}

bool AnyBattleUnit(bool (*test)(Unit& x, Unit& other), Unit& other)
{
    bool found = false;
    // The loop cannot stop early, but once found is true the test is no longer called. That
    // matters for IsFiringNearby, which may trace sight.
    ForEachBattleUnit([&](Unit& x) { found = found || test(x, other); });
    return found;
}

// Whether x may be firing near the unit: never when this is false, and
// surely when x is closer than 50. The unit itself counts: a target of its
// own is fire nearby.
bool MayBeFiringNearby(Unit& x, Unit& unit, float& d)
{
    if (x.target == nullptr)
        return false;
    // An unspotted enemy gives nothing away, while a unit of the same side counts whether spotted
    // or not.
    if (!x.IsSpotted() && x.side != unit.side)
        return false;
    // Like counts only with like: an armoured unit heeds armoured shooters, a soft one soft
    // shooters.
    if (x.IsArmoured(0) != unit.IsArmoured(0))
        return false;
    // d is written only from here on, so after a false from the tests above it still holds the
    // caller's value.
    d = x.DistanceToUnit(&unit);
    return d <= 100.0f;
}

bool IsFiringNearby(Unit& x, Unit& unit)
{
    float d = 0.0f;
    if (!MayBeFiringNearby(x, unit, d))
        return false;
    // At 30 this is true without a trace; at 70 the line of sight decides. MayTakeCandidate relies
    // on the trace being the last question.
    return d < 50.0f || unit.TraceSightToUnit(&x, nullptr);
}

// Friend here means not on the candidate's side. The deciding unit is left out through
// gFireScan.decidingUnit, so that must be set before the units are walked.
bool IsFriendNearCandidate(Unit& x, Unit& candidate)
{
    if (&x == gFireScan.decidingUnit || !x.inPlay || x.side == candidate.side)
        return false;
    if (!x.IsInfantry() && !x.IsVehicle())
        return false;
    if (x.IsArmoured(0))
        return false;
    const float dx = x.x - candidate.x;
    const float dy = x.y - candidate.y;
    // The box test comes before the circle of radius 20. An offset of 15 by 15 passes the box but
    // fails the circle, as 450 exceeds 400.
    return std::fabs(dx) < 20.0f && std::fabs(dy) < 20.0f && dx * dx + dy * dy <= 400.0f;
}

bool IsTargetingUnit(Unit& x, Unit& unit) { return x.target == &unit; }

// A weapon without a record gives 0, which puts the unit under the small-calibre threshold in
// FireDecision.
float MainWeaponCalibre(Unit& unit)
{
    const WeaponType* weapon = FindWeaponType(unit.MainWeaponId());
    return weapon != nullptr ? weapon->calibre : 0.0f;
}

// Rates the candidate with one of a vehicle's machine guns.
float RateWithMachineGun(Vehicle& vehicle, Unit& candidate, int32_t mgId)
{
    // Both callers arrive with secondaryWeapon false, so clearing it below restores it. activeMgId
    // is not put back and stays on the last gun rated.
    vehicle.activeMgId = mgId;
    vehicle.secondaryWeapon = true;
    const float rating = RateTarget(vehicle, candidate, kAmmoHe);
    vehicle.secondaryWeapon = false;
    return rating;
}

// Main gun: the rounds, smoke and the coaxial alternative.
float RateMainGun(Unit& unit, Unit& candidate, bool scanning, int32_t& kind)
{
    auto* vehicle = unit.AsVehicle();
    auto* candidateVehicle = candidate.AsVehicle();
    float best = 0.0f;
    // When a vehicle is ordered onto a target that is no vehicle, with its main gun switched off,
    // its rounds are not rated. best stays 0, so during a scan a usable coaxial gun wins with a
    // rating of 0 or more.
    const bool orderedSoft = &candidate == unit.orderedTarget && !candidate.IsVehicle();
    if (!(orderedSoft && vehicle != nullptr && !vehicle->useMainGun)) {
        best = RateAmmunitionKinds(unit, candidate, kind);
        const bool holdsStill = candidate.IsVehicle() || candidate.MobilityClass() <= 1 ||
                                candidate.IsInConcealingTerrain(true);
        // Smoke is considered only where the rounds rate below 0.6 and the candidate is armed, not
        // moving, and either a vehicle, barely mobile or in concealing terrain.
        if (unit.ammunition[kAmmoSmoke] > 0 && best < 0.6f && !IsMoving(candidate) && candidate.HasAmmunition() &&
            holdsStill) {
            KeepBestTarget(unit, best, candidate, kind, kAmmoSmoke);
            const bool worthSmoke = candidate.MobilityClass() <= 1 ||
                                    (!candidate.IsVehicle() && candidate.IsInConcealingTerrain(true)) ||
                                    (candidateVehicle != nullptr && candidateVehicle->IsHullDownFrom(&unit));
            if (!worthSmoke)
                best = best * 0.5f;
        }
    }
    if (scanning && vehicle != nullptr && !candidate.IsArmoured(0) && vehicle->UsableCoaxialMachineGuns(true) != 0) {
        gFireScan.machineGunRating = true;
        const float m = RateWithMachineGun(*vehicle, candidate, vehicle->Type().coaxMgId);
        gFireScan.machineGunRating = false;
        float f;
        // f is the share of the main gun's rating the machine gun must reach. With best at 0.5 it
        // needs 0.9 against an ordered target, 0.56 against one aiming at this unit and 0.425
        // against an ordinary gunless one. The weaker the main gun, the lower the bar.
        if (&candidate == unit.orderedTarget)
            f = 1.8f;
        else if (candidate.target == &unit)
            f = 1.12f;
        else if (candidate.HasGun(false))
            f = 0.95f;
        else if (best < 0.2f)
            f = 0.65f;
        else if (best < 0.4f)
            f = 0.75f;
        else
            f = 0.85f;
        // kAmmoNone marks the machine gun as the choice: FireDecision then uses its low threshold,
        // and AcquireTarget leaves the main gun off.
        if (m >= best * f) {
            best = m;
            kind = kAmmoNone;
        }
    }
    if (candidate.IsAboardCarrier() && &candidate != unit.orderedTarget)
        best = best * 0.2f;
    return best;
}

float RateWithoutMainGun(Unit& unit, Unit& candidate, float d)
{
    auto* vehicle = unit.AsVehicle();
    // A vehicle already on its machine gun is rated as it stands; going through RateWithMachineGun
    // would clear secondaryWeapon.
    if (vehicle == nullptr || vehicle->secondaryWeapon)
        return RateTarget(unit, candidate, kAmmoHe);
    const VehicleType& type = vehicle->Type();
    float best;
    // One gun is rated, the first available of coaxial, external and hull. A vehicle hull down
    // from the candidate gets 0 in place of the hull gun's rating.
    if (vehicle->UsableCoaxialMachineGuns(true) != 0)
        best = RateWithMachineGun(*vehicle, candidate, type.coaxMgId);
    else if (vehicle->UsableExternalMachineGuns(true) != 0)
        best = RateWithMachineGun(*vehicle, candidate, type.externalMgId);
    else if (vehicle->IsHullDownFrom(&candidate))
        best = 0.0f;
    else
        best = RateWithMachineGun(*vehicle, candidate, type.hullMgId);
    if (candidate.IsAboardCarrier() && d > 60.0f)
        best = best * 0.3f;
    return best;
}

}  // namespace

bool HasAntiAircraftMount(int32_t weaponId)
{
    const WeaponType* weapon = weaponId != kWeaponNone ? FindWeaponType(weaponId) : nullptr;
    return weapon != nullptr && weapon->mountClass == kPedestalMount;
}

bool IsShownAtFalsePosition(const Unit& unit) { return unit.shownElsewhere && !unit.hiddenFlag; }

namespace {

// The questions a decision asks before it rates the candidate, all of them
// without a trace, a draw or a change.
struct DecisionOpening {
    float d = 0.0f;
    // Cleared for aircraft, so FireDecision takes the flag from here and not from its own
    // argument.
    bool scanning = false;
    bool aircraft = false;
    bool mainGun = false;
    bool hidingFlag = false;
    // Hidden and unseen, the unit holds its fire at the candidate unless a
    // friend fires nearby.
    bool holdsFire = false;
};

// False where the decision ends before anything else is asked.
bool OpenDecision(Unit& unit, Unit& candidate, bool scanning, DecisionOpening& out)
{
    out.d = unit.DistanceToUnit(&candidate);
    // A pinned unit considers close threats and nothing else.
    if (unit.MoraleLevel() == kMoralePinned && !unit.IsCloseThreat(&candidate))
        return false;
    out.aircraft = candidate.kind == kUnitKindAircraft;
    if (out.aircraft) {
        const bool mg = FiresMachineGun(unit);
        // Passes with a vehicle's machine gun in use or with a main weapon on a pedestal mount;
        // other units never decide on aircraft.
        if (!(!mg && HasAntiAircraftMount(unit.MainWeaponId())) && !mg)
            return false;
        // Outside scanning the threshold is 0 and the bonuses for the present target do not apply.
        scanning = false;
    }
    out.scanning = scanning;
    // Aircraft are judged 900 nearer for reach: one at 1200 is tested at 300, one at 500 at the
    // lower limit of 1. out.d keeps the real distance.
    const float r = out.aircraft ? std::max(out.d - 900.0f, 1.0f) : out.d;
    if (!unit.IsInWeaponRange(r, true, 1.0f))
        return false;
    out.mainGun = !FiresMachineGun(unit) && unit.HasWeapon(0);
    out.hidingFlag = scanning && unit.IsHiding() && unit.hiding;
    // An ordered target or being spotted lifts the hold. Otherwise fire is held beyond 120 with
    // the main gun and beyond 40 without it.
    out.holdsFire = out.hidingFlag && unit.orderedTarget == nullptr && !unit.IsSpotted() &&
                    out.d > (out.mainGun ? 120.0f : 40.0f);
    return true;
}

}  // namespace

bool MayTakeCandidate(Unit& unit, Unit& candidate, bool scanning)
{
    DecisionOpening opening;
    // Sharing OpenDecision with FireDecision keeps the two answers in step; a new early exit
    // belongs there, not in one of them.
    if (!OpenDecision(unit, candidate, scanning, opening))
        return false;
    if (!opening.holdsFire)
        return true;
    // The decision would look for a friend firing nearby, tracing to those
    // between 50 and 100 away: with none within 100 it holds its fire and
    // has traced nothing.
    bool any = false;
    // True is only a maybe. A shooter at 70 counts here untraced, and FireDecision may still find
    // it out of sight and hold.
    ForEachBattleUnit([&](Unit& x) {
        float d = 0.0f;
        any = any || MayBeFiringNearby(x, unit, d);
    });
    return any;
}

void FireDecision(Unit& unit, Unit& candidate, bool scanning)
{
    DecisionOpening opening;
    if (!OpenDecision(unit, candidate, scanning, opening))
        return;
    const float d = opening.d;
    const bool aircraft = opening.aircraft;
    const bool mainGun = opening.mainGun;
    const bool hidingFlag = opening.hidingFlag;
    scanning = opening.scanning;
    float best = 0.0f;
    // Only RateMainGun changes kind, so without a main gun it stays high explosive and the smoke
    // branches below do not apply.
    int32_t kind = kAmmoHe;

    // Asked for every hiding unit, not just one holding its fire, because the thresholds further
    // down use the answer too.
    const bool nearbyFire = hidingFlag && AnyBattleUnit(IsFiringNearby, unit);
    if (opening.holdsFire && !nearbyFire)
        return;
    // The object lives until the function returns, so the ratings below all fall within its scope.
    const SharedRatingScope sharedRatings;

    if (mainGun)
        best = RateMainGun(unit, candidate, scanning, kind);
    else
        best = RateWithoutMainGun(unit, candidate, d);

    if (unit.IsVehicle() && !unit.secondaryWeapon && IsMoving(unit) && !candidate.IsArmoured(1) && !aircraft &&
        !candidate.HasGun(false) && unit.HasGun(true))
        best = best * 0.4f;

    if (candidate.IsInfantry() && d > 60.0f) {
        if (candidate.IsAboardCarrier()) {
            best = best * 0.5f;
        } else if (auto* squad = candidate.AsInfantry(); squad != nullptr && squad->IsSquad()) {
            // A squad under three quarters of its strength is worth less: 6 men of 12 give 0.5 *
            // 1.3333, about two thirds. At 0.75 the factor is about 1, so there is no jump. A full
            // strength of 0 counts as complete and avoids the division.
            const int32_t full = candidate.FullStrength();
            const float s = full > 0 ? static_cast<float>(candidate.MenRemaining()) / static_cast<float>(full) : 1.0f;
            if (s < 0.75f)
                best = best * (s * 1.3333f);
        }
        if (kind == kAmmoSmoke) {
            const int32_t morale = candidate.MoraleLevel();
            if (morale >= kMoralePanicked)
                best = 0.0f;
            else if (morale == kMoralePinned)
                best = best * 0.35f;
        }
    }
    if (auto* boat = candidate.AsVehicle();
        boat != nullptr && boat->IsBoat() && candidate.TerrainTypeHere() != kTerrainWater)
        best = best * 0.5f;

    if (scanning) {
        const bool mg = FiresMachineGun(unit);
        // A target held by keepTarget is capped at 0.5, so a better candidate can displace it.
        if (unit.keepTarget && &candidate == unit.target && !mg) {
            best = std::min(best, 0.5f);
        } else if (&candidate == unit.target && !mg) {
            // Favours the present target the longer the gun has ranged in on it. Three ranging
            // shots give a factor of 1.45, or 1.28 when the unit has been ordered onto another
            // target.
            const float ranging = static_cast<float>(unit.rangingCount);
            if (&candidate == unit.orderedTarget)
                best = best * 2.0f;
            else if (unit.orderedTarget == nullptr)
                best = best * (mainGun ? 1.15f + 0.1f * ranging : 1.25f);
            else
                best = best * (mainGun ? 1.1f + 0.06f * ranging : 1.1f);
        } else if (IsShownAtFalsePosition(candidate)) {
            best = best * 0.5f;
        }
        // Lifts a weak ordered target to 0.4, enough for the ordinary gun thresholds. A rating of
        // 0 is left alone, so an order cannot force a shot that has no effect.
        if (&candidate == unit.orderedTarget && best > 0.0f && best < 0.4f)
            best = 0.4f;
    }

    UnitAiHooks& shared = GetUnitAiHooks();
    // Ties go to the candidate met first.
    if (!(best > shared.bestScore))
        return;

    // t is the least rating worth firing for. The later steps only raise it, except for the hiding
    // case at the end, which may lower it.
    float t;
    if (!scanning) {
        t = 0.0f;
    } else if (&candidate == unit.orderedTarget && !unit.areaFire && !hidingFlag) {
        t = 0.02f;
    } else {
        bool lastTwo = false;
        if (unit.areaFire) {
            t = unit.areaFireVariant ? 0.35f : 0.75f;
        } else if (FiresMachineGun(unit) || kind == kAmmoNone) {
            t = 0.04f;
        } else if (mainGun) {
            t = MainWeaponCalibre(unit) < 41.0f ? 0.17f : 0.27f;
            lastTwo = true;
        } else {
            t = 0.08f;
            lastTwo = true;
        }
        if (lastTwo && unit.orderedTarget != nullptr && unit.orderedTarget != &candidate)
            t = std::max(t, 0.5f);
        if (kind == kAmmoSmoke)
            t = std::max(t, 0.12f);
        // An armoured unit already aiming its main gun at armour needs 0.45 before it turns to
        // something else.
        if (mainGun && unit.target != nullptr && unit.target != &candidate && unit.target->IsArmoured(1) &&
            unit.IsArmoured(0))
            t = std::max(t, 0.45f);
        if (auto* vehicle = unit.AsVehicle(); vehicle != nullptr && !vehicle->secondaryWeapon &&
                                                            vehicle->turretHoldTicks > 0 &&
                                                            &candidate != unit.orderedTarget)
            t = std::max(t, 0.17f);
        if (unit.spotLevel <= kSpotContact) {
            if (unit.IsInfantry() && unit.MainWeaponClass() == kWeaponClassRocketLauncher)
                t = std::max(t, 0.65f);
            else if (unit.IsInfantry())
                t = std::max(t, 0.4f);
            else
                t = std::max(t, 0.35f);
        }
        // Must follow the raises above. Once some unit targets the hiding unit, the threshold
        // drops to at most 0.375, so a launcher team's 0.65 no longer holds it back. Untargeted,
        // it passes up anything beyond 50, or beyond 100 with fire nearby.
        if (hidingFlag) {
            if (AnyBattleUnit(IsTargetingUnit, unit)) {
                t = std::min(t, 0.375f);
            } else {
                t = std::max(t, nearbyFire ? 0.5f : 0.7f);
                if (d > (nearbyFire ? 100.0f : 50.0f))
                    best = 0.0f;
            }
        }
    }

    // As t is at least 0, a rating of 0 is never recorded.
    if (!(best > t))
        return;
    gFireScan.decidingUnit = &unit;
    // High explosive is not fired beside the unit's own soft units.
    if (mainGun && kind == kAmmoHe && AnyBattleUnit(IsFriendNearCandidate, candidate))
        return;
    // Written only after the last refusal, so a candidate turned down for its neighbours leaves
    // the earlier best standing.
    shared.bestUnit = &candidate;
    shared.bestScore = best;
    if (mainGun)
        unit.ammunitionKind = kind;
}

void ScoreTargetCandidate(Unit& candidate, Unit& unit, const LastingSightEntries* kept)
{
    if (&candidate == &unit || candidate.kind == kUnitKindFortification || !candidate.IsSpotted())
        return;
    if (candidate.IsRiding(true) || unit.IsRiding(false) || !unit.IsCandidateTarget(&candidate))
        return;
    // A candidate out of play passes only as the target the unit has been told to keep.
    if (!candidate.inPlay && !(unit.keepTarget && &candidate == unit.target))
        return;
    // A candidate the decision would turn away at once needs no sight
    // question where its answer would not be kept: most of a scan's
    // candidates are out of reach.
    if (kept != nullptr && !kept->With(candidate) && !GetUnitAiHooks().MayTakeCandidate(unit, candidate, true))
        return;
    if (!unit.CanSeeUnit(&candidate))
        return;
    if (gFireScan.launcherInBuilding) {
        const int32_t terrain = candidate.TerrainTypeHere();
        if (terrain >= 31 && terrain <= 35)
            return;
    }
    // Out of the fire arc, infantry still takes infantry within 15 and less than 85 degrees off
    // its heading.
    if (!unit.IsUnitInFireArc(&candidate)) {
        // Infantry turns to an enemy right beside it.
        if (!unit.IsInfantry() || !candidate.IsInfantry() || unit.DistanceToUnit(&candidate) > 15.0f ||
            !(std::fabs(unit.AngleOffHeading(unit.heading, candidate.x, candidate.y, true)) < 85.0f))
            return;
    }
    unit.FireDecision(&candidate, true);
}

bool AcquireTarget(Unit& unit, bool forced)
{
    if (unit.aimTime == kCannotFire && !unit.IsArtilleryObserver())
        return false;
    // ScoreTargetCandidate skips fortifications, so a scan could not choose this target again and
    // would drop it.
    if (unit.target != nullptr && unit.target->kind == kUnitKindFortification)
        return false;

    auto* vehicle = unit.AsVehicle();
    bool changed = false;
    // Whether the unit observes for the artillery follows from its type
    // alone: asked only where the answer is read.
    const bool due = forced || unit.CheckNearestEnemy();
    if (due)
        unit.SetReactionDelay();
    if (due && !unit.IsArtilleryObserver()) {
        // The shared best and gFireScan serve one scan at a time; a nested scan would overwrite
        // both.
        assert(gFireScan.depth == 0 && "a target scan started inside another");
        ++gFireScan.depth;
        ++gFireScan.serial;
        BattleMap* map = unit.Context().CurrentMap();
        if (unit.areaFire && map != nullptr && map->FireLevelAt(unit.areaX, unit.areaY, nullptr))
            unit.CancelFire(false);

        UnitAiHooks& shared = GetUnitAiHooks();
        // Cleared even when the main weapon cannot fire: the unit then ends with no best and loses
        // its target.
        shared.bestUnit = nullptr;
        if (unit.CanFireMainWeapon()) {
            gFireScan.launcherInBuilding = unit.IsLauncherInBuilding();
            shared.bestScore = -1.0f;
            const LastingSightEntries kept(unit);
            ForEachBattleUnit([&](Unit& candidate) { ScoreTargetCandidate(candidate, unit, &kept); });
        }
        Unit* best = shared.bestUnit;
        Unit* old = unit.target;
        if (best == old) {
            // Kept: nothing changes.
        } else if (best == nullptr && old != nullptr && old->inPlay && !old->IsSpotted() &&
                   IsShownAtFalsePosition(*old)) {
            // Fire goes on at where the hidden target was last seen.
            old->ApparentPosition(&unit.areaX, &unit.areaY, nullptr);
            // changed stays false here, so aim time and ranging carry over to the area fire and
            // the caller is told of no new target.
            unit.target = nullptr;
            unit.areaFire = true;
            gUnitStateChanged = true;
        } else if (unit.ammunitionKind == kAmmoSmoke && best != nullptr) {
            // Smoke is fired at a point, not at the unit, so the target is cleared and the shot
            // becomes area fire.
            unit.areaFireVariant = true;
            unit.target = nullptr;
            unit.areaFire = true;
            if (vehicle != nullptr)
                vehicle->useMainGun = true;
            auto* bestVehicle = VehicleOf(best);
            const float f = (bestVehicle != nullptr ? bestVehicle->TurretBearing() : best->heading) * kDegrees;
            const float c = std::cos(f);
            const float s = std::sin(f);
            // Aims 8 ahead of the target along its facing, then 4, then at its own position,
            // taking the first point in sight. A target at (100, 50) with heading 0 gives (108,
            // 50).
            const float x8 = best->x + 8.0f * c, y8 = best->y + 8.0f * s;
            const float x4 = best->x + 4.0f * c, y4 = best->y + 4.0f * s;
            if (unit.TraceSightToPoint(x8, y8))
                unit.areaX = x8, unit.areaY = y8;
            else if (unit.TraceSightToPoint(x4, y4))
                unit.areaX = x4, unit.areaY = y4;
            else
                unit.areaX = best->x, unit.areaY = best->y;
            changed = true;
        } else {
            // Also reached with no best, which drops the target; hiding ends only when there is
            // something to shoot at.
            unit.target = best;
            unit.keepTarget = false;
            unit.areaFire = false;
            unit.areaFireVariant = false;
            if (best != nullptr)
                unit.hiding = false;
            changed = true;
        }
        if (vehicle != nullptr && !vehicle->secondaryWeapon && !vehicle->areaFire) {
            // An ordered target that was kept leaves useMainGun as it was. Otherwise the scan's
            // kind of round decides, even when the target stayed the same.
            const bool keptOrdered = vehicle->target != nullptr && vehicle->target == vehicle->orderedTarget &&
                                     old == vehicle->orderedTarget;
            if (!keptOrdered)
                vehicle->useMainGun = vehicle->target != nullptr && !vehicle->gunDestroyed && vehicle->HasWeapon(0) &&
                                      vehicle->ammunitionKind != kAmmoNone;
        }
        if (changed) {
            if (!FiresMachineGun(unit)) {
                // A new target for the main weapon starts aiming afresh and loses the ranging won
                // on the old one.
                unit.RecomputeAimTime();
                unit.rangingCount = 0;
            }
            gUnitStateChanged = true;
        }
        --gFireScan.depth;
    }

    if (unit.areaFire && !unit.IsUnarmed() && !unit.IsArtilleryObserver()) {
        bool stop;
        // Area fire ends when its rounds run out. Smoke needs smoke rounds, and a vehicle first
        // falls back on a usable machine gun.
        if (unit.areaFireVariant) {
            stop = unit.ammunition[kAmmoSmoke] <= 0;
        } else if (vehicle != nullptr) {
            stop = false;
            if (vehicle->useMainGun && vehicle->ChooseAmmunition(nullptr, true) == kAmmoNone) {
                if (vehicle->HasUsableMachineGun(false))
                    vehicle->useMainGun = false;
                else
                    stop = true;
            }
        } else {
            stop = unit.ChooseAmmunition(nullptr, true) == kAmmoNone;
        }
        if (stop) {
            // changed is not set, so the end of area fire shows only through gUnitStateChanged.
            unit.target = nullptr;
            unit.areaFire = false;
            unit.areaFireVariant = false;
            gUnitStateChanged = true;
        }
    }
    return changed;
}
