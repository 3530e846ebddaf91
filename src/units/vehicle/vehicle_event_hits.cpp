/*
 * Carries a scheduled effect that reaches a vehicle through to its consequences: first the part
 * struck, then armour against penetration, then damage to vehicle and crew. DetermineHitLocation
 * settles running gear and gun hits itself, and for other parts hands out a facing and raises a
 * test flag. That location and facing are what TakeEventHit works from; it runs
 * TestEventPenetration and passes a penetration on to ResolveExplosiveHit, which rolls against
 * PenetrationKillChance unless the weapon is a charge. Results are reported on the way through hit
 * outcomes and sound events on the unit services and the vehicle.
 */
#include <algorithm>
#include <cmath>

#include "foundation/random.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/unit_services.h"
#include "units/vehicle/effect_fields.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kSoundPenetrated = 21;
constexpr int32_t kSoundRicochet = 19;
constexpr int32_t kSoundShatter = 20;
constexpr int32_t kFlameClass = 2;
constexpr int32_t kWeaponDemolitionCharge = 100;
constexpr int32_t kWeaponHeavyCharge = 102;
constexpr int32_t kWeaponLightMortarShell = 99;
constexpr int32_t kWeaponUnknown = 0;
constexpr uint16_t kFlagBurnsEasily = 0x1;
constexpr uint16_t kFlagWeakTurretFront = 0x2;
constexpr uint16_t kFlagFlameTanks = 0x10;
constexpr uint16_t kFlagWetStowage = 0x200;
constexpr uint16_t kFlagThickTurretFront = 0x4000;
constexpr uint16_t kWeaponFlagStrongHollowCharge = 0x20;

float WeaponCalibre(int32_t weapon)
{
    const WeaponType* type = FindWeaponType(weapon);
    return type != nullptr ? type->calibre : 0.0f;
}

bool IsCharge(int32_t weapon) { return weapon == kWeaponDemolitionCharge || weapon == kWeaponHeavyCharge; }

}  // namespace

// The fire kind selects the formula, and kinds without one yield 0. asHighExplosive matters only
// for the fragmentation kinds, where it replaces the effect's own ammunition kind.
float EffectThreatValue(const ScheduledEffect& e, bool asHighExplosive)
{
    const int32_t kind = EffectFireKind(e);
    if ((kind >= 1 && kind <= 5) || kind == kFireKindOtherExplosive)
        return FragmentationValue(e.weapon, asHighExplosive ? kAmmoHe : e.ammoKind);
    if (kind == kFireKindFlamethrower)
        return WeaponCalibre(e.weapon) * 200.0f;
    if (kind == kFireKindSniper) {
        const float dx = e.impactPoint[0] - e.sourcePoint[0];
        const float dy = e.impactPoint[1] - e.sourcePoint[1];
        const float dz = e.impactPoint[2] - e.sourcePoint[2];
        const float d = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)));
        // Without a shot event or shooter the level counts as 0, leaving the factor 0.1. Worked
        // example: distance 300 and level 2 give (1 - 0.333) * 725 * 0.8 * 0.7, about 271.
        Unit* shooter = e.shotEvent != nullptr ? e.shotEvent->shot.shooter : nullptr;
        const float level = shooter != nullptr ? static_cast<float>(shooter->ExperienceLevel()) : 0.0f;
        return (1.0f - d * (1.0f / 600.0f) * 0.6666666f) * 725.0f * 0.8f * (0.3f * level + 0.1f);
    }
    if (kind == kFireKindSmallArms)
        return e.value;
    return 0.0f;
}

// The kill chance of a penetration as the hit resolution uses it: the light
// mortar's bomb never gets more than 0.4.
float HitKillChance(Vehicle& vehicle, int32_t weapon, int32_t ammoKind)
{
    const float p = vehicle.PenetrationKillChance(weapon, ammoKind);
    return weapon == kWeaponLightMortarShell ? std::min(p, 0.4f) : p;
}

// outFacing and outTest are written only when an armoured part is struck, so a caller has to
// preset them. Either may be null.
HitLocation Vehicle::DetermineHitLocation(ScheduledEffect* effect, int32_t* outFacing, bool* outTest)
{
    const ScheduledEffect& e = *effect;
    const float sx = e.sourcePoint[0], sy = e.sourcePoint[1], sz = e.sourcePoint[2];
    float sideChance = 0.0f;
    // Called for sideChance alone; the hull facing it returns is dropped because the struck part
    // is not known yet.
    HitFacing(sx, sy, false, true, &sideChance);
    const ::HitFacing turretFacing = HitFacing(sx, sy, true, true, nullptr);
    const bool hullDown = !EffectFromAircraft(e) && IsHullDownToPoint(sx, sy);
    // With a negative mountDirection the gun's rear lies at the vehicle's front. The roll below is
    // told whether the shot comes from anywhere but behind the gun.
    const ::HitFacing gunRear = Type().mountDirection < 0 ? kFacingFront : kFacingRear;
    HitLocation location =
        RollHitPart(e.ammoKind == kAmmoHe, hullDown, sideChance, turretFacing != gunRear, EffectHitChance(e));
    // These two parts get no armour test. Their damage is checked here at once, with the threat
    // value taken as high explosive whatever was fired.
    if (location == kHitRunningGear || location == kHitGun) {
        RecordExplosionSound(0, e.weapon, e.ammoKind, x, y);
        CheckRunningGearHit(EffectThreatValue(e, true), location, 1.0f);
    } else {
        // A shot from above may clear the lower hull's cover.
        if (location == kHitLowerHull && !IsCasemate() &&
            RandomFraction() < 0.03f * ImpactElevationAngle(sx, sy, sz))
            location = Type().hasTurretArea != 0 && RandomInt(2) == 0 ? kHitTurret : kHitUpperHull;
        // A casemate's embrasure is met from the front or the rear only.
        const bool detailed = !(IsCasemate() && location == kHitUpperHull);
        // Worked out only now, since the elevation roll may have changed the location and the
        // turret can face another way than the hull.
        const ::HitFacing facing = HitFacing(sx, sy, location == kHitTurret, detailed, nullptr);
        if (outFacing != nullptr)
            *outFacing = facing;
        if (outTest != nullptr)
            *outTest = true;
    }
    // This concerns the vehicle's own target, not the shooter, and applies wherever the hit
    // landed.
    if (target != nullptr && target->kind == kUnitKindFortification) {
        CancelFire(true);
        stateChanged = true;
    }
    return location;
}

// Rolls a weak point or thick turret front into the armour value, then compares it with the
// penetration at this range. Both out pointers may be null.
bool Vehicle::TestEventPenetration(ScheduledEffect* effect, int32_t location, int32_t facing, bool* outShattered,
                                   bool* outNear)
{
    const ScheduledEffect& e = *effect;
    const float sx = e.sourcePoint[0], sy = e.sourcePoint[1], sz = e.sourcePoint[2];
    const int32_t fireKind = EffectFireKind(e);
    // EffectiveArmourAtHit fills these three and ResolvePenetration reads them, so the armour has
    // to be worked out first.
    uint8_t hardFaced = 0;
    int32_t hardness = 0;
    float ratio = 0.0f;
    float armour = EffectiveArmourAtHit(sx, sy, sz, true, location, facing, !IsCasemate(), WeaponCalibre(e.weapon),
                                        fireKind, e.ammoKind, 0, PlateOutputs{&hardFaced, &hardness, &ratio, nullptr},
                                        false);
    const uint16_t flags = Type().vehicleFlags;
    const bool frontTurret = location == kHitTurret && facing == kFacingFront;
    // Weak point chance in a thousand, where the first matching case wins. An aircraft's effect
    // gets 100, that is 10 %, even on a weak turret front; a casemate gets 0, and the ordinary
    // case is 8, or 0.8 %.
    int32_t perThousand;
    if (IsCasemate())
        perThousand = 0;
    else if (EffectFromAircraft(e) || location == kHitRoofSecond)
        perThousand = 100;
    else if (e.weapon == kWeaponUnknown)
        perThousand = 60;
    else if (frontTurret && (flags & kFlagWeakTurretFront) != 0)
        perThousand = 60;
    else if (location == kHitRoofFirst)
        perThousand = 40;
    else
        perThousand = 8;
    const bool weakPoint = RandomInt(1000) < perThousand;
    if (weakPoint) {
        // Armour of 100 drops to between 60 and 80, or to between 40 and 60 for kWeaponUnknown.
        // The thick turret front below applies only when no weak point was rolled.
        armour = armour * (e.weapon == kWeaponUnknown ? 0.4f + RandomFloat(0.2f) : 0.6f + RandomFloat(0.2f));
        Context().SetHitOutcome(kOutcomeWeakPoint, true);
    } else if (frontTurret && (flags & kFlagThickTurretFront) != 0) {
        armour = armour * (1.08f + RandomFloat(0.18f));
    }
    const float range = DistanceToPoint(sx, sy);
    uint8_t shattered = 0;
    float pen = ResolvePenetration(true, range, e.weapon, e.ammoKind, hardFaced, hardness, ratio, &shattered);
    if (EffectFromAircraft(e) && fireKind == kWeaponClassRapidFireGun)
        pen = pen * 0.5f;
    if (outShattered != nullptr)
        *outShattered = shattered != 0;
    // Against armour of 100, a penetration from 90 up to just under 100 counts as near. The
    // aircraft halving above is already included.
    if (outNear != nullptr)
        *outNear = pen >= 0.9f * armour && pen < armour;
    return pen >= armour;
}

// Expects a location and facing from an armoured hit. Penetration leads to internal damage;
// otherwise the shell may spall, bounce, shatter or burst outside.
void Vehicle::TakeEventHit(ScheduledEffect* effect, int32_t location, int32_t facing)
{
    const ScheduledEffect& e = *effect;
    UnitServices& services = Context();
    bool shattered = false;
    bool near = false;
    const bool penetrated = TestEventPenetration(effect, location, facing, &shattered, &near);
    services.SetHitOutcome(kOutcomeShattered, shattered);
    // The turret holds the fighting crew; without one the upper hull does.
    const bool crewCompartment = location == kHitTurret || (location == kHitUpperHull && !HasTurret());
    if (penetrated) {
        services.SetHitOutcome(kOutcomePenetrated, true);
        ResolveExplosiveHit(effect, location);
        RecordExplosionSound(0, e.weapon, e.ammoKind, x, y);
    } else {
        // A near penetration still hurts the crew of a vehicle in play: a crew of five gives 0.25
        // / 5 = 0.05. An upper hull hit on a turreted vehicle is put on the gun crew half the
        // time.
        if (near && inPlay) {
            const bool gunCrew = crewCompartment || (location == kHitUpperHull && RandomInt(2) == 0);
            ApplyCrewHit(false, false, false, 0.25f / static_cast<float>(Type().crewSize), gunCrew, true, 0.5f);
            services.SetHitOutcome(kOutcomeSpalling, true);
        }
        if (e.ammoKind == kAmmoAp || e.ammoKind == kAmmoTungsten) {
            services.SetHitOutcome(kOutcomeRicochet, !shattered);
            // A shattered shell sounds like a ricochet half the time, so the sound can differ from
            // the recorded outcome. The impact scatter follows the sound.
            const bool shatterShown = shattered && RandomInt(2) != 0;
            RecordSoundEvent(shatterShown ? kSoundShatter : kSoundRicochet);
            services.AddImpactScatter(e.shotEvent, shatterShown);
        } else {
            // Other ammunition bursts on the plate: 35 % of its threat value goes into blast,
            // while exposed crew face the full value.
            const float v = EffectThreatValue(e, false);
            const int32_t gunExposure = facing == kFacingFront && crewCompartment ? 2 : 0;
            ApplyBlastEffects(0.35f * v, effect, false, 0, gunExposure, location == kHitLowerHull ? 2 : 0);
            ExposedCrewHit(v, 0, false, false);
            RecordExplosionSound(0, e.weapon, e.ammoKind, x, y);
        }
    }
    // inPlay is asked again because the hit may have changed it. ToggleButtonedUp only flips the
    // state, so without the buttonedUp test a closed vehicle would open up.
    if (inPlay && !buttonedUp && HasHatches(nullptr))
        ToggleButtonedUp();
}

// Decides between knock-out, lesser damage and neither, then fire and explosion, and hands the
// crew's share to ApplyCrewHit in a single call at the end.
void Vehicle::ResolveExplosiveHit(ScheduledEffect* effect, int32_t location)
{
    const ScheduledEffect& e = *effect;
    const VehicleType& t = Type();
    RecordSoundEvent(kSoundPenetrated);
    // Roof hits are folded onto the part beneath, so the tests below deal only with turret and
    // hull.
    if (location == kHitRoofFirst)
        location = HasTurret() ? kHitTurret : kHitUpperHull;
    else if (location == kHitRoofSecond)
        location = kHitUpperHull;
    if ((t.vehicleFlags & kFlagFlameTanks) != 0)
        mgAmmo[kFlameClass] = 0;

    bool knock = false;
    bool gunCrewHit = false;
    float p;
    // Charges skip the kill chance formula. A demolition charge on a mobile vehicle knocks it out
    // at 0.05 and otherwise breaks the running gear at 0.7, about 0.665 overall. If already
    // immobilised, the knock-out chance rises to 0.2.
    if (IsCharge(e.weapon)) {
        p = e.weapon == kWeaponDemolitionCharge ? 0.05f : 0.5f;
        const float q = e.weapon == kWeaponDemolitionCharge ? 0.7f : 0.9f;
        if (immobilised)
            p = p + 0.15f;
        if (RandomFraction() < p)
            knock = true;
        else if (RandomFraction() < q && !immobilised)
            ApplyDamage(kHitRunningGear);
    } else {
        p = HitKillChance(*this, e.weapon, e.ammoKind);
        // Two separate rolls against the same p: at 0.3 the vehicle is knocked out in 30 % of
        // cases and takes part damage in 0.7 * 0.3 = 21 %. Damage to a part already lost becomes a
        // knock-out half the time.
        if (RandomFraction() < p) {
            knock = true;
        } else if (RandomFraction() < p) {
            const bool gunPart = location == kHitTurret || (location == kHitUpperHull && !HasTurret()) ||
                                 (location == kHitUpperHull && RandomInt(2) == 0);
            if (gunPart) {
                gunCrewHit = true;
                if (!gunDestroyed)
                    ApplyDamage(kHitGun);
                else if (RandomInt(2) != 0)
                    knock = true;
            } else if (!immobilised) {
                ApplyDamage(kHitRunningGear);
            } else if (RandomInt(2) != 0) {
                knock = true;
            }
        }
    }

    bool fire = false;
    bool explode = false;
    if (knock && !IsCasemate()) {
        // Fire chance grows with the cube of p: 0.5 gives 0.225, a type that burns easily 0.525,
        // and wet stowage on top of that 0.4725. The order matters, as the factors also scale the
        // added 0.3.
        float f = p * p * p + 0.1f;
        if ((t.vehicleFlags & kFlagBurnsEasily) != 0)
            f = f + 0.3f;
        if ((t.vehicleFlags & kFlagWetStowage) != 0)
            f = f * 0.9f;
        const bool armed = HasWeapon(0);
        if (!armed)
            f = f * 0.5f;
        if (RandomFraction() < f) {
            fire = true;
            explode = RandomInt(armed ? 3 : 5) == 0;
        }
    }

    // For a crew of five, fire gives 2.1 / 6 = 0.35, a plain turret hit 1.5 / 5 = 0.3 and other
    // parts 0.2. A charge that fails to knock out gives 0.
    const float crew = static_cast<float>(t.crewSize);
    float c;
    if (knock && explode)
        c = 1.0f;
    else if (fire)
        c = 2.1f / (crew + 1.0f);
    else if (IsCharge(e.weapon) && !knock)
        c = 0.0f;
    else
        c = (location == kHitTurret && !IsCasemate() ? 1.5f : 1.0f) / crew;
    if (IsCasemate())
        c = c * 0.667f;
    ApplyCrewHit(knock, fire, explode, c, gunCrewHit, false, 1.0f);
}

// Multiplies a vehicle weight curve, a shell weight curve and an ammunition factor. Weight 30
// gives a = 5.08 and shell weight 7 gives b = 0.095, so armour piercing yields about 0.48, while
// high explosive reaches 1.06 and is clamped to 0.95.
float Vehicle::PenetrationKillChance(int32_t weapon, int32_t ammoKind)
{
    const VehicleType& t = Type();
    // Both weights are capped at 80, close to where their parabolas turn (about 75 and 78). Beyond
    // that, heavier vehicles would become easier to kill and heavier shells weaker.
    const float w = std::min(static_cast<float>(t.weight), 80.0f);
    const float a = 0.00053f * w * w - 0.08f * w + 7.0f;
    const WeaponType* type = FindWeaponType(weapon);
    // An unknown weapon or an ammunition kind outside the array counts as shell weight 0, which
    // still leaves b at 0.063.
    float s = type != nullptr && ammoKind >= 0 && ammoKind < kAmmoKinds ? type->shellWeight[ammoKind] : 0.0f;
    s = std::min(s, 80.0f);
    float b = -3.028e-5f * s * s + 0.004733f * s + 0.06343f;
    if (IsCasemate())
        b = b - 0.035f;
    float k = 1.0f;
    switch (ammoKind) {
    case kAmmoHe:
        k = 2.2f;
        break;
    case kAmmoAp:
        k = 1.0f;
        break;
    case kAmmoTungsten:
        k = 0.75f;
        break;
    case kAmmoHeat:
        if (IsCasemate())
            k = 2.5f;
        else
            k = type != nullptr && (type->weaponFlags & kWeaponFlagStrongHollowCharge) != 0 ? 1.3f : 0.85f;
        break;
    default:
        break;
    }
    float p = a * b * k;
    if (IsCasemate())
        p = p * 0.6f;
    return std::clamp(p, 0.05f, 0.95f);
}
