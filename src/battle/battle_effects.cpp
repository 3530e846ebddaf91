/*
 * Carries out what shots, charges and smoke do when they take effect in the action phase. Waiting
 * effects are queued by due tick. When one falls due its impact point is settled first, then the
 * direct hit, then the area effect on units and map, and last the crater. That order matters
 * because the direct hit names the unit that the area effect passes over and that rules out a
 * crater. Smoke goes another way: it becomes a source on the map at once, and a separate
 * smoke-start effect refreshes lines of sight later. The credited unit and the hit outcome bytes
 * are shared state, valid for the effect being resolved.
 */
#include "battle/battle_effects.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "battle/battle_context.h"
#include "battle/battle_events.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "map/map_services.h"
#include "map/smoke_source.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_globals.h"
#include "units/unit_list_queries.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kEffectSmallArms = 0;
constexpr int32_t kEffectRocket = 1;
constexpr int32_t kEffectMortar = 4;
constexpr int32_t kEffectArtillery = 5;
constexpr int32_t kEffectFlame = 6;
constexpr int32_t kEffectSniper = 7;
constexpr int32_t kEffectExplosive = 8;
// Upper limit on the recent fire a blast can set; a unit that already has more keeps it.
constexpr int32_t kMaxBlastFire = 20000;
// Within this distance a blast shakes at full strength.
constexpr float kBlastFullRadius = 13.0f;

// A range test over kinds 1 to 5, so their numbering must stay contiguous. Kind 8 shares the
// shells' threat formula and blast but is left out here, so it makes no crater in Resolve.
bool IsShellKind(int32_t kind)
{
    return kind >= kEffectRocket && kind <= kEffectArtillery;
}

bool IsNight(BattleContext& battle)
{
    return battle.TimeOfDay() == 2;
}

// Whose fire this is: the shot's shooter, else the unit that fired.
Unit* ShooterOf(const ScheduledEffect& effect)
{
    if (effect.shotEvent != nullptr && effect.shotEvent->shot.shooter != nullptr)
        return effect.shotEvent->shot.shooter;
    return effect.sourceUnit;
}

float Distance3(float ax, float ay, float az, float bx, float by, float bz)
{
    const float dx = ax - bx;
    const float dy = ay - by;
    const float dz = az - bz;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool IsSmokeFreeTerrain(int32_t type)
{
    return type == 12 || type == 25 || type == 26;
}

// The two sets do not overlap: types 13 and 21 can burst only on the first draw, the other four
// only on the second, so no type gets two chances.
bool BurstsInTrees(int32_t type, bool firstDraw)
{
    if (firstDraw)
        return type == 13 || type == 21;
    return type == 14 || type == 15 || type == 22 || type == 23;
}

// ApplyRangeFalloff changes its first argument in place. Taking the value by copy lets a caller
// work out two distances from the same strength.
float Falloff(float value, float distance, float range)
{
    ApplyRangeFalloff(value, distance, range);
    return value;
}

}  // namespace

float ThreatValue(const ScheduledEffect& effect, bool asHighExplosive, int32_t* out)
{
    // Cleared before the switch so that the caller gets a defined second value for every kind;
    // only small arms set another.
    if (out != nullptr)
        *out = 0;
    switch (effect.effectKind) {
    case kEffectSmallArms:
        if (out != nullptr)
            *out = effect.valueOut;
        return effect.value;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case kEffectExplosive:
        // The flag swaps in the high explosive value whatever the effect's own ammunition; the
        // running gear check in ResolveHitUnit uses it.
        return FragmentationValue(effect.weapon, asHighExplosive ? kAmmoHe : effect.ammoKind);
    case kEffectFlame: {
        const WeaponType* weapon = FindWeaponType(effect.weapon);
        return weapon != nullptr ? weapon->calibre * 200.0f : 0.0f;
    }
    case kEffectSniper: {
        const float d = Distance3(effect.sourcePoint[0], effect.sourcePoint[1], effect.sourcePoint[2], effect.impactPoint[0],
                                  effect.impactPoint[1], effect.impactPoint[2]);
        Unit* shooter = ShooterOf(effect);
        const int32_t level = shooter != nullptr ? shooter->ExperienceLevel() : 0;
        // The distance factor falls from 1 at the muzzle to a third at 600, and each experience
        // level adds 0.3. At distance 300 with level 2: 0.667 * 725 * 0.8 * 0.7 is about 271.
        // Without a shooter the level is 0 and the last factor 0.1.
        return (1.0f - d * (1.0f / 600.0f) * 0.6666666f) * 725.0f * 0.8f * (0.3f * static_cast<float>(level) + 0.1f);
    }
    default:
        return 0.0f;
    }
}

// The map's list takes over the new source, and AgeSmokeSources deletes it when its time runs out.
// The event's smoke record must be filled in before this call, since its values are copied.
void AddSmokeSourceFromEvent(BattleMap& map, const BattleEvent& event)
{
    auto* source = new SmokeSource;
    source->x = event.x;
    source->y = event.y;
    source->startTick = event.smoke.startTick;
    source->remainingTicks = event.smoke.remainingTicks;
    source->smokeSize = event.smoke.smokeSize;
    map.SmokeSources().Append(source);
}

BattleEffects::BattleEffects(BattleContext& battle) : battle_(battle)
{
    pending_.Init();
    scheduled_.Init();
}

BattleEffects::~BattleEffects()
{
    pending_.Clear(true);
    scheduled_.Clear(true);
}

BattleEvent* BattleEffects::NewEvent(int32_t offset)
{
    return battle_.Events().NewEvent(battle_.ActionTick(), offset);
}

// The effect returned already belongs to one of the lists, so the caller must not delete it, and
// must fill it in before the next ResolveDue can reach it.
ScheduledEffect* BattleEffects::Schedule(Unit* source, Unit* target, int32_t delay, uint8_t sideByte, bool smokeStart)
{
    auto* effect = new ScheduledEffect;
    effect->dueTick = battle_.ActionTick() + delay;
    effect->sourceUnit = source;
    effect->targetUnit = target;
    effect->sideByte = sideByte;
    effect->smokeStart = smokeStart;
    (smokeStart ? scheduled_ : pending_).Append(effect);
    return effect;
}

// The count is read again on each turn, so an effect that resolving appends to the pending list
// with a due tick already reached is resolved in this same pass.
void BattleEffects::ResolveDue(int32_t tick)
{
    int32_t i = 0;
    while (i < pending_.Count()) {
        auto* effect = pending_.GetAs<ScheduledEffect>(i);
        if (effect->dueTick > tick) {
            // The index moves only past an effect that waits; after a removal the next effect has
            // taken slot i.
            ++i;
            continue;
        }
        // Out of the list first: resolving may schedule more.
        pending_.RemoveAt(i, false);
        Resolve(*effect);
        delete effect;
    }
}

void BattleEffects::JoinScheduled()
{
    for (int32_t i = 0; i < scheduled_.Count(); ++i)
        pending_.Append(scheduled_.Get(i));
    // Empties the list without deleting: the pending list owns these effects now, and freeing them
    // here would leave it with dangling pointers.
    scheduled_.Clear(false);
}

// --- Resolution

void BattleEffects::TrackShot(ScheduledEffect& effect)
{
    // Brings the end of the shot to where the target stands now, which may not be where it stood
    // when the effect was scheduled. Without a shot event or a map the impact point stays as the
    // scheduler set it.
    BattleEvent* event = effect.shotEvent;
    BattleMap* map = battle_.Map();
    if (event == nullptr || map == nullptr)
        return;
    ShotRecord& shot = event->shot;
    Unit* target = shot.target;
    const bool aircraft = target != nullptr && target->kind == kUnitKindAircraft;
    if (target != nullptr) {
        // Reads the impact point as scheduled, so it must come before that point is overwritten
        // below. The margin of 0.1 keeps rounding from making a ground shot look raised.
        const bool raised = effect.impactPoint[2] > map->GroundHeightAt(effect.impactPoint[0], effect.impactPoint[1]) + 0.1f;
        shot.endX = target->x;
        shot.endY = target->y;
        shot.endZ = raised && !aircraft ? map->SurfaceHeightAt(target->x, target->y) : target->Elevation();
    }
    // Decided before the scatter is added, so that a shot at a raised target still lands on the
    // surface height, and a ground shot on the ground, at the scattered point.
    const bool aboveGround = shot.endZ > map->GroundHeightAt(shot.endX, shot.endY) + 0.1f;
    // The scatter is added to the stored end point. With no target to reset that point, a second
    // call for the same effect would add it twice.
    shot.endX += effect.scatterX;
    shot.endY += effect.scatterY;
    const bool inside = shot.endX >= 0.0f && shot.endX < map->SizeX() && shot.endY >= 0.0f && shot.endY < map->SizeY();
    // Heights are looked up only inside the map; a shot scattered over the edge, or one at an
    // aircraft, keeps the height it had.
    if (!aircraft && inside)
        shot.endZ = aboveGround ? map->SurfaceHeightAt(shot.endX, shot.endY) : map->GroundHeightAt(shot.endX, shot.endY);
    // The effect takes the same point as the shot event, so that damage is measured from where the
    // shot is shown to land.
    effect.impactPoint[0] = shot.endX;
    effect.impactPoint[1] = shot.endY;
    effect.impactPoint[2] = shot.endZ;
}

void BattleEffects::ResolveHitUnit(ScheduledEffect& effect)
{
    const int32_t kind = effect.effectKind;
    int32_t hitKind = 0;
    int32_t facing = 0;
    int32_t menBefore = 0;
    bool applied = false;
    Unit* hit = nullptr;
    BattleUnitHooks& hooks = GetBattleUnitHooks();
    // These kinds find their victim by where they land, replacing a hit unit set earlier, even
    // with null. The other kinds arrive with their hit unit already chosen.
    if (kind == kEffectMortar || kind == kEffectArtillery || kind == kEffectExplosive ||
        (effect.directFlag && effect.weapon == 104 && effect.hitUnit == nullptr)) {
        effect.hitUnit = FindUnitHit(effect);
        hit = effect.hitUnit;
        if (hit != nullptr) {
            // Taken before any damage, because the report gives the crew lost as a difference.
            menBefore = hit->MenRemaining();
            hitKind = RandomInt(3) == 0 ? 3 : 4;
            applied = true;
        }
    } else if (effect.hitUnit != nullptr) {
        hit = effect.hitUnit;
        menBefore = hit->MenRemaining();
        // Only a vehicle has hit locations.
        if (auto* vehicle = dynamic_cast<Vehicle*>(hit)) {
            // A kind 3 effect with the direct flag skips the hit location. Half the time it counts
            // as a full hit of kind 3 or 4; otherwise it only tests the running gear, and applied
            // stays false so that TakeEventHit is not called.
            if (!(effect.directFlag && kind == 3)) {
                applied = hooks.DetermineHitLocation(*vehicle, effect, hitKind, facing);
            } else if (RandomInt(2) == 0) {
                hitKind = RandomInt(3) == 0 ? 3 : 4;
                applied = true;
            } else {
                hitKind = 5;
                hooks.CheckRunningGearHit(*vehicle, ThreatValue(effect, true, nullptr), 5, 1.0f);
            }
        }
    }
    auto* vehicle = dynamic_cast<Vehicle*>(hit);
    if (applied && vehicle != nullptr)
        hooks.TakeEventHit(*vehicle, effect, hitKind, facing, hitOutcome_);
    // The report is played back on the vehicle; other units keep none.
    if (vehicle != nullptr && kind >= kEffectSmallArms && kind <= kEffectArtillery) {
        // Reported ten ticks after the current one. Kinds 6 to 8 get no report even when they
        // strike a vehicle.
        BattleEvent* event = NewEvent(10);
        event->kind = kBattleEventVehicleHit;
        event->x = effect.impactPoint[0];
        event->y = effect.impactPoint[1];
        event->z = effect.impactPoint[2];
        VehicleHitRecord& record = event->vehicleHit;
        record.hitUnit = vehicle;
        record.hitKind = hitKind;
        record.hitFacing = facing;
        // A vehicle no longer in play reports no crew loss.
        record.hitCrew = vehicle->inPlay ? menBefore - vehicle->MenRemaining() : 0;
        // The record's outcomes are shifted by one: entries 1 to 7 take bytes 0 to 6, and entry 0
        // is not written here.
        for (int32_t i = 0; i < 7; ++i)
            record.outcome[i + 1] = hitOutcome_[i];
    }
}

void BattleEffects::Resolve(ScheduledEffect& effect)
{
    BattleMap* map = battle_.Map();
    // Points into the effect itself, so the position TrackShot writes below is the one the rest of
    // the method sees.
    float* impact = effect.impactPoint;
    // For a smoke start the third coordinate holds the cloud's size, not a height.
    if (effect.smokeStart) {
        // The smoke now stands between units that saw each other.
        if (map != nullptr)
            map->InvalidateLosNear(impact[0], impact[1], impact[2]);
        return;
    }
    // Holds only while this effect resolves. Both ways out below set it back to null, and any new
    // return must do the same, or later losses could be credited to this shooter.
    gCreditedUnit = ShooterOf(effect);
    TrackShot(effect);
    const int32_t kind = effect.effectKind;
    if (effect.ammoKind == kAmmoSmoke) {
        AddSmoke(impact[0], impact[1], HeBlastValue(effect.weapon, kAmmoSmoke) * 1.8f);
        const WeaponType* weapon = FindWeaponType(effect.weapon);
        if (IsShellKind(kind) && weapon != nullptr && map != nullptr) {
            // A shell weight of 32 gives 16 * 1.2 = 19.2, and a weapon with four barrels 76.8.
            float size = static_cast<float>(std::pow(static_cast<double>(weapon->shellWeight[kAmmoSmoke]), 0.8)) * 1.2f;
            if (weapon->barrels > 1)
                size *= static_cast<float>(weapon->barrels);
            map->MakeCrater(impact[0], impact[1], size, false, true);
        }
        gCreditedUnit = nullptr;
        // A smoke shell ends here: it hits no unit and has no area effect.
        return;
    }
    if (kind == kEffectMortar || kind == kEffectArtillery) {
        bool burst = effect.treeBurst;
        // A burst already set by the scheduler stands, and no draw is made.
        if (!burst) {
            const int32_t type = map != nullptr ? map->TerrainTypeAt(impact[0], impact[1]) : 0;
            const bool first = RandomInt(10) < 3;
            if (first && BurstsInTrees(type, true)) {
                burst = true;
            } else {
                const bool second = RandomInt(10) < 6;
                burst = second && BurstsInTrees(type, false);
            }
        }
        if (burst) {
            if (effect.shotEvent != nullptr) {
                // Only the displayed shot is raised. The impact point was copied earlier and stays
                // put, so distances do not change; the flag alone tells the exposure calculation
                // of the burst.
                effect.shotEvent->shot.endZ += 6.0f;
                effect.shotEvent->shot.treeBurstCloud = true;
            }
            effect.treeBurst = true;
        }
    }
    // The vehicle model sets bytes through SetHitOutcome during the hit, so those of the previous
    // effect must be gone or they would be reported again.
    std::fill(std::begin(hitOutcome_), std::end(hitOutcome_), 0);
    ResolveHitUnit(effect);
    ApplyAreaEffect(effect);
    if (IsShellKind(kind) && !effect.treeBurst && effect.hitUnit == nullptr && map != nullptr)
        map->MakeCrater(impact[0], impact[1], FragmentationValue(effect.weapon, effect.ammoKind), false, true);
    gCreditedUnit = nullptr;
}

// --- Area effects

struct BattleEffects::AreaParams {
    // The defaults suit an ordinary shell, and each case in ApplyAreaEffect changes only what
    // differs. False here spares every unit of the effect's side.
    bool friendlyFire = true;
    bool exposure = true;
    // Matters only while friendlyFire is true, since without it the shooter's whole side is spared
    // anyway.
    bool spareShooter = false;
    bool exposureShortensDistance = true;
    bool falloff = true;
    bool useImpactPoint = true;
    bool vehiclesOnly = false;
    bool featureBlast = true;
    int32_t secondValue = 0;
    // Units within the radius take the hit, those up to twice the radius a near miss.
    float radius = 0.0f;
    float strength = 0.0f;
    // 0 leaves the strength alone, 2 multiplies it by the exposure, and 1 does so after raising
    // the exposure to the power 0.4.
    int32_t exposureMode = 0;
    // A vehicle's exposure, the view a sight trace keeps scaled into 0.72
    // to 1 (or 0, or 1 from above), stays at most 1, and an infantry team's
    // at most its ceiling, while no step of a trace can widen the view:
    // every terrain, building, smoke and fire factor is at most 1, and so
    // must the weather's step factor be.
    bool exposureAtMostOne = false;
    ScheduledEffect* effect = nullptr;
    Unit* shooter = nullptr;
};

AreaExposureCheck gAreaExposureCheck;

void BattleEffects::ApplyAreaEffect(ScheduledEffect& effect)
{
    AreaParams p;
    p.effect = &effect;
    p.shooter = ShooterOf(effect);
    const float threat = ThreatValue(effect, false, &p.secondValue);
    p.strength = threat;
    // A threat of 10000 gives 100 * 0.0004 = 0.04, which a rocket raises to 0.1.
    float fire = std::sqrt(threat) * 0.0004f;
    const float* impact = effect.impactPoint;
    // Shared by the shells and charges. It sets the radius, so a case that scales the radius must
    // do so after this call.
    auto asShell = [&]() {
        ApplyBlast(TruncateToInt32(static_cast<double>(p.strength) * 165.0), impact[0], impact[1]);
        p.radius = HeBlastValue(effect.weapon, effect.ammoKind);
    };
    switch (effect.effectKind) {
    case kEffectSmallArms:
        // By day small arms spare their own side; at night they can strike it.
        p.friendlyFire = IsNight(battle_);
        fire = 0.0f;
        p.useImpactPoint = false;
        p.exposureShortensDistance = false;
        p.exposureMode = 2;
        p.featureBlast = false;
        p.radius = 25.0f;
        if (effect.doubleRadius) {
            p.radius = 50.0f;
            p.strength *= 0.5f;
        }
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        asShell();
        if (effect.effectKind == kEffectRocket) {
            fire *= 2.5f;
            // A radius of 20 shrinks to 4 when the rocket struck a unit and to 15 when it did not.
            p.radius *= effect.hitUnit != nullptr ? 0.2f : 0.75f;
        }
        break;
    case kEffectFlame:
        p.featureBlast = false;
        fire = 0.5f;
        p.exposure = false;
        p.radius = 5.0f;
        p.exposureShortensDistance = false;
        // Friendly fire stays on for flame, so others of the shooter's side can be burnt while the
        // shooter is not.
        p.spareShooter = true;
        p.exposureMode = 1;
        break;
    case kEffectSniper:
        p.featureBlast = false;
        fire = 0.0f;
        p.exposureShortensDistance = false;
        p.friendlyFire = false;
        p.exposureMode = 2;
        p.useImpactPoint = false;
        // Confines the shot to a unit practically on the impact point: beyond 0.02 not even a near
        // miss is left.
        p.radius = 0.01f;
        break;
    case kEffectExplosive:
        p.spareShooter = true;
        if (effect.weapon == 100 || effect.weapon == 102) {
            p.featureBlast = false;
            p.friendlyFire = false;
            p.vehiclesOnly = true;
        } else {
            // Only the dark hides whose charge it was.
            bool friendly = false;
            if (IsNight(battle_))
                friendly = RandomInt(2) != 0;
            p.friendlyFire = friendly;
        }
        asShell();
        break;
    default:
        break;
    }
    // With a weather factor above 1 a trace could widen the view and the ceilings would not hold,
    // so the shortcut for distant units is then switched off.
    p.exposureAtMostOne = GetMapServices().VisibilityStepFactor() <= 1.0f;
    HandleList& units = battle_.Units();
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (auto* unit = ListUnitAt(units, i))
            AreaEffectOnUnit(*unit, p);
    }
    // Comes after the units, so their exposure is worked out on the map as it was before this
    // blast changed features or lit fires.
    if (BattleMap* map = battle_.Map()) {
        if (p.featureBlast)
            map->BlastFeatures(threat, impact[0], impact[1]);
        map->TryIgnite(fire, impact[0], impact[1]);
    }
}

// typeid matches the exact class only, so a class derived from Vehicle or Infantry gets 0 and goes
// through the full sight trace.
float BattleEffects::ExposureCeiling(Unit& unit, const AreaParams& p)
{
    // Test doubles may answer their exposure otherwise: only the game's own
    // kinds are known. A vehicle's exposure is at most 1 (see AreaParams).
    if (typeid(unit) == typeid(Vehicle))
        return 1.0f;
    if (typeid(unit) == typeid(Infantry))
        return static_cast<Infantry&>(unit).ExposureCeiling(p.exposure, p.effect->treeBurst);
    return 0.0f;
}

void BattleEffects::AreaEffectOnUnit(Unit& unit, const AreaParams& p)
{
    ScheduledEffect& effect = *p.effect;
    // The unit struck directly was dealt with in ResolveHitUnit and must not suffer the same
    // effect twice.
    if (&unit == effect.hitUnit || !unit.IsPresent() || unit.IsRiding(true))
        return;
    if (p.vehiclesOnly && unit.kind != kUnitKindVehicle)
        return;
    if (static_cast<uint8_t>(unit.side) == effect.sideByte && (!p.friendlyFire || (p.spareShooter && &unit == p.shooter)))
        return;
    const float* impact = effect.impactPoint;
    float d = Distance3(unit.x, unit.y, unit.Elevation(), impact[0], impact[1], impact[2]);
    // Nothing reaches a unit beyond twice the radius. Where cover cannot
    // bring it nearer, its exposure is not worth the sight trace.
    if (!p.exposureShortensDistance && !(d <= 2.0f * p.radius))
        return;
    // Cover divides the distance by the exposure (by its root below 1), so
    // a unit beyond twice the radius times the most its exposure can be is
    // not brought within reach: its trace is not taken.
    const float ceiling = p.exposureAtMostOne ? ExposureCeiling(unit, p) : 0.0f;
    // With radius 10 and ceiling 2, a unit at 50 comes no nearer than 25, beyond the reach of 20,
    // and is passed over; one at 30 could come to 15 and is traced. A ceiling below 1 counts as 1,
    // because low exposure only lengthens the distance.
    const bool passOver = ceiling > 0.0f && !(d / std::max(ceiling, 1.0f) <= 2.0f * p.radius);
    // With the check enabled the unit goes through the whole calculation, so that the test after
    // the falloff can show whether skipping it would have lost an effect.
    if (passOver) {
        ++gAreaExposureCheck.passedOver;
        if (!gAreaExposureCheck.enabled)
            return;
    }
    float v = p.strength;
    if (effect.effectKind == kEffectSniper) {
        if (unit.kind == kUnitKindInfantry) {
            const int32_t men = unit.MenRemaining();
            // Also keeps the division below from a zero count.
            if (men <= 0)
                return;
            v /= static_cast<float>(men);
        } else if (auto* vehicle = dynamic_cast<Vehicle*>(&unit)) {
            v *= unit.IsArmoured(0) && !vehicle->buttonedUp ? 0.5f : 0.1f;
        } else {
            v = 0.0f;
        }
    }
    if (p.exposureShortensDistance || p.exposureMode > 0) {
        const float* origin = p.useImpactPoint ? impact : effect.sourcePoint;
        float e = unit.ExposureAt(origin[0], origin[1], origin[2], p.exposure, effect.treeBurst, false, effect.effectKind);
        // A unit wholly out of view suffers nothing, not even a near miss; leaving here also
        // prevents a division by zero below.
        if (e == 0.0f)
            return;
        if (p.exposureMode == 1 && e != 1.0f)
            e = static_cast<float>(std::pow(static_cast<double>(e), 0.4));
        if (e < 1.0f && effect.softenExposure)
            e = std::sqrt(e);
        // At distance 10 an exposure of 0.25 gives 10 / 0.5 = 20, and an exposure of 2 gives 5.
        // From here on d is this adjusted distance, which both the falloff and the reach tests
        // use.
        if (p.exposureShortensDistance)
            d = e < 1.0f ? d / std::sqrt(e) : d / e;
        if (p.exposureMode > 0)
            v *= e;
    }
    if (p.falloff) {
        if (unit.kind == kUnitKindInfantry && !unit.HasWeapon(0)) {
            // Such infantry takes the mean of the strengths 5 nearer and 5 farther. At distance 3
            // these are taken at 0 and 8, as the nearer one is not allowed below zero.
            const float nearShare = Falloff(v, std::max(d - 5.0f, 0.0f), p.radius);
            const float farShare = Falloff(v, d + 5.0f, p.radius);
            v = (nearShare + farShare) * 0.5f;
        } else {
            v = Falloff(v, d, p.radius);
        }
    }
    if (passOver && d <= 2.0f * p.radius)
        ++gAreaExposureCheck.mismatches;
    if (d <= p.radius)
        unit.ResolveHit(v, p.secondValue, &effect);
    else if (d <= 2.0f * p.radius)
        unit.TakeNearMiss();
}

void BattleEffects::ApplyBlast(int32_t strength, float x, float y)
{
    const int32_t s = TruncateToInt32(static_cast<double>(strength) * 1.2);
    BattleUnitHooks& hooks = GetBattleUnitHooks();
    HandleList& units = battle_.Units();
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = ListUnitAt(units, i);
        if (unit == nullptr || !unit->inPlay || (unit->kind != kUnitKindInfantry && unit->kind != kUnitKindVehicle))
            continue;
        const float d = unit->DistanceToPoint(x, y);
        // Full strength up to 13, then falling with distance: a strength of 16500 becomes 19800
        // after the factor 1.2, and 9900 at distance 26.
        const float f = d > kBlastFullRadius ? kBlastFullRadius / d : 1.0f;
        const int32_t h = std::min(TruncateToInt32(static_cast<double>(s) * static_cast<double>(f)), kMaxBlastFire);
        // Blasts do not add up; the unit keeps the strongest value.
        if (h > hooks.RecentFire(*unit))
            hooks.SetRecentFire(*unit, h);
    }
}

// Takes the first match in list order, not the nearest, and measures on the ground plan without
// regard to height.
Unit* BattleEffects::FindUnitHit(const ScheduledEffect& effect)
{
    HandleList& units = battle_.Units();
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = ListUnitAt(units, i);
        if (unit == nullptr || !unit->inPlay || !unit->IsArmoured(0))
            continue;
        // An armoured unit that is not a vehicle keeps this reach and is hit only at distance
        // zero. For other vehicles a silhouette of 2 gives 3 for artillery and 0.6 for other
        // kinds.
        float reach = 0.0f;
        auto* vehicle = dynamic_cast<Vehicle*>(unit);
        if (vehicle != nullptr && vehicle->IsCasemate())
            reach = 3.0f;
        else if (vehicle != nullptr)
            reach = vehicle->EffectiveVehicleType(0).silhouette * (effect.effectKind == kEffectArtillery ? 1.5f : 0.3f);
        if (unit->DistanceToPoint(effect.impactPoint[0], effect.impactPoint[1]) <= reach)
            return unit;
    }
    return nullptr;
}

// --- Smoke

void BattleEffects::AddSmoke(float x, float y, float size)
{
    BattleMap* map = battle_.Map();
    if (map == nullptr || !(x >= 0.0f && y >= 0.0f && x < map->SizeX() && y < map->SizeY()))
        return;
    if (IsSmokeFreeTerrain(map->TerrainTypeAt(x, y)))
        return;
    int32_t seconds = 60;
    int32_t delayUnit = 10;
    if (size > 0.0f) {
        // The limit of 14 applies to the duration only; the source keeps its full size. Size 10
        // lasts 136 seconds before the random factor, and 14 or more lasts 160.
        const float d = std::min(size, 14.0f);
        seconds = TruncateToInt32(d * (1.49f * d + 7.25f - 0.0848f * d * d));
        delayUnit = 30;
    } else {
        size = 7.0f;
    }
    // Smoke laid late in the phase starts sooner, so that most of it shows.
    const int32_t tick = battle_.ActionTick();
    // At 40 ticks a second the delay starts at 1200 ticks, or 400 for the default size. Each test
    // that still overruns the phase halves it, down to 150 or 50 at the least.
    int32_t delay = delayUnit * 40;
    if (tick + delay > kLastPhaseTick)
        delay = delayUnit * 20;
    if (tick + delay > kLastPhaseTick)
        delay /= 2;
    if (tick + delay > kLastPhaseTick)
        delay /= 2;
    BattleEvent* event = NewEvent(delay);
    event->kind = kBattleEventSmokeStart;
    event->x = x;
    event->y = y;
    event->smoke.startTick = event->tick;
    const float factor = RandomFloat(0.6f) + 0.7f;
    // The delay is included because the source starts ageing now, not when the smoke appears. With
    // 136 seconds, a factor of 1 and a delay of 1200 this gives 1200 + 5440 = 6640.
    event->smoke.remainingTicks = delay + TruncateToInt32(factor * static_cast<float>(seconds)) * 40;
    event->smoke.smokeSize = size;
    AddSmokeSourceFromEvent(*map, *event);
    // Due one tick after the smoke-start event, so that lines of sight are refreshed once the
    // smoke is there.
    ScheduledEffect* start = Schedule(nullptr, nullptr, delay + 1, 0, true);
    start->impactPoint[0] = x;
    start->impactPoint[1] = y;
    start->impactPoint[2] = size;
}

void BattleEffects::AgeSmokeSources()
{
    BattleMap* map = battle_.Map();
    if (map == nullptr)
        return;
    HandleList& sources = map->SmokeSources();
    int32_t i = 0;
    while (i < sources.Count()) {
        auto* source = sources.GetAs<SmokeSource>(i);
        // Each call takes off 40 ticks, so calling at another interval would change how long smoke
        // lasts. A source that reaches exactly 0 lives until the next call.
        source->remainingTicks -= 40;
        if (source->remainingTicks >= 0) {
            ++i;
            continue;
        }
        BattleEvent* event = NewEvent(0);
        event->kind = kBattleEventSmokeEnd;
        event->x = source->x;
        event->y = source->y;
        // The end event and this refresh both read the source, so they must come before the
        // removal that deletes it.
        map->InvalidateLosNear(source->x, source->y, source->smokeSize);
        sources.RemoveAt(i, true);
    }
}

void BattleEffects::RecordSmokeStates()
{
    BattleMap* map = battle_.Map();
    if (map == nullptr)
        return;
    HandleList& sources = map->SmokeSources();
    for (int32_t i = 0; i < sources.Count(); ++i) {
        // Leaves the sources untouched. The event carries only position and remaining time, so the
        // position is what ties it to its source.
        const auto* source = sources.GetAs<SmokeSource>(i);
        BattleEvent* event = NewEvent(0);
        event->kind = kBattleEventSmokeChange;
        event->x = source->x;
        event->y = source->y;
        event->smoke.remainingTicks = source->remainingTicks;
    }
}

void BattleEffects::AddImpactScatter(const BattleEvent& shot, bool large)
{
    const ShotRecord& s = shot.shot;
    const float length = Distance3(shot.x, shot.y, shot.z, s.endX, s.endY, s.endZ);
    // Distance per tick; a shot without flight time counts as speed 0, which avoids dividing by
    // zero and gives no lift.
    const float speed = s.flightTicks != 0 ? length / static_cast<float>(s.flightTicks) : 0.0f;
    const float c = large ? 0.06f : 0.1f;
    const float bearing = static_cast<float>(RandomInt(360)) * 0.017453292f;
    const float fx = RandomFraction();
    float x = s.endX + fx * 400.0f * std::cos(bearing);
    const float fy = RandomFraction();
    float y = s.endY + fy * 400.0f * std::sin(bearing);
    // Faster shells are thrown higher: 2000 covered in 50 ticks is a speed of 40, which lifts the
    // end by 160, or by 96 for a large shell.
    float z = s.endZ + 40.0f * c * speed;
    const int32_t count = large ? 4 + RandomInt(4) : 1;
    const float fromX = s.endX;
    const float fromY = s.endY;
    const float fromZ = s.endZ;
    for (int32_t i = 0; i < count; ++i) {
        BattleEvent* event = NewEvent(0);
        event->kind = kBattleEventShot;
        event->x = fromX;
        event->y = fromY;
        event->z = fromZ;
        ShotRecord& r = event->shot;
        // Resets the whole record first, so it must stay ahead of the assignments below.
        r = ShotRecord();
        r.endX = x;
        r.endY = y;
        r.endZ = z;
        r.effectType = static_cast<int16_t>(large ? 4 : 3);
        r.noImpactCloud = true;
        r.alwaysVisible = true;
        r.flightTicks = 40;
        // All pieces start from the same point, but each end is shifted from the one before by up
        // to 150 on each axis, so later pieces can stray farther.
        x += RandomFloat(300.0f) - 150.0f;
        y += RandomFloat(300.0f) - 150.0f;
        z += RandomFloat(300.0f) - 150.0f;
    }
}
