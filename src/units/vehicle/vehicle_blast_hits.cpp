/*
 * Resolves blasts, flame, small arms and hand-placed anti-tank items against a vehicle. ResolveHit
 * sends unarmoured vehicles down a short path of their own; for armoured ones it finds the struck
 * plate, compares penetration with armour, and then hits either the whole crew or just the exposed
 * men. ApplyBlastEffects follows in both armoured cases and rolls for damage to gun and running
 * gear, and BlastOverwhelms decides whether sheer force knocks the vehicle out. The scaled
 * strength is carried through all these steps.
 */
#include <algorithm>
#include <cmath>

#include "foundation/random.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/vehicle/effect_fields.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kSoundBulletsOnArmour = 8;
constexpr int32_t kSoundImmobilised = 18;
constexpr int32_t kWeaponSatchel = 96;
constexpr int32_t kWeaponDemolitionCharge = 100;
constexpr int32_t kWeaponHeavyCharge = 102;
constexpr uint16_t kFlagFrontShield = 0x80;
constexpr uint16_t kFlagProtectedSoft = 0x400;
// The weight no blast can overturn or crush.
constexpr float kBlastProofWeight = 110.0f;
// Small arms count as this much penetration, enough only for an open crew.
constexpr float kNoPenetration = 0.1f;

float HorizontalDistanceTo(const Unit& unit, float px, float py)
{
    const float dx = px - unit.x;
    const float dy = py - unit.y;
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

}  // namespace

void Vehicle::ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect)
{
    if (effect == nullptr)
        return;
    const ScheduledEffect& e = *effect;
    const int32_t fireKind = EffectFireKind(e);
    const bool flame = fireKind == kFireKindFlamethrower;
    const bool smallArmsOrSniper = fireKind == kFireKindSmallArms || fireKind == kFireKindSniper;
    const VehicleType& t = Type();
    float s = strength;
    // An item counts only against the unit the effect was aimed at; its strength is then scaled by
    // the thrower's hit chance, unless it came from an aircraft or has no source unit.
    const int32_t item = e.targetUnit == this ? EffectAntiTankItem(e) : 0;
    if (item != 0 && !EffectFromAircraft(e) && e.sourceUnit != nullptr)
        s = s * e.sourceUnit->HitChance(kAmmoAp, 0, this, 0, item);

    if (!IsArmoured(0)) {
        const bool protectedSoft = (t.vehicleFlags & kFlagProtectedSoft) != 0;
        // A strength of 50 gives 0.35, or 0.175 for a protected type. An unprotected boat gets
        // 0.07, and 0.0175 against small arms.
        float c = 0.007f * s;
        if (protectedSoft)
            c = c * 0.5f;
        if (IsBoat()) {
            c = c * 0.2f;
            if (smallArmsOrSniper)
                c = c * 0.25f;
        }
        // A sniper never knocks the vehicle out here; his shot goes on to the crew branch below.
        if (RandomFraction() < c && fireKind != kFireKindSniper) {
            if (IsBoat()) {
                ApplyCrewHit(true, false, false, 0.0f, false, false, 1.0f);
                return;
            }
            // Flame sets fire at least 8 times in 10, other causes between 2 and 7.5 in 10. Half
            // of the fires also explode.
            const float p = flame ? std::max(c, 0.8f) : std::clamp(c, 0.2f, 0.75f);
            const bool fire = RandomFraction() < p;
            const bool explode = fire && RandomInt(2) == 0;
            RecordSoundEvent(kSoundImmobilised);
            ApplyCrewHit(true, fire, explode, 0.0f, false, false, 1.0f);
        } else if (!protectedSoft) {
            // Remembered so that the sound marks the moment the crew hit takes the vehicle out of
            // play. The crew's chance is the strength over 362.5, so 72.5 gives 0.2.
            const bool wasInPlay = inPlay;
            ApplyCrewHit(false, false, false, s / 362.5f, false, false, 1.0f);
            if (wasInPlay && !inPlay && fireKind != kFireKindSniper)
                RecordSoundEvent(kSoundBulletsOnArmour);
        }
        // Unarmoured vehicles leave here and never reach ApplyBlastEffects.
        return;
    }

    const float sx = e.sourcePoint[0], sy = e.sourcePoint[1], sz = e.sourcePoint[2];
    int32_t location;
    int32_t facing = kFacingFront;
    bool topAttack = false;
    bool shielded = false;
    if (EffectFromAbove(e) || (RoofOpenness(0) > 0 && ImpactElevationAngle(sx, sy, sz) >= 45.0f)) {
        location = kHitRoofFirst;
    } else if (EffectFromAircraft(e) && (fireKind == kFireKindSmallArms || fireKind == kWeaponClassRapidFireGun)) {
        location = RandomInt(3) == 0 ? kHitRoofFirst : kHitRoofSecond;
        topAttack = true;
    } else {
        float sideChance = 0.0f;
        // This first call is made for the side chance alone, which the roll of the part needs. The
        // facing is asked again once the part is known, because a turret may face another way than
        // the hull.
        HitFacing(sx, sy, false, true, &sideChance);
        const float aim = IsCasemate() ? ProximityFactor(HorizontalDistanceTo(*this, sx, sy)) : 0.5f;
        location = RollHitPart(false, false, sideChance, false, aim);
        // Hits on gear and gun become hull hits so that there is a plate to test; damage to those
        // parts is rolled later in ApplyBlastEffects.
        if (location == kHitRunningGear || location == kHitGun)
            location = IsCasemate() ? kHitLowerHull : kHitUpperHull;
        facing = HitFacing(sx, sy, location == kHitTurret, true, nullptr);
        if (IsCasemate() && location == kHitUpperHull && facing == kFacingFront && !smallArmsOrSniper &&
            RandomInt(100) < 90)
            location = kHitLowerHull;
        shielded = smallArmsOrSniper && facing == kFacingFront && !EffectModeTwoShot(e) &&
                   (t.vehicleFlags & kFlagFrontShield) != 0;
    }

    uint8_t hardFaced = 0;
    int32_t hardness = 0;
    float ratio = 0.0f;
    // Must come before the penetration is worked out, since it also fills the hardness values and
    // the ratio that AntiTankItemPenetration takes.
    const float armour =
        EffectiveArmourAtHit(sx, sy, sz, true, location, facing, !flame, item == 2 ? 13.0f : 8.0f, 0, kAmmoAp, 0,
                             PlateOutputs{&hardFaced, &hardness, &ratio, nullptr}, false);
    float pen;
    bool withoutFormula = false;
    if (flame) {
        if (IsCasemate())
            pen = RandomInt(2) == 0 ? 2.0f * armour : 0.0f;
        else
            pen = 500.0f * (1.0f - static_cast<float>(std::pow(static_cast<double>(RandomFraction()), 0.1)));
    } else if (item != 0) {
        pen = AntiTankItemPenetration(item, HorizontalDistanceTo(*this, sx, sy), hardFaced, hardness, ratio);
    } else {
        pen = kNoPenetration;
        withoutFormula = true;
    }
    // Scatters by a tenth either way. The small arms value of 0.1 stays below the threshold and is
    // left as it is.
    if (pen > 0.2f)
        pen = pen * (0.9f + 0.2f * RandomFraction());
    if (topAttack)
        pen = pen * 0.5f;

    // Equality counts as penetration.
    const bool penetrated = pen >= armour;
    if (penetrated) {
        if (fireKind == kFireKindSmallArms)
            RecordSoundEvent(kSoundBulletsOnArmour);
        const float c = s / 362.5f;
        // The knock-out chance. Small arms through a casemate's opening harm men but cannot
        // destroy it. Otherwise, strength 100 against weight 40 gives 0.4 * 100 / 100 = 0.4, and
        // heavier vehicles fare better.
        float k;
        if (IsCasemate() && (withoutFormula || smallArmsOrSniper))
            k = 0.0f;
        else if (flame)
            k = 0.5f;
        else
            k = std::min(0.4f * s / (static_cast<float>(t.weight) + 60.0f), 0.8f);
        bool knock = false;
        bool fire = false;
        bool explode = false;
        if (RandomFraction() < k) {
            knock = true;
            const bool caught = RandomFraction() < 0.1f || flame;
            explode = caught && RandomInt(2) == 0;
            // A casemate's ammunition store always catches.
            fire = caught || IsCasemate();
        }
        const bool gunCrewHit = RandomInt(2) == 0;
        ApplyCrewHit(knock, fire, explode, c, gunCrewHit, false, 1.0f);
        decisionCountdown = 0;
    } else {
        // The chance of the sound grows with strength: 25 gives one in two, and 50 or more makes
        // it practically certain.
        if (fireKind == kFireKindSmallArms && RandomFloat(50.0f) < s)
            RecordSoundEvent(kSoundBulletsOnArmour);
        ExposedCrewHit(s, closeRange, shielded, flame);
    }
    ApplyBlastEffects(s, effect, penetrated, item, 1, 1);
}

void Vehicle::ExposedCrewHit(float strength, int32_t closeRange, bool shielded, bool flame)
{
    if (IsCasemate() || buttonedUp)
        return;
    float p = flame ? 0.6f : (1.0f + 0.05f * static_cast<float>(closeRange)) * strength / 362.5f * 0.5f;
    if (shielded)
        p = p * 0.5f;
    p = std::min(p, 0.8f);
    ApplyCrewHit(false, false, false, p, true, true, 0.0f);
}

void Vehicle::ApplyBlastEffects(float strength, ScheduledEffect* effect, bool penetrated, int32_t antiTankItem,
                                int32_t gunExposure, int32_t gearExposure)
{
    const ScheduledEffect& e = *effect;
    const int32_t fireKind = EffectFireKind(e);
    if (!inPlay || fireKind == kFireKindFlamethrower || fireKind == kFireKindSniper ||
        e.weapon == kWeaponDemolitionCharge || e.weapon == kWeaponHeavyCharge)
        return;
    const float weight = static_cast<float>(Type().weight);
    // Satchels and casemates skip the gun and gear rolls but still face the weight test at the
    // end.
    if (e.weapon != kWeaponSatchel && !IsCasemate()) {
        if (!penetrated && fireKind == kFireKindSmallArms) {
            if (antiTankItem == 2 && !immobilised) {
                const int32_t location = RandomInt(3) == 0 ? kHitGun : kHitRunningGear;
                CheckRunningGearHit(strength, location, EffectFromAircraft(e) ? 0.03f : 0.04f);
            }
        } else {
            // Strength 100 against weight 30 gives c = 0.05. Exposure 1 then means about 0.0165
            // for the gun and, after the 0.35 below, 0.0175 for the gear; gear exposure 2 makes
            // that 0.0875.
            const float c = 0.03f * strength / (weight + 30.0f);
            float g = gunExposure == 0 ? 0.0f : gunExposure == 1 ? 0.33f * c : 2.0f * c;
            float i = gearExposure == 0 ? 0.0f : gearExposure == 2 ? 5.0f * c : c;
            i = 0.35f * i;
            ImmobilisationFactor(i, fireKind == kFireKindSmallArms);
            i = std::min(i, 0.9f);
            // A shell from above finds the gun rather than the tracks.
            if (e.hitUnit == this && (fireKind == kWeaponClassMortar || fireKind == kWeaponClassArtillery)) {
                i = i * 0.25f;
                g = g * 2.5f;
            }
            // Gear and gun are rolled separately, so one blast may damage both.
            if (RandomFraction() < i)
                ApplyDamage(kHitRunningGear);
            g = std::min(g, 0.3f);
            if (RandomFraction() < g)
                ApplyDamage(kHitGun);
        }
    }
    // Being in play is tested again because the damage just applied may have changed it.
    if (inPlay && fireKind != kFireKindSmallArms && weight < kBlastProofWeight && BlastOverwhelms(effect))
        KnockOut();
}

bool Vehicle::BlastOverwhelms(ScheduledEffect* effect)
{
    const ScheduledEffect& e = *effect;
    const float f = FragmentationValue(e.weapon, e.ammoKind);
    // Distances under 3 count as 3, which keeps the power law from growing without bound. A
    // fragmentation value of 500 gives about 51 at 3 and under 10 at 6.
    const float d = std::max(DistanceToPoint(e.impactPoint[0], e.impactPoint[1]), 3.0f);
    float b = 1.44f * f / static_cast<float>(std::pow(static_cast<double>(d), 2.4));
    const int32_t fireKind = EffectFireKind(e);
    if (e.hitUnit == this && (fireKind == kWeaponClassGun || fireKind == kWeaponClassRapidFireGun))
        b = b * 0.6667f;
    // The spread is 0.75 to 1.25, so a blast of 51 overturns anything up to weight 38 and nothing
    // above 64.
    b = b * (0.75f + RandomFloat(0.5f));
    return static_cast<float>(Type().weight) <= b;
}
