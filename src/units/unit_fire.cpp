/*
 * Carries a shot from the trigger to its impact. Fire finds the aim point and weapon, works out
 * preparation and flight time, records a shot event and passes it to one of two resolvers.
 * ResolveGunRoundAtArmour rolls to hit; ResolveShot scatters the round through ShotDeviation or
 * the artillery's own spread. Both schedule an effect for the arrival tick, and where the round
 * lands short or long RescaleShotTiming moves event and effect together. Fire updates ranging and
 * reload only afterwards, so the resolvers work with the ranging from before this round. The event
 * may be null throughout.
 */
#include <cmath>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "map/map_changes.h"
#include "units/battle_records.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kRadians = 3.14159265358979323846 / 180.0;
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// How far a shot strays before the firer has ranged on its target.
constexpr float kDeviationByRanging[5] = {6.5f, 4.0f, 2.5f, 1.6f, 1.0f};
// Seconds before the impact at which an incoming round is heard.
constexpr float kIncomingSoundLead[8] = {2.93f, 3.576f, 3.187f, 1.431f, 1.788f, 3.193f, 1.091f, 0.761f};

constexpr uint16_t kSlowWeaponFlag = 0x1;
constexpr uint16_t kLargeEffectFlag = 0x4;
constexpr int32_t kFireKindOther = 8;

bool IsSmallArmsLike(int32_t fireKind)
{
    return fireKind == kWeaponClassNone || fireKind == kWeaponClassFlamethrower ||
           fireKind == kWeaponClassSniperRifle;
}

float DeviationByRanging(int32_t level)
{
    // Levels outside 0 to 4 take the nearest end. A firer at level 4 strays 1.0 against 6.5 at
    // level 0.
    return kDeviationByRanging[level < 0 ? 0 : (level > 4 ? 4 : level)];
}

float HorizontalDistance(float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy);
}

// A radial spread of the artillery: the draw is kept off 0, where the
// logarithm would throw the round to infinity.
float ArtilleryOffset(float scale)
{
    float u = RandomFraction();
    if (u < 1e-7f)
        u = 1e-7f;
    // A draw of 0.5 gives about 0.76 times the scale, and the lowest draw kept, 1e-7, about 7.9
    // times. The coin toss after it picks the sign.
    float m = static_cast<float>(scale * std::pow(-std::log(static_cast<double>(u)), 0.742));
    if (RandomInt(2) == 0)
        m = -m;
    return m;
}

bool IsDugIn(Unit* unit)
{
    // A null unit fails the cast and so counts as not dug in.
    auto* vehicle = dynamic_cast<Vehicle*>(unit);
    return vehicle != nullptr && vehicle->dugIn;
}

// The effect of a shot, due when the round arrives, with what the battle
// needs to know of the shot and the shooter.
ScheduledEffect* ScheduleShotEffect(Unit& shooter, BattleEvent* event, int32_t fireKind, int32_t weaponId,
                                    int32_t ammoKind, int32_t arrivalTick)
{
    ScheduledEffect* effect = shooter.Context().ScheduleEffect(&shooter, shooter.target, arrivalTick,
                                                               shooter.side, false);
    // Null is passed on, so callers must test the effect before they write to it.
    if (effect == nullptr)
        return nullptr;
    effect->shotEvent = event;
    effect->effectKind = fireKind;
    effect->weapon = weaponId;
    effect->ammoKind = ammoKind;
    effect->directFlag = shooter.kind == kUnitKindAircraft;
    effect->sourcePoint[0] = shooter.x;
    effect->sourcePoint[1] = shooter.y;
    effect->sourcePoint[2] = shooter.Elevation();
    return effect;
}

}  // namespace

// Gives 35 up to a range of 10 and falls with the square of the remaining share to 0 at 225, or at
// 125 under light condition 2. At 117.5 of 225 the share is 107.5 / 215 = 0.5, which gives 8.75,
// cut to 8.
int32_t CloseRangeBonus(float range)
{
    const float M = GetUnitServices().LightCondition() == 2 ? 125.0f : 225.0f;
    if (range >= M)
        return 0;
    if (range <= 10.0f)
        return 35;
    const float share = (M - range) / (M - 10.0f);
    return TruncateToInt32(35.0f * share * share);
}

// Stretches the flight and leaves the preparation as it is. A flight of 40 arriving at 60 with
// factor 0.5 becomes 20 arriving at 40. The event's flight is scaled from its own value, because
// CreateShotEvent may have made it longer than the real one.
void RescaleShotTiming(float factor, BattleEvent* event, ScheduledEffect* effect, int32_t& flightTicks,
                       int32_t& arrivalTick)
{
    if (event != nullptr)
        event->shot.flightTicks =
            TruncateToInt32(static_cast<float>(event->shot.flightTicks) * factor + 0.5f);
    // Taking off the old arrival leaves the effect's base tick, to which the new arrival is added
    // below.
    if (effect != nullptr)
        effect->dueTick -= arrivalTick;
    const int32_t scaled = TruncateToInt32(static_cast<float>(flightTicks) * factor + 0.5f);
    arrivalTick = arrivalTick - flightTicks + scaled;
    flightTicks = scaled;
    if (effect != nullptr)
        effect->dueTick += arrivalTick;
}

void Unit::Fire(int32_t ammoKind)
{
    hiding = false;
    if (!IsArtilleryObserver())
        countdown = 800;

    float tx = 0.0f, ty = 0.0f, tz = 0.0f;
    TargetPosition(&tx, &ty, &tz);
    int32_t weapon = kWeaponNone;
    int32_t fireKind = kWeaponClassNone;
    const int32_t weaponResult = GetWeapon(0, &weapon, &fireKind);
    if (!secondaryWeapon && !IsArtilleryObserver())
        ResetWeaponStates();

    int32_t preparation = 0;
    float range = 0.0f;
    const int32_t flight = ShotFlightTicks(weapon, fireKind, ammoKind, &preparation, tx, ty, tz, &range);
    const int32_t arrival = preparation + flight;
    BattleEvent* event = CreateShotEvent(fireKind, weapon, flight, preparation, range);

    const bool gunRound = fireKind == kWeaponClassRocketLauncher || fireKind == kWeaponClassGun ||
                          fireKind == kWeaponClassRapidFireGun;
    // Only rockets and gun rounds at an armoured target go through the roll to hit. A mortar or
    // artillery round at the same target is scattered instead.
    if (target != nullptr && target->IsArmoured(0) && gunRound)
        ResolveGunRoundAtArmour(event, fireKind, weapon, ammoKind, flight, arrival);
    else
        ResolveShot(event, fireKind, weapon, weaponResult, ammoKind, flight, arrival, tx, ty, tz);

    ApplyMuzzleBlast(weapon, fireKind);
    if (fireKind == kWeaponClassRocketLauncher) {
        // The backblast applies to infantry alone; other units firing a rocket fail this cast.
        if (auto* infantry = dynamic_cast<Infantry*>(this); infantry != nullptr)
            infantry->ApplyBackblast();
    }
    RecordFiringSound(fireKind, weapon, range);

    // A shot with the secondary weapon leaves ranging, firing timer, aim and reload of the main
    // weapon untouched.
    if (!secondaryWeapon) {
        if (rangingCount < 4) {
            // A mortar gains ranging only while the rounds of this kind in hand are even in
            // number, so about every second round counts.
            const bool oddMortarRound = fireKind == kWeaponClassMortar && ammoKind >= 0 && ammoKind < kAmmoKinds &&
                                        (ammunition[ammoKind] & 1) != 0;
            if (!oddMortarRound)
                ++rangingCount;
        }
        // RangingLevel has the last word: its answer replaces the count just raised.
        rangingCount = static_cast<int16_t>(RangingLevel(target, fireKind));
        if (!IsArtilleryObserver()) {
            // This timer also drives DrawMuzzleBlast, where the flash needs more than 1.9 and the
            // puff grows as the timer falls.
            firingTimer = fireKind == kWeaponClassFlamethrower ? 4.5f
                          : fireKind == kWeaponClassSniperRifle ? 1.25f
                                                                : 2.5f;
            RecomputeAimTime();
        }
        reloadCountdown = ReloadTime(true, false);
    }

    if (IsInfantry() && fireKind == kWeaponClassNone && weaponResult != 0 && ammunition[kAmmoHe] > 1) {
        // One burst in a hundred jams the weapon.
        if (RandomInt(100) == 0) {
            CancelFire(false);
            // Replaces the reload time set above with 20 plus a random part of up to 100.
            reloadCountdown = 20.0f + RandomFloat(100.0f);
            aimTime = kCannotFire;
            gUnitStateChanged = true;
        }
    }

    if (IsVehicle() && (fireKind == kWeaponClassGun || fireKind == kWeaponClassRapidFireGun) && !secondaryWeapon) {
        uint8_t closed = 0;
        auto* vehicle = dynamic_cast<Vehicle*>(this);
        // A crew with open hatches buttons up when it fires its main gun at close range: within 50
        // for HE, within 25 for other rounds.
        if (vehicle != nullptr && HasHatches(&closed) && closed == 0 && range < (ammoKind == kAmmoHe ? 50.0f : 25.0f))
            vehicle->ToggleButtonedUp();
    }
}

BattleEvent* Unit::CreateShotEvent(int32_t fireKind, int32_t weaponId, int32_t flightTicks, int32_t preparationTicks,
                                   float range)
{
    BattleEvent* event = Context().NewBattleEvent(preparationTicks);
    if (event == nullptr)
        return nullptr;
    event->kind = kBattleEventShot;
    event->x = x;
    event->y = y;
    event->z = Elevation();
    ShotRecord& shot = event->shot;
    shot.noImpactCloud = fireKind == kWeaponClassFlamethrower;
    shot.target = target;
    shot.treeBurstCloud = false;
    shot.raisedImpact = false;
    shot.shooter = this;
    shot.alwaysVisible = FireIsVisible();
    shot.muzzleHeight = IsVehicle() ? 2.25f : 1.0f;
    // With a target unit the end point is left unset here. A resolver that sends the round
    // elsewhere clears the target and fills in the end point itself.
    if (target == nullptr) {
        float tx = 0.0f, ty = 0.0f, tz = 0.0f;
        TargetPosition(&tx, &ty, &tz);
        shot.endX = tx;
        shot.endY = ty;
        shot.endZ = tz;
    }

    // Only the recorded flight is lengthened, not the arrival of the effect. For a flight of 100
    // ticks the event gets 200 for a rapid-fire gun and 220 for weapon class none.
    if (fireKind == kWeaponClassRapidFireGun)
        shot.flightTicks = 2 * flightTicks;
    else if (fireKind == kWeaponClassNone)
        shot.flightTicks = TruncateToInt32(2.2f * static_cast<float>(flightTicks));
    else
        shot.flightTicks = flightTicks;

    const WeaponType* weapon = FindWeaponType(weaponId);
    const uint16_t flags = weapon != nullptr ? weapon->weaponFlags : 0;
    int16_t code;
    switch (fireKind) {
    case kWeaponClassNone: {
        int32_t full = 0;
        float firepower = FirepowerAtRange(range, &full, 1, true);
        if (full == 0)
            firepower = firepower * 0.5f;
        // Firepower grades the effect in steps at 20, 40, 70 and 105. A value of 90 gives 18; with
        // full at 0 it is halved to 45 first and gives 17.
        code = firepower > 105.0f ? 19 : firepower > 70.0f ? 18 : firepower > 40.0f ? 17 : firepower > 20.0f ? 16 : 15;
        break;
    }
    case kWeaponClassRocketLauncher:
        code = (flags & kLargeEffectFlag) != 0 ? 2 : 1;
        break;
    case kWeaponClassRapidFireGun:
        code = 5;
        break;
    case kWeaponClassMortar:
        code = 6;
        break;
    case kWeaponClassArtillery:
        code = 7;
        break;
    case kWeaponClassFlamethrower:
        code = 11;
        break;
    case kWeaponClassSniperRifle:
        code = 14;
        break;
    case kFireKindOther:
        code = weaponId == 101 || weaponId == 102 ? 10 : (side == SideByte::kGerman ? 9 : 8);
        break;
    default:
        code = (flags & kSlowWeaponFlag) != 0 ? 1 : 0;
        break;
    }
    shot.effectType = code;
    return event;
}

// Settles a gun round or rocket at armour: a hit binds the effect to the target, a miss gets a
// landing point near the line of fire. The value from RollToHit serves both, as the hit's value in
// the effect and as a measure of how far a miss strays.
void Unit::ResolveGunRoundAtArmour(BattleEvent* event, int32_t fireKind, int32_t weaponId, int32_t ammoKind,
                                   int32_t flightTicks, int32_t arrivalTick)
{
    UnitServices& services = Context();
    services.CountShot(SideIndexOf(side));
    const float elevation = Elevation();
    ScheduledEffect* effect = ScheduleShotEffect(*this, event, fireKind, weaponId, ammoKind, arrivalTick);
    if (event != nullptr)
        event->shot.burstSize = HeBlastValue(weaponId, ammoKind);

    float value = 0.0f;
    // An aircraft hits without a roll, so its value stays 0.
    if (kind == kUnitKindAircraft || RollToHit(ammoKind, flightTicks, &value)) {
        // A hit counts as fully ranged at once, whatever the count was before.
        rangingCount = 4;
        if (event != nullptr)
            event->shot.raisedImpact = !IsDugIn(target);
        if (effect != nullptr) {
            effect->hitUnit = target;
            effect->value = value;
        }
        return;
    }

    BattleMap* map = services.CurrentMap();
    const float eventZ = event != nullptr ? event->z : elevation;
    const float groundAtTarget = map != nullptr && target != nullptr ? map->GroundHeightAt(target->x, target->y) : 0.0f;
    const float targetX = target != nullptr ? target->x : x;
    const float targetY = target != nullptr ? target->y : y;
    float landX = x, landY = y, landZ = eventZ;
    float fraction = 1.0f;
    bool retry = false;
    for (;;) {
        if (event != nullptr) {
            // A miss must let go of the target, so that the event ends at the landing point set
            // below.
            event->shot.raisedImpact = false;
            event->shot.target = nullptr;
        }
        float d = HorizontalDistance(x, y, targetX, targetY);
        // Keeps a shot at almost no distance from collapsing to a point.
        if (d < 1.0f)
            d = 1.0f;
        // With value 0 the error is within 1 degree either way, with value 1 within half a degree.
        // Half the shots have it halved again, and a rocket has it multiplied by 5.
        float bearingError = (RandomFloat(1.0f) - 0.5f) * (2.0f - value);
        if (RandomInt(2) == 0)
            bearingError = bearingError * 0.5f;
        if (fireKind == kWeaponClassRocketLauncher)
            bearingError = bearingError * 5.0f;
        const float bearing = AngleOfVector(targetX - x, targetY - y) + bearingError;
        // Both ranging and a higher value narrow the error in distance. With ranging 0 and value 0
        // the spread is 1.2, so a target at 500 is missed by landing between about 362 and 680;
        // with ranging 4 the spread is only 0.2.
        const float spread = (1.0f - 0.25f * static_cast<float>(rangingCount)) + 0.2f * (1.0f - value);
        float q;
        if (RandomInt(2) == 0)
            q = 1.0f - RandomFloat(0.23f) * spread;
        else
            q = 1.0f + RandomFloat(0.3f) * spread;
        const float reach = d * q;
        landX = x + static_cast<float>(reach * std::cos(bearing * kRadians));
        landY = y + static_cast<float>(reach * std::sin(bearing * kRadians));
        // Extends the straight line from the muzzle to the ground at the target: a long round aims
        // below that ground and a short one ends above it. The trace then finds where the round
        // really strikes.
        landZ = eventZ + (groundAtTarget - eventZ) * q;
        if (retry)
            landZ = landZ + 0.9f;
        fraction = map != nullptr ? map->TraceArcingShot(static_cast<float>(flightTicks), x, y, eventZ, landX, landY,
                                                         landZ)
                                  : 1.0f;
        const float fromShooter = HorizontalDistance(x, y, landX, landY);
        // A round that strikes within 25 of the shooter and in less than half the distance gets
        // one more try, with fresh draws and an end point 0.9 higher. The flag ends the loop after
        // the second pass, whatever comes out.
        if (!retry && fromShooter < 25.0f && fromShooter < 0.5f * d) {
            retry = true;
            continue;
        }
        break;
    }
    if (event != nullptr) {
        event->shot.endX = landX;
        event->shot.endY = landY;
        event->shot.endZ = landZ;
    }
    int32_t flight = flightTicks;
    int32_t arrival = arrivalTick;
    // A round stopped on the way arrives sooner: half the path gives a factor of about 0.47. One
    // that lands off the map keeps its full flight time.
    if (map != nullptr && landX >= 0.0f && landY >= 0.0f && landX <= map->SizeX() && landY <= map->SizeY())
        RescaleShotTiming(static_cast<float>(std::pow(static_cast<double>(fraction), 1.1)), event, effect, flight,
                          arrival);
    if (effect != nullptr) {
        effect->impactPoint[0] = landX;
        effect->impactPoint[1] = landY;
        effect->impactPoint[2] = landZ;
    }
    // Uses the arrival after rescaling, so the sound falls together with the effect.
    RecordExplosionSound(arrival, weaponId, effect != nullptr ? effect->ammoKind : ammoKind, landX, landY);
}

// Settles the shots that need no roll against armour. Class none and sniper shots stay at the aim
// point, artillery gets its own spread and returns early, and the rest are scattered, traced over
// the ground and perhaps tried once more.
void Unit::ResolveShot(BattleEvent* event, int32_t fireKind, int32_t weaponId, int32_t weaponResult,
                       int32_t ammoKind, int32_t flightTicks, int32_t arrivalTick, float tx, float ty, float tz)
{
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    const WeaponType* weapon = FindWeaponType(weaponId);
    const float elevation = Elevation();
    ScheduledEffect* effect = nullptr;
    int32_t flight = flightTicks;
    int32_t arrival = arrivalTick;
    float ix = tx, iy = ty, iz = tz;
    bool retry = false;
    for (;;) {
        services.CountShot(SideIndexOf(side));
        if (event != nullptr) {
            event->shot.raisedImpact =
                (target != nullptr && target->IsVehicle() && !IsDugIn(target)) || IsSmallArmsLike(fireKind);
            if (!IsSmallArmsLike(fireKind))
                event->shot.burstSize = HeBlastValue(weaponId, ammoKind);
        }
        // A second pass moves the effect from the first pass and does not schedule another.
        if (!retry) {
            effect = ScheduleShotEffect(*this, event, fireKind, weaponId, ammoKind, arrival);
            // The code below writes to the effect without testing it, so the shot has to end here.
            if (effect == nullptr)
                return;
            effect->impactPoint[0] = tx;
            effect->impactPoint[1] = ty;
            effect->impactPoint[2] = tz;
        }

        if (fireKind == kWeaponClassNone) {
            const float dx = tx - x;
            const float dy = ty - y;
            const float dz = tz - elevation;
            const float D = std::sqrt(dx * dx + dy * dy + dz * dz);
            int32_t full = 0;
            effect->value = FirepowerAtRange(D, &full, 0, true);
            effect->reservedValue = full;
            // The close-range bonus travels in the effect along with the firepower, both taken at
            // the distance in space and not only on the ground.
            effect->valueOut = CloseRangeBonus(D);
            effect->softenExposure = weaponResult == 2;
            effect->doubleRadius = areaFire || kind == kUnitKindAircraft;
            return;
        }
        if (fireKind == kWeaponClassSniperRifle)
            return;

        if (fireKind == kWeaponClassArtillery) {
            const int32_t fireClass = weapon != nullptr ? weapon->fireClass : 0;
            const int32_t aimingClass = weapon != nullptr ? weapon->aimingClass : 1;
            const bool salvo = fireClass == 3;
            float spread;
            if (aimingClass == 0)
                spread = salvo ? 5.0f : 1.25f;
            else if (aimingClass == 2)
                spread = salvo ? 4.0f : 1.0f;
            else
                spread = salvo ? 4.0f : 1.08f;
            const bool wide = salvo || observerFire || ammoKind == kAmmoSmoke;
            Unit* reference = nullptr;
            // Without a reference point near the aim point and without sight of it, the spread
            // grows by 1.0, or by 0.6 for the side that is not the local one in player mode 1.
            if (!FindArtilleryReferencePoint(tx, ty, side, reference) &&
                !TraceSightToPoint(tx, ty)) {
                const bool computerSide = services.PlayerMode() == 1 &&
                                          static_cast<int32_t>(SideIndexOf(side)) != services.LocalSide();
                spread = spread + (computerSide ? 0.6f : 1.0f);
            }
            if (observerFire)
                spread = spread + 0.75f;
            const float m1 = ArtilleryOffset(26.24f * spread);
            // Normally the pattern is long and narrow: with a spread of 1.08 the two scales are
            // about 28.3 and 9.9. Salvoes, observer fire and smoke use the larger scale both ways.
            const float m2 = ArtilleryOffset((wide ? 26.24f : 9.184f) * spread);
            const int32_t edge = services.HomeEdge(SideIndexOf(side));
            // The home edge turns the pattern: the long axis lies along x for edges 0 and 2, along
            // y for the others.
            if (edge == 0 || edge == 2) {
                ix = tx + m1;
                iy = ty + m2;
            } else {
                ix = tx + m2;
                iy = ty + m1;
            }
            // The height must be read again at the scattered point, which may lie higher or lower
            // than the aim point.
            iz = map != nullptr ? map->SurfaceHeightAt(ix, iy) : tz;
            effect->impactPoint[0] = ix;
            effect->impactPoint[1] = iy;
            effect->impactPoint[2] = iz;
            if (fireClass == 1 && RandomFraction() < 0.75f)
                effect->treeBurst = true;

            int32_t sound;
            const int32_t calibre = weapon != nullptr ? TruncateToInt32(weapon->calibre) : 0;
            if (salvo)
                sound = 0;
            else if (calibre < 84)
                sound = 6 + RandomInt(2);
            else if (calibre < 125)
                sound = 3 + RandomInt(3);
            else if (calibre < 180)
                sound = 1 + RandomInt(5);
            else
                sound = 1 + RandomInt(2);
            // The index chooses both the lead time and the sound number, so the table and the
            // numbers from 620 on must stay in step. A calibre of 105 picks 3 to 5, and 3 is heard
            // 57 ticks before the impact.
            const int32_t lead = TruncateToInt32(40.0f * kIncomingSoundLead[sound]);
            if (BattleEvent* incoming = services.NewBattleEvent(arrival - lead); incoming != nullptr) {
                incoming->kind = kBattleEventSound;
                incoming->x = ix;
                incoming->y = iy;
                incoming->z = 10.0f;
                SoundRecord& record = incoming->sound;
                record.soundNumber = static_cast<int16_t>(620 + sound);
                record.soundKind = salvo ? 23 : 22;
                for (int32_t s = 0; s < 2; ++s) {
                    record.sidePoints[s][0] = ix;
                    record.sidePoints[s][1] = iy;
                    record.sidePoints[s][2] = 10.0f;
                    record.audible[s] = true;
                }
            }
            RecordExplosionSound(arrival, weaponId, ammoKind, ix, iy);
            // Artillery has recorded its explosion by now and must not reach the one at the end.
            return;
        }

        float dx = 0.0f, dy = 0.0f;
        const bool slow = weapon != nullptr && (weapon->weaponFlags & kSlowWeaponFlag) != 0;
        // Area fire passes no target, which leaves out the terms for the view to a unit and for
        // its movement.
        ShotDeviation(false, retry, areaFire ? nullptr : target, tx, ty, flight, fireKind, slow, ammoKind, dx, dy);
        if (weaponId == 102) {
            dx = dx * 0.5f;
            dy = dy * 0.5f;
        }
        ix = tx + dx;
        iy = ty + dy;
        iz = tz;
        effect->impactPoint[0] = ix;
        effect->impactPoint[1] = iy;
        effect->impactPoint[2] = iz;
        effect->scatterX = dx;
        effect->scatterY = dy;
        {
            const float aimed = HorizontalDistance(x, y, tx, ty);
            const float landed = HorizontalDistance(x, y, ix, iy);
            // A round that goes long also flies longer: aimed at 400 and landing at 440 gives a
            // factor of about 1.11, so 40 ticks become 44. The test guards the division when the
            // aim point is the shooter's own place.
            const float factor =
                aimed > 0.0f ? static_cast<float>(std::pow(static_cast<double>(landed / aimed), 1.1)) : 1.0f;
            RescaleShotTiming(factor, event, effect, flight, arrival);
        }

        if ((ammoKind == kAmmoSmoke || areaFire) && !retry) {
            const float u1 = RandomFraction();
            const float u2 = RandomFraction();
            const float dx3 = tx - x;
            const float dy3 = ty - y;
            const float dz3 = tz - elevation;
            // The larger of two draws spreads the points evenly over a disc of 12 instead of
            // bunching them at the centre. The cap then holds the shift to a tenth of the
            // distance, which is 8 at 80.
            float r = 12.0f * (u1 > u2 ? u1 : u2);
            const float cap = 0.1f * std::sqrt(dx3 * dx3 + dy3 * dy3 + dz3 * dz3);
            if (r > cap)
                r = cap;
            const float direction = RandomFloat(360.0f);
            const float px = ix + static_cast<float>(r * std::cos(direction * kRadians));
            const float py = iy + static_cast<float>(r * std::sin(direction * kRadians));
            // The shifted point is taken only if the shooter can see it, and area fire must also
            // stay on the same type of terrain. Otherwise the round keeps the point it had.
            if (map != nullptr &&
                (ammoKind == kAmmoSmoke || map->TerrainTypeAt(px, py) == map->TerrainTypeAt(ix, iy))) {
                float visibility = 0.0f;
                float distance = 0.0f;
                const bool traced = map->TraceLineOfSight(false, false, false, x, y, elevation, px, py,
                                                          map->SurfaceHeightAt(px, py), &visibility, &distance);
                if (traced && visibility > 0.0f) {
                    ix = px;
                    iy = py;
                    effect->impactPoint[0] = ix;
                    effect->impactPoint[1] = iy;
                }
            }
        }

        // Rounds from mortars and aircraft come down on the surface at their point, so the low
        // path over the ground is not traced for them.
        if (fireKind == kWeaponClassMortar || kind == kUnitKindAircraft) {
            if (map != nullptr) {
                iz = map->SurfaceHeightAt(ix, iy);
                effect->impactPoint[2] = iz;
            }
            // At 40 ticks to the second, the infantry under fire may shout between 2 and 0.5
            // seconds before the round arrives.
            if (fireKind == kWeaponClassMortar && target != nullptr && target->IsInfantry())
                target->MaybeShout(10, 25, 0.025f * static_cast<float>(arrival) - 2.0f,
                                   0.025f * static_cast<float>(arrival) - 0.5f);
            break;
        }
        // A round at an aircraft stays at its point in the air and is not followed to the ground.
        if (target != nullptr && target->kind == kUnitKindAircraft)
            break;

        float lx = ix, ly = iy, lz = iz;
        const float fraction = map != nullptr ? map->TraceArcingShot(static_cast<float>(flight), x, y, elevation, lx,
                                                                     ly, lz)
                                              : 1.0f;
        const float fromShooter = HorizontalDistance(x, y, lx, ly);
        const bool gunRound = fireKind == kWeaponClassRocketLauncher || fireKind == kWeaponClassGun ||
                              fireKind == kWeaponClassRapidFireGun;
        // The same second chance as for a round at armour, but here the aim point itself rises by
        // 0.9, and ShotDeviation is told of the retry so that the round goes long.
        if (!retry && gunRound && fromShooter < 25.0f && fromShooter < 0.5f * HorizontalDistance(x, y, tx, ty)) {
            tz = tz + 0.9f;
            retry = true;
            continue;
        }
        if (event != nullptr) {
            // The trace has fixed where the round ends, so the event is tied to that point and no
            // longer to the target.
            event->shot.raisedImpact = false;
            event->shot.target = nullptr;
            event->shot.endX = lx;
            event->shot.endY = ly;
            event->shot.endZ = lz;
        }
        RescaleShotTiming(static_cast<float>(std::pow(static_cast<double>(fraction), 1.1)), event, effect, flight,
                          arrival);
        ix = lx;
        iy = ly;
        iz = lz;
        effect->impactPoint[0] = lx;
        effect->impactPoint[1] = ly;
        effect->impactPoint[2] = lz;
        // The impact point is now the real one, so no scatter is left to apply to it.
        effect->scatterX = 0.0f;
        effect->scatterY = 0.0f;
        break;
    }

    if (fireKind != kWeaponClassFlamethrower) {
        // Matches the doubled flight CreateShotEvent gave a rapid-fire gun: a preparation of 20
        // and a flight of 30 put the sound at 80, not 50.
        const int32_t when = fireKind == kWeaponClassRapidFireGun ? (arrival - flight) + 2 * flight : arrival;
        RecordExplosionSound(when, weaponId, ammoKind, ix, iy);
    }
    // Smoke fire stops once a round has landed within 5 of the chosen point and no more than 3
    // smoke rounds are left.
    if (ammoKind == kAmmoSmoke && ammunition[kAmmoSmoke] <= 3 && HorizontalDistance(ix, iy, areaX, areaY) < 5.0f)
        CancelFire(false);
}

// Gives the offset of the impact from the aim point. An error angle e grows with each handicap and
// then becomes a distance, with one branch for fire from or at aircraft and one for the rest. With
// expected set, fixed values stand in for the draws that size the error, and on the ground branch
// both offsets come out positive.
void Unit::ShotDeviation(bool expected, bool retry, Unit* aimedAt, float tx, float ty, int32_t flightTicks,
                         int32_t fireKind, bool slowWeapon, int32_t ammoKind, float& dx, float& dy)
{
    const bool fromAircraft = kind == kUnitKindAircraft;
    const float t = 0.025f * static_cast<float>(flightTicks);
    const float bearing = AngleOfVector(tx - x, ty - y);

    if (fromAircraft || (aimedAt != nullptr && aimedAt->kind == kUnitKindAircraft)) {
        float e = 0.03675f;
        float reach;
        if (fromAircraft) {
            // An aircraft's error grows from a fixed reach for its weapon, not from the real
            // distance to the aim point.
            if (fireKind == kWeaponClassRocketLauncher) {
                reach = 800.0f;
                e = e * 4.0f;
            } else if (fireKind == kWeaponClassGun) {
                reach = 800.0f;
                e = e * 10.0f;
            } else {
                reach = 100.0f;
            }
            reach = reach * AircraftAimPenaltyFactor(*this);
        } else {
            reach = DistanceToPoint(tx, ty);
            if (t > 0.5f) {
                // Flight time beyond half a second counts, up to 5 seconds in all. With a
                // reference factor of 1, a flight of 1.5 seconds multiplies the error by e to the
                // power 1, about 2.7.
                const float late = ((t < 5.0f ? t : 5.0f) - 0.5f) / FlightTimeReferenceFactor(ammoKind);
                e = e * static_cast<float>(std::exp(std::pow(static_cast<double>(late), 1.2)));
            }
        }
        e = e * AimErrorFactor();
        float u;
        if (expected)
            u = 0.3f;
        else if (fromAircraft)
            u = RandomFloat(0.4f) + 0.1f;
        else
            u = RandomFloat(0.6f);
        // The draw stays at 0.6 or less, so the logarithm keeps clear of 0 and the cone is at most
        // about 4.8 times e.
        const float cone = static_cast<float>(
            5.58659f * e * std::pow(-std::log(1.0 - static_cast<double>(u)), 1.6667));
        const float E = static_cast<float>(std::tan(cone * kRadians) * reach);
        const float theta = expected ? 35.0f : RandomFloat(360.0f);
        // Y lies along the line of fire and is stretched: 14 times for rounds that go long, 4
        // times for those that fall short. Fire from an aircraft uses 14 both ways.
        const float stretch = theta <= 180.0f || fromAircraft ? 14.0f : 4.0f;
        const float X = static_cast<float>(E * std::cos(theta * kRadians));
        const float Y = static_cast<float>(E * std::sin(theta * kRadians));
        float rho = std::sqrt(X * X + stretch * stretch * Y * Y);
        // Without any error the division below would be by 0.
        if (rho == 0.0f) {
            dx = 0.0f;
            dy = 0.0f;
            return;
        }
        const float across = static_cast<float>(std::asin(static_cast<double>(stretch * Y / rho)) * kDegrees);
        // The arcsine covers only -90 to 90 degrees, so angles between 90 and 270 are mirrored
        // back to their own half.
        const float phi = theta <= 90.0f || theta >= 270.0f ? across : 180.0f - across;
        // A round that falls short keeps at least half of the reach.
        if (theta > 180.0f && rho > 0.5f * reach)
            rho = 0.5f * reach;
        const double angle = (bearing - 90.0f + phi) * kRadians;
        dx = static_cast<float>(rho * std::cos(angle));
        dy = static_cast<float>(rho * std::sin(angle));
        return;
    }

    UnitServices& services = Context();
    float e = 0.021f;
    if (services.LightCondition() == 2)
        e = e * 2.0f;
    const float d = DistanceToPoint(tx, ty);
    if (fireKind == kWeaponClassGun || fireKind == kWeaponClassRapidFireGun) {
        // Flight time counts up to 3 seconds and can only worsen the error: a result of 1 or less
        // is ignored.
        const float g = (1.0f + (t < 3.0f ? t : 3.0f)) / FlightTimeReferenceFactor(ammoKind);
        if (g > 1.0f)
            e = e * g;
    } else if (fireKind == kWeaponClassFlamethrower && t > 1.0f) {
        e = e * t;
    }
    if (fireKind == kWeaponClassMortar)
        e = e * (aimedAt != nullptr && aimedAt->IsVehicle() ? 11.0f : 9.0f);
    else if (fireKind == kWeaponClassRocketLauncher)
        e = e * 3.0f;
    else if (fireKind == kFireKindOther)
        e = e * 24.0f;
    else if (slowWeapon)
        e = e * 2.0f;
    if (fireKind != kWeaponClassFlamethrower) {
        // The factor 40 turns speed per tick into speed per second. At 7 a second the error grows
        // by 1.3 + 2 = 3.3; having moved while aiming costs 1.3 even when the unit now stands
        // still.
        const float m = std::fabs(speed) * 40.0f;
        if (movedWhileAiming || m > 0.0f)
            e = e * (1.3f + m / 3.5f);
    }
    if (fireKind != kWeaponClassFlamethrower && fireKind != kFireKindOther) {
        int32_t level;
        // Ranging belongs to the current target or point. For another unit the firer starts from
        // level 0, or from 2 if that unit is out of play.
        if (aimedAt == target || aimedAt == nullptr)
            level = RangingLevel(target, fireKind);
        else
            level = aimedAt->inPlay ? 0 : 2;
        if (fireKind == kWeaponClassMortar)
            e = e * (0.5f * DeviationByRanging(level) + 0.5f);
        else
            e = e * DeviationByRanging(level);
    }
    BattleMap* map = services.CurrentMap();
    if (aimedAt != nullptr) {
        float v = 0.0f;
        if (map != nullptr) {
            // A view only thins along its way, and any below 0.3 counts as
            // 0.3: the trace may stop there.
            float distance = 0.0f;
            map->TraceLineOfSight(false, true, false, x, y, Elevation(), tx, ty, map->GroundHeightAt(tx, ty), &v,
                                  &distance);
        }
        // The floor also limits the growth: a poor view makes the error at most about 3.3 times as
        // large.
        if (v < 0.3f)
            v = 0.3f;
        e = e / v;
    }
    e = e * AimErrorFactor();
    const float a = expected ? 0.2f : RandomFloat(0.4f);
    const float b = expected ? 0.25f : RandomFloat(0.5f);

    if (fireKind == kWeaponClassFlamethrower) {
        const float half = d / 2.0f;
        // A flame strays along the map axes, not along the line of fire. Each offset is held near
        // half the distance, with a tenth of play either way, and gets a random sign.
        dx = 1000.0f * a * a * e;
        dy = 1000.0f * b * b * e;
        if (dx > half)
            dx = (0.9f + RandomFloat(0.2f)) * half;
        if (dy > half)
            dy = (0.9f + RandomFloat(0.2f)) * half;
        if (RandomInt(2) == 0)
            dx = -dx;
        if (RandomInt(2) == 0)
            dy = -dy;
    } else {
        float alpha = static_cast<float>(5.58659f * e * std::pow(-std::log(1.0 - static_cast<double>(a)), 1.6667));
        // The sideways error is at most 1.5 degrees, however large e has become.
        if (alpha > 1.5f)
            alpha = 1.5f;
        float r = static_cast<float>(5.58659f * std::tan(e * kRadians) * d *
                                     std::pow(-std::log(1.0 - static_cast<double>(b)), 1.6667));
        // A retried round is sent long, so that it does not fall again before what stopped the
        // first one.
        const bool isLong = expected || retry || RandomInt(2) == 0;
        if (isLong) {
            // Long errors are scaled by 8 up to a third of the distance, or 185 if that is more,
            // plus up to 30. Short ones are scaled by 6 and stop at 20 to 30 per cent. At 600 that
            // allows about 198 to 228 beyond the aim point, but only 120 to 180 before it.
            const float floor = 0.33f * d > 185.0f ? 0.33f * d : 185.0f;
            const float cap = floor + (expected ? 15.0f : RandomFloat(30.0f));
            if (8.0f * r < cap)
                r = 8.0f * r;
            else
                r = cap;
        } else {
            const float shortest = -(0.2f + RandomFloat(0.1f)) * d;
            r = -6.0f * r > shortest ? -6.0f * r : shortest;
        }
        const float turned = RandomInt(2) == 0 ? bearing + alpha : bearing - alpha;
        const float reach = d + r;
        // The landing point is built from the shooter with the turned bearing, then the aim point
        // is taken off to leave an offset.
        dx = x + static_cast<float>(reach * std::cos(turned * kRadians)) - tx;
        dy = y + static_cast<float>(reach * std::sin(turned * kRadians)) - ty;
    }
    if (expected) {
        dx = std::fabs(dx);
        dy = std::fabs(dy);
    }
    if (aimedAt != nullptr && aimedAt->speed != 0.0f && fireKind != kWeaponClassFlamethrower) {
        // A moving target adds up to the way it covers in flight. At speed 0.1 and 50 ticks that
        // is 5, doubled to 10 for most weapons and raised to 25 for a mortar, but never more than
        // 0.4 of the distance.
        float lead = std::fabs(aimedAt->speed) * static_cast<float>(flightTicks);
        if (fireKind != kWeaponClassRapidFireGun)
            lead = lead * 2.0f;
        if (fireKind == kWeaponClassMortar)
            lead = lead * 2.5f;
        if (lead > 0.4f * d)
            lead = 0.4f * d;
        if (expected) {
            // The mean of the random part would be 0, so the estimate takes half the lead instead,
            // added after the signs were dropped.
            dx = dx + lead / 2.0f;
            dy = dy + lead / 2.0f;
        } else {
            dx = dx + (RandomFloat(2.0f * lead) - lead);
            dy = dy + (RandomFloat(2.0f * lead) - lead);
        }
    }
}
