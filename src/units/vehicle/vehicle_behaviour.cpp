/*
 * Runs a vehicle through one tick of battle and over the edges of a turn. Behave picks a target,
 * settles one move-and-fire state from the move and fire intents, then drives the hull, turret,
 * reload and gun from it. The steps share members, so their order matters: ReturnTurretToRest
 * leaves a turn step that ApplyTurretTraverse adds to the bearing later in the same tick, and
 * FireMainGun tests the reload and bearing as earlier steps left them. BeginTurn seeds the timers
 * that Behave counts, and the sound methods report motion to the two sides.
 */
#include <cmath>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// Forty ticks make a second, so the tick counts below convert by that: 1200 ticks are 30 s, 80 are
// 2 s and 6800 are 170 s.
constexpr float kTickSeconds = 0.025f;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr int32_t kBailOutOneIn = 1800;
constexpr int32_t kCloseDefencePeriod = 1200;
constexpr float kCloseDefenceReach = 25.0f;
constexpr int32_t kCloseDefenceWeapon = 96;
constexpr int32_t kDischargerWeapon = 42;
constexpr int32_t kCloseDefenceFlightTicks = 80;
constexpr float kCloseDefenceClearance = 4.0f;
constexpr int32_t kTurretHoldTicks = 6800;
constexpr float kBogResolveChance = 0.00055f;
constexpr int32_t kSoundBogImmobilised = 18;
constexpr int32_t kSoundWreck = 5;
constexpr int32_t kIdleEngine = 133;
constexpr int32_t kLoopMoving = 12;
constexpr int32_t kLoopHalted = 3;

// Ends on exactly 0 and never below it, because callers compare with == 0.0f. A value of 0.06 goes
// to 0.035, 0.01 and then 0.
float CountDownOneTick(float seconds) { return seconds > kTickSeconds ? seconds - kTickSeconds : 0.0f; }

// A height strictly between 0 and 1 counts as motion even at zero speed.
bool InMotion(const Unit& unit)
{
    return unit.speed != 0.0f || (unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f);
}

SideIndex OtherSide(SideIndex side) { return side == SideIndex::kGerman ? SideIndex::kAllied : SideIndex::kGerman; }

}  // namespace

// --- The per-tick step

void Vehicle::Behave()
{
    const VehicleType& t = Type();
    const bool hasMainWeapon = t.mainWeapon != kWeaponNone;

    // The two shocks are judged together: while one is still running, the end of the other raises
    // no state change.
    const bool wasShocked = gunCrewShock != 0.0f || driverShock != 0.0f;
    // A lone survivor cannot work the gun and shake off the shock too.
    if (MenRemaining() >= 2)
        gunCrewShock = CountDownOneTick(gunCrewShock);
    driverShock = CountDownOneTick(driverShock);
    if ((gunCrewShock != 0.0f || driverShock != 0.0f) != wasShocked)
        gUnitStateChanged = true;

    // Taken before anything moves the vehicle, so that the comparison near the end can detect a
    // start or a stop within this tick.
    const bool wasMoving = speed != 0.0f || turnRate != 0.0f;
    bool fired = false;

    // A destroyed gun is enough for an immobile vehicle to count as stranded, even with a usable
    // machine gun. One chance in 1800 per tick gives a mean wait of 45 s before the crew bails
    // out.
    const bool stranded = !CanMove() && (gunDestroyed || (!HasWeapon(0) && !HasUsableMachineGun(false)));
    if (stranded && RandomInt(kBailOutOneIn) == 0) {
        DismountCrew(false);
        AdvanceMotion();
    } else {
        if (gunCrewShock == 0.0f) {
            AcquireTarget(0);
            ReconsiderSoftTarget();
        }
        if (InMotion(*this) && tickCounter % 10 == 0)
            ApplyGroundTilt(false);

        float px = 0.0f;
        float py = 0.0f;
        bool hasPoint = TargetPosition(&px, &py, nullptr);
        int32_t m = MoveIntent();
        // Intent 2 makes no sense without a gun, so it falls back to 1. The path is dropped and
        // the decision countdown cleared with it.
        if (gunDestroyed && m == 2) {
            m = 1;
            waypointCount = 0;
            decisionCountdown = 0;
        }
        int32_t s = ChooseMoveFireState(FireIntent(m), m);
        if (m == 2 && s == 2 && target != nullptr && HasTurret() && BearingToUnit(target, true, true) > 90.0f) {
            // A hunter does not halt for a target behind its turret.
            target = nullptr;
            // The state and the target point were both derived from the target just dropped, so
            // both must be worked out again before they are used below.
            s = ChooseMoveFireState(FireIntent(m), m);
            hasPoint = TargetPosition(&px, &py, nullptr);
            gUnitStateChanged = true;
        }
        moveFireState = s;

        // A vehicle that can no longer drive but still has speed only carries its motion on; no
        // path step is taken and the bog is not rolled for until it has stopped.
        if ((immobilised || bogged || driverShock != 0.0f) && speed != 0.0f) {
            AdvanceMotion();
        } else if (s == 1 || s == 4) {
            MoveStep();
        } else {
            StopMoving();
            if (hasPoint && ShouldTurnHullToTarget(s))
                FaceTowardPoint(px, py, t.mountDirection < 0);
            else
                StopTurning();
            CheckBogged();
        }

        FireMachineGuns();

        // Shock in the gun crew suspends this whole block, so the reload and the close defence
        // timer stand still too and resume where they were.
        if (gunCrewShock == 0.0f) {
            // A running firing timer holds back new turret orders, but not the reload or the
            // attempt to fire below.
            if (firingTimer == 0.0f) {
                if (s >= 2 && !gunDestroyed && hasPoint) {
                    TraverseTowardBearing(px, py);
                } else {
                    // Driving or turning sends the turret home when there is nothing to lay on; a
                    // destroyed gun does so even at a halt.
                    if (gunDestroyed || ((InMotion(*this) || turnRate != 0.0f) && CanMove()))
                        turretToRest = true;
                    if (turretToRest) {
                        ReturnTurretToRest();
                    } else if (turretTurnStep != 0.0f) {
                        turretTurnStep = 0.0f;
                        gUnitStateChanged = true;
                    }
                }
            }
            // Counted before FireMainGun, which demands exactly 0, so a gun that finishes loading
            // in this tick may also fire in it.
            if (reloadCountdown > 0.0f) {
                reloadCountdown = CountDownOneTick(reloadCountdown);
                if (reloadCountdown == 0.0f && hasMainWeapon)
                    gUnitStateChanged = true;
            }
            fired = FireMainGun(hasPoint, px, py);
            // The timer advances for kind 3 alone, through the short circuit. Each full period
            // brings one roll: 15 in 100 at experience level 0, 45 in 100 at level 2.
            if (t.closeDefenceKind == 3 && ++closeDefenceTimer >= kCloseDefencePeriod) {
                closeDefenceTimer = 0;
                if (RandomInt(100) < 15 * ExperienceLevel() + 15)
                    FireCloseDefence();
            }
        }
    }

    // Stands outside the branches above, so a turn step set in this tick takes effect at once.
    ApplyTurretTraverse();

    const bool movingNow = speed != 0.0f || turnRate != 0.0f;
    // The decrement happens on each pass whatever the comparison gives, so after passing 0 the
    // timer runs on into negative values. It thus yields one report after BeginTurn; later ones
    // come from starting or stopping.
    if (motorSoundTimer-- == 0 || movingNow != wasMoving) {
        RecordMotorSound(movingNow ? 1 : 0);
        if (hasMainWeapon)
            reactionDelay = 1200;
    }

    if (fired)
        ResetWeaponStates();
    else
        SetActivity(2);

    // Motion cancels the hold, and a dangerous target renews it in full. Once neither applies, the
    // count runs down, and on reaching 0 it sends the turret home if the vehicle can move.
    if (InMotion(*this)) {
        turretHoldTicks = 0;
    } else if (target != nullptr && IsArmoured(0) && HasGun(false) && target->HasAntiArmourWeapon() &&
               target->IsInWeaponRange(DistanceToUnit(target), false, 1.3f)) {
        // The gun stays laid toward an enemy that can hurt the vehicle.
        turretHoldTicks = kTurretHoldTicks;
        turretToRest = false;
    } else if (turretHoldTicks > 0 && --turretHoldTicks == 0 && CanMove()) {
        turretToRest = true;
    }
}

// A gun about to fire at a soft, gunless target while either is moving
// looks once more for something better.
void Vehicle::ReconsiderSoftTarget()
{
    // The window is 0.025 s wide, one tick, so an aim time that falls tick by tick meets it about
    // once and the search is not repeated.
    if (!(aimTime >= 0.2f && aimTime < 0.225f) || reloadCountdown != 0.0f || target == nullptr)
        return;
    if (!InMotion(*this) && !InMotion(*target))
        return;
    if (target->IsArmoured(1) || target->HasGun(false) || !HasGun(true))
        return;
    const int16_t savedReaction = reactionDelay;
    const int16_t savedRanging = rangingCount;
    const float savedAim = aimTime;
    Unit* saved = target;
    // The target is cleared so that the search starts without it. If the same unit comes back, the
    // delays are restored and the second look costs no aiming time; otherwise the values left by
    // the search stand.
    target = nullptr;
    AcquireTarget(1);
    if (target == saved) {
        reactionDelay = savedReaction;
        rangingCount = savedRanging;
        aimTime = savedAim;
    }
}

// Returns true only when a round has left the gun, which Behave uses to choose between resetting
// the weapon states and setting an activity. Area fire may go on without a target, but it still
// needs a point within the 0.4 arc of the turret bearing.
bool Vehicle::FireMainGun(bool hasPoint, float px, float py)
{
    const VehicleType& t = Type();
    if ((target == nullptr && !areaFire) || turnRate != 0.0f || !useMainGun || gunDestroyed ||
        reloadCountdown != 0.0f || t.mainWeapon == kWeaponNone || !hasPoint ||
        !IsPointInArc(TurretBearing(), 0.4f, px, py) ||
        (target != nullptr && target->kind == kUnitKindFortification))
        return false;
    // Done before the aim time is tested, so the gun is elevated and movement is noted while the
    // crew is still aiming.
    ElevateGun();
    if (speed != 0.0f)
        movedWhileAiming = true;
    int32_t ammo = kAmmoNone;
    if (aimTime != 0.0f || !CanEngageCurrentTarget(&ammo) || !CanFireMainWeapon())
        return false;
    // The ammunition kind was filled in by CanEngageCurrentTarget. The moved flag is cleared after
    // Fire, so that it still holds during the shot.
    Fire(ammo);
    movedWhileAiming = false;
    SpendAmmunition(ammo);
    // Counted after spending, so the last round itself ends the fire. Against a target all four
    // kinds must be gone; the area fire variant stops as soon as smoke runs out.
    const bool outOfShells =
        ammunition[0] == 0 && ammunition[1] == 0 && ammunition[2] == 0 && ammunition[3] == 0;
    if ((target != nullptr && outOfShells) || (areaFireVariant && ammunition[kAmmoSmoke] == 0))
        CancelFire(false);
    return true;
}

// --- Steps of the turret, the bog and the close defence

void Vehicle::ApplyTurretTraverse()
{
    float b = turretBearing + turretTurnStep;
    while (b > 180.0f)
        b -= 360.0f;
    while (b < -180.0f)
        b += 360.0f;
    const VehicleType& t = Type();
    const auto a = static_cast<float>(t.mountDirection);
    const auto w = static_cast<float>(t.mountArcMinus);
    bool limited = false;
    // A forward mount spans -w to a: with a = 20 and w = 15, a bearing of 22 becomes 20 and -17
    // becomes -15. A direction of 0 falls through both branches and leaves the turret free to go
    // round.
    if (a > 0.0f) {
        if (b > a) {
            b = a;
            limited = true;
        } else if (b < -w) {
            b = -w;
            limited = true;
        }
    } else if (a < 0.0f) {
        // A rear gun keeps to the band around 180 on either side.
        if (b >= 0.0f && b < w + 180.0f) {
            b = w + 180.0f;
            limited = true;
        } else if (b < 0.0f && b > -180.0f - a) {
            b = -180.0f - a;
            limited = true;
        }
    }
    turretBearing = b;
    // The step is dropped at the stop, or it would push against the limit again on the next tick.
    if (limited) {
        turretTurnStep = 0.0f;
        gUnitStateChanged = true;
    }
}

void Vehicle::ReturnTurretToRest()
{
    const float rest = Type().mountDirection < 0 ? 180.0f : 0.0f;
    // Folds the difference into the shorter way round: -170 against a rest of 180 gives 350, which
    // becomes 10.
    float off = std::fabs(turretBearing - rest);
    if (off > 180.0f)
        off = 360.0f - off;
    if (off == 0.0f && turretTurnStep == 0.0f)
        return;
    const float r = TurretTraverseRate();
    // The last part is set directly and the step cleared, so ApplyTurretTraverse adds nothing and
    // the turret cannot swing past its rest.
    if (off <= r) {
        turretBearing = rest;
        turretTurnStep = 0.0f;
        gUnitStateChanged = true;
        return;
    }
    float step = r;
    // For a rest of 180, negative bearings go down toward -180, the same direction, instead of all
    // the way round through 0.
    if ((rest == 0.0f && turretBearing > 0.0f) || (rest == 180.0f && turretBearing < 0.0f))
        step = -r;
    if (step != turretTurnStep) {
        turretTurnStep = step;
        gUnitStateChanged = true;
    }
}

void Vehicle::CheckBogged()
{
    if (!bogged || immobilised)
        return;
    // A chance of 0.00055 per call is about one in 1818, or 45 s of standing. One outcome in three
    // is lasting immobilisation with the path cleared; the others free the vehicle.
    if (!(RandomFraction() < kBogResolveChance))
        return;
    if (RandomInt(3) == 0) {
        immobilised = true;
        RecordSoundEvent(kSoundBogImmobilised);
        ClearWaypoints();
    } else {
        bogged = false;
    }
    gUnitStateChanged = true;
}

void Vehicle::RecordDischarge() { RecordFiringSound(4, kDischargerWeapon, 0.0f); }

void Vehicle::FireCloseDefence()
{
    UnitServices& services = Context();
    HandleList* units = services.CurrentUnitList();
    if (units == nullptr)
        return;
    Unit* enemy = nullptr;
    // Takes the first match in list order, which need not be the nearest.
    for (int32_t i = 0; i < units->Count() && enemy == nullptr; ++i) {
        auto* u = static_cast<Unit*>(units->Get(i));
        if (u != nullptr && u->inPlay && u->IsSpotted() && u->IsInfantry() && !u->HasSurrendered() &&
            u->side != side && DistanceToUnit(u) < kCloseDefenceReach)
            enemy = u;
    }
    if (enemy == nullptr)
        return;
    if (!buttonedUp)
        ToggleButtonedUp();
    // Asked again because ToggleButtonedUp changes nothing on a vehicle without hatches; such a
    // vehicle does not discharge.
    if (!buttonedUp)
        return;
    RecordDischarge();
    BattleEvent* shot = services.NewBattleEvent(0);
    if (shot != nullptr) {
        shot->kind = kBattleEventShot;
        shot->x = x;
        shot->y = y;
        shot->z = Elevation();
        shot->shot.shooter = this;
        shot->shot.target = enemy;
        shot->shot.burstSize = HeBlastValue(kCloseDefenceWeapon, kAmmoHe);
        shot->shot.flightTicks = kCloseDefenceFlightTicks;
        shot->shot.effectType = 12;
        shot->shot.raisedImpact = false;
        shot->shot.alwaysVisible = IsSpotted();
    }
    ScheduledEffect* effect = services.ScheduleEffect(this, enemy, kCloseDefenceFlightTicks, side, false);
    // The charge lands near the enemy, never on the vehicle itself.
    float ex;
    float ey;
    // Scatters up to 10 either way around the enemy on each axis and rolls again while both
    // offsets from the vehicle are under 4. The 20-wide square cannot fit inside that 8-wide one,
    // so a valid point exists wherever the enemy stands.
    do {
        const float jx = RandomFloat(20.0f);
        ex = enemy->x + jx - 10.0f;
        const float jy = RandomFloat(20.0f);
        ey = enemy->y + jy - 10.0f;
    } while (std::fabs(ex - x) < kCloseDefenceClearance && std::fabs(ey - y) < kCloseDefenceClearance);
    BattleMap* map = services.CurrentMap();
    if (effect != nullptr) {
        effect->effectKind = 4;
        effect->weapon = kCloseDefenceWeapon;
        effect->ammoKind = kAmmoHe;
        effect->sourcePoint[0] = x;
        effect->sourcePoint[1] = y;
        effect->sourcePoint[2] = Elevation();
        effect->impactPoint[0] = ex;
        effect->impactPoint[1] = ey;
        effect->impactPoint[2] = map != nullptr ? map->GroundHeightAt(ex, ey) : 0.0f;
        effect->shotEvent = shot;
    }
    // The shot record and the effect are checked separately because either may be null, and both
    // get the same end point so that they agree.
    if (shot != nullptr) {
        shot->shot.endX = ex;
        shot->shot.endY = ey;
        shot->shot.endZ = map != nullptr ? map->GroundHeightAt(ex, ey) : 0.0f;
    }
    RecordExplosionSound(kCloseDefenceFlightTicks, kCloseDefenceWeapon, kAmmoHe, ex, ey);
}

// --- Turn start and end, out of play

void Vehicle::BeginTurn()
{
    KeepStoredVehiclePrecision();
    Unit::BeginTurn();
    activeMgId = kSmallArmsNone;
    detourTried = false;
    // Random starting values keep vehicles from discharging or reporting their motors all in the
    // same tick.
    closeDefenceTimer = RandomInt(kCloseDefencePeriod);
    motorSoundTimer = RandomInt(40);
    if (knockedOut && !inPlay)
        RecordSoundEvent(kSoundWreck);
    // AfterTurnTick notes whether the vehicle was turning on the move; one that was gets no
    // straight run.
    if (speed != 0.0f && waypointCount > 0 && !turningWhileMoving) {
        // The straight run of the last turn is finished before the path.
        const bool reverse = waypoints[0].moveKind == kMoveReverse;
        // With a full list the last waypoint is dropped to make room. With 3 waypoints, entries 2
        // to 0 move to 3 to 1 and the count becomes 4.
        const int32_t kept = waypointCount < kMaxWaypoints ? waypointCount : kMaxWaypoints - 1;
        for (int32_t i = kept; i > 0; --i)
            waypoints[i] = waypoints[i - 1];
        waypointCount = kept + 1;
        const double h = static_cast<double>(heading) * kRadiansPerDegree;
        const float run = reverse ? -std::fabs(speed) : std::fabs(speed);
        // This slot still holds a copy of the old first waypoint, so the new point inherits its
        // other fields, the move kind among them.
        Waypoint& w = waypoints[0];
        w.x = static_cast<float>(x + run * std::cos(h));
        w.y = static_cast<float>(y + run * std::sin(h));
        w.secondKind = 0;
        w.hideAtEnd = false;
    }
}

void Vehicle::AfterTurnTick(bool onlyIfChanged)
{
    Unit::AfterTurnTick(onlyIfChanged);
    turningWhileMoving = speed != 0.0f && turnRate != 0.0f;
}

void Vehicle::InactiveTick()
{
    if (speed == 0.0f && turnRate == 0.0f)
        return;
    AdvanceMotion();
    // The smoke of a wreck moves with it, so sight lines are invalidated around the position it
    // has just reached.
    if (knockedOut)
        if (BattleMap* map = Context().CurrentMap())
            map->InvalidateLosNear(x, y, smokeRadius);
}

// Remaining speed does not matter once there are no waypoints, or while a pause or command delay
// is pending.
bool Vehicle::IsHalted() { return waypointCount == 0 || speed == 0.0f || pauseCount > 0 || commandDelay > 0.0f; }

void Vehicle::LeaveMap()
{
    if (passenger != nullptr)
        passenger->LeaveMap();
    if (towedUnit != nullptr)
        towedUnit->LeaveMap();
    Unit::LeaveMap();
}

void Vehicle::SetReactionDelay()
{
    Unit::SetReactionDelay();
    if (buttonedUp && !IsCasemate())
        reactionDelay = static_cast<int16_t>(reactionDelay - 240);
}

// --- Engine sounds

int32_t Vehicle::MotorSoundId(SideIndex listener, int32_t mode, bool moving)
{
    if (SpotLevelForSide(listener, false) == kSpotNone)
        return 0;
    if (!moving)
        return kIdleEngine;
    const VehicleModelInfo* model = FindVehicleModelInfo(EffectiveVehicleType(mode).modelId);
    return model != nullptr ? model->engineSound : 0;
}

void Vehicle::RecordMotorSound(int32_t value)
{
    if (!inPlay || immobilised || IsBoat())
        return;
    UnitServices& services = Context();
    const SideIndex viewer = SideIndexFromLocal(services.LocalSide());
    const SideIndex listeners[2] = {viewer, OtherSide(viewer)};
    // Each side gets its own event, audible to it alone, because the two may hear different sounds
    // or one may hear none.
    for (int32_t i = 0; i < 2; ++i) {
        const SideIndex listener = listeners[i];
        if (tickCounter <= 0 && SpotLevelForSide(listener, false) == kSpotNone)
            continue;
        const int32_t number = MotorSoundId(listener, i == 0 ? 2 : 1, value != 0);
        if (number == 0)
            continue;
        BattleEvent* event = services.NewBattleEvent(0);
        if (event == nullptr)
            return;
        event->kind = kBattleEventSound;
        event->x = x;
        event->y = y;
        event->z = Elevation();
        SoundRecord& sound = event->sound;
        sound.soundNumber = static_cast<int16_t>(number);
        sound.soundKind = static_cast<int16_t>(value != 0 ? kLoopMoving : kLoopHalted);
        sound.looping = true;
        sound.soundUnit = this;
        for (int32_t s = 0; s < 2; ++s) {
            sound.audible[s] = static_cast<SideIndex>(s) == listener;
            sound.sidePoints[s][0] = x;
            sound.sidePoints[s][1] = y;
            sound.sidePoints[s][2] = Elevation();
        }
    }
}

// Plays directly for the local side instead of recording an event, and judges by IsHalted where
// RecordMotorSound takes the caller's value.
void Vehicle::PlayMotorSound()
{
    if (!inPlay || immobilised || IsBoat())
        return;
    UnitServices& services = Context();
    const int32_t number = MotorSoundId(SideIndexFromLocal(services.LocalSide()), 2, !IsHalted());
    if (number != 0)
        services.PlayUnitSound(number, IsHalted() ? kLoopHalted : kLoopMoving, this, x, y, Elevation());
}
