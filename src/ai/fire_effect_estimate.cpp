/*
 * Estimates the effect one unit's fire would have on another, and turns such effects and unit
 * values into fuzzy sets. FireEffectEstimate gathers distance and weapon in a Shot, checks the
 * range and passes it to the armoured or the soft estimate; VehicleFireEffectEstimate adds a
 * machine gun's estimate to the main gun's. The armoured side weighs penetration against a profile
 * of plates and hit shares, which ArmourProfileAgainst keeps for reuse under the bits of its
 * inputs. Some steps change the shooter's aim or weapon fields for a moment and put them back, so
 * nothing else may read the unit meanwhile.
 */
#include "ai/fire_effect_estimate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/truncate.h"
#include "game/game_database.h"
#include "game/game_helpers.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"
#include "units/vehicle/vehicle_armour.h"

namespace {

constexpr int32_t kFirstFlameMgId = 29;
constexpr int32_t kHeavyMgId = 25;
constexpr uint16_t kSlowReloadFlag = 0x1;
// Beyond the reach of every blast.
constexpr float kFarMiss = 3.4e38f;

bool IsAircraft(const Unit& unit) { return unit.kind == kUnitKindAircraft; }

// The range is open upwards, so the id for no weapon has to be excluded by name.
bool IsFlameMg(int32_t id) { return id >= kFirstFlameMgId && id != kSmallArmsNone; }

float SmallArmsReach(int32_t id)
{
    // An unknown gun has reach 0 and so never fits in VehicleFireEffectEstimate, which asks for a
    // reach greater than the distance.
    const SmallArmsType* type = FindSmallArmsType(id);
    return type != nullptr ? static_cast<float>(type->maxRange) : 0.0f;
}

bool HasShell(const WeaponType& weapon, int32_t kind) { return weapon.shellWeight[kind] != 0.0f; }

// The round the enemy expects of a shooter whose rounds it does not know.
int32_t KindAsIdentified(const WeaponType& weapon, int32_t kind)
{
    // A kind outside the table must return before HasShell, which uses it as an index.
    if (kind < 0 || kind >= kAmmoKinds || HasShell(weapon, kind))
        return kind;
    // Each missing round falls back on the next likely one: a gun with armour-piercing rounds
    // alone, asked for high explosive, is taken to fire armour-piercing.
    switch (kind) {
    case kAmmoHe:
        return HasShell(weapon, kAmmoHeat) ? kAmmoHeat : kAmmoAp;
    case kAmmoAp:
    case kAmmoTungsten:
        return HasShell(weapon, kAmmoHeat) ? kAmmoHeat : kAmmoHe;
    case kAmmoHeat:
        return HasShell(weapon, kAmmoAp) ? kAmmoAp : kAmmoHe;
    default:
        return kind;
    }
}

bool IsTreeTerrain(int32_t type)
{
    return type == 13 || type == 14 || type == 15 || type == 21 || type == 22 || type == 23;
}

bool IsButtonedUp(Unit& unit)
{
    // Starts at 0, so a unit whose HasHatches writes nothing counts as open.
    uint8_t closed = 0;
    unit.HasHatches(&closed);
    return closed != 0;
}

bool IsCasemate(Unit& unit)
{
    auto* vehicle = unit.AsVehicle();
    return vehicle != nullptr && vehicle->IsCasemate();
}

// Everything one estimate works with.
struct Shot {
    // Holds references, so a Shot must not outlive the estimate it was built for.
    Unit& shooter;
    Unit& target;
    // A copy, because FireEffectEstimate may replace it with the round the enemy would expect.
    int32_t kind;
    const EstimateOptions& options;
    float distance = 0.0f;
    int32_t weaponId = kWeaponNone;
    int32_t weaponClass = kWeaponClassNone;
    // Read only when the shooter has no weapon class and fights with small arms and anti-tank
    // items.
    int32_t antiTankKind = 0;
    const WeaponType* weapon = nullptr;
};

float MortarOnRoof(Shot& s, Vehicle& target)
{
    const float pen = ResolvePenetration(false, 0.0f, s.weaponId, s.kind, 0, 260, 1.0f, nullptr);
    const int32_t ticks = s.shooter.ShotFlightTicks(s.weaponId, s.weaponClass, s.kind, nullptr, target.x, target.y,
                                                    target.Elevation(), nullptr);
    const bool slow = (s.weapon->weaponFlags & kSlowReloadFlag) != 0;
    const float footprint = target.EffectiveVehicleType(s.options.targetView).silhouette;
    // At least one shot: a rate of 12.5 gives 12, and a rate of 0.4 truncates -0.6 to 0 and gives
    // 1.
    const int32_t shots = TruncateToInt32(RoundsPerMinute(s.shooter) - 1.0f) + 1;
    float sum = 0.0f;
    for (int32_t location : {kHitRoofSecond, kHitRoofFirst}) {
        const float armour =
            target.EffectiveArmourAtHit(s.shooter.x, s.shooter.y, 0.0f, false, location, kFacingFront, true, 75.0f,
                                        s.weaponClass, s.kind, s.options.targetView, PlateOutputs{}, true);
        // A plate the bomb cannot pierce adds nothing, yet the division at the end still counts
        // it.
        if (!(pen >= armour))
            continue;
        float dx = 0.0f, dy = 0.0f;
        TrialShot(s.shooter, target, ticks, s.weaponClass, slow, s.kind, dx, dy);
        const float r = std::sqrt(dx * dx + dy * dy);
        // p is the chance that one bomb misses. A silhouette of 10 and a deviation of 28 give 1 -
        // 17.5 / 70 = 0.75, and four shots then hit with 1 - 0.75^4, about 0.68. A deviation of 0
        // is a sure hit and avoids dividing by zero.
        const float p = r > 0.0f ? std::max(0.0f, 1.0f - footprint * 1.75f / (r * 2.5f)) : 0.0f;
        float value = 1.0f - static_cast<float>(std::pow(static_cast<double>(p), static_cast<double>(shots)));
        // The second roof location counts double, and the final third turns the sum into a
        // weighted mean of the two.
        if (location == kHitRoofSecond)
            value = value * 2.0f;
        sum = sum + value;
    }
    return sum * 0.333333f;
}

float FlameEffect(const Shot& s, float inRange, float nearRange, float farRange)
{
    // With a reach of 30, a target at 50 gets nearRange and one at 70 farRange, but only when
    // approach is set; otherwise anything beyond the reach is worth 0.
    const float reach = s.weapon != nullptr ? s.weapon->maxRange : 0.0f;
    if (s.distance <= reach)
        return inRange;
    if (!s.options.approach)
        return 0.0f;
    return s.distance <= 2.0f * reach ? nearRange : farRange;
}

float ArmouredTargetEffect(Shot& s)
{
    Unit& S = s.shooter;
    Unit& T = s.target;
    auto* vehicle = T.AsVehicle();
    auto* infantry = S.AsInfantry();
    const float d = s.distance;
    const bool approach = s.options.approach;
    const bool casemate = IsCasemate(T);

    // A sniper counts against armour only while the hatches are open.
    if (s.weaponClass == kWeaponClassSniperRifle)
        return IsButtonedUp(T) ? 0.0f : 0.44f;
    if (s.weaponClass == kWeaponClassMortar)
        return vehicle != nullptr && s.weapon != nullptr ? MortarOnRoof(s, *vehicle) : 0.0f;
    if (s.weaponClass == kWeaponClassFlamethrower)
        return FlameEffect(s, 1.0f, 0.5f, 0.25f);

    float hitChance = 0.0f;
    // fixed means one penetration value serves for every plate; otherwise it is worked out again
    // for each plate.
    bool fixed = false;
    float fixedPen = 0.0f;
    bool item = false;
    bool hullDown = false;
    float assault = 0.0f;
    const WeaponType* itemWeapon = infantry != nullptr ? FindWeaponType(infantry->antiTankItemKind) : nullptr;
    // Tested before the weapon class, so approaching infantry with an item in reach is judged by
    // the item even if it carries another weapon. The extra 40 allows for the ground still to be
    // covered.
    if (approach && infantry != nullptr && infantry->antiTankItems > 0 && itemWeapon != nullptr &&
        d < itemWeapon->maxRange + 40.0f) {
        fixed = true;
        fixedPen = S.side == SideByte::kAllied ? 95.0f : 500.0f;
        hitChance = 0.35f;
        item = true;
    } else if (s.weaponClass == kWeaponClassNone) {
        fixed = true;
        fixedPen = AntiTankItemPenetration(s.antiTankKind, d, 1, 450, 1.25f);
        // A firepower of 200 becomes a hit chance of 0.4; casemates go by closeness alone.
        hitChance = casemate ? ProximityFactor(d) : S.FirepowerAtRange(d, nullptr, 1, true) * 0.002f;
        if (d < 40.0f && infantry != nullptr && (infantry->IsSquad() || infantry->IsHeadquarters(nullptr))) {
            // An open roof makes the assault count from 40 inwards, reaching 1.0 at 15 and 1.6 at
            // contact. A closed one counts a flat 1 from 25 inwards.
            if (vehicle != nullptr && vehicle->RoofOpenness(s.options.targetView) != 0)
                assault = (40.0f - d) * 0.04f;
            else if (d <= 25.0f)
                assault = 1.0f;
            // Stress weakens an assault still to be made: 30 leaves 0.7 of it, 100 or more leaves
            // none.
            if (approach)
                assault = assault * (100.0f - std::min(S.stress, 100.0f)) * 0.01f;
        }
    } else if (s.weaponClass >= kWeaponClassRocketLauncher && s.weaponClass <= kWeaponClassRapidFireGun) {
        hitChance = TrialHitChance(S, s.kind, 0, T, s.options.shooterView);
        hullDown = vehicle != nullptr && vehicle->IsHullDownFrom(&S);
    } else {
        // fixedPen stays 0 here, so plates let nothing through, and against anything but a
        // casemate the minimum effect below decides the result.
        fixed = true;
        hitChance = 0.5f;
    }

    float calibre = s.weapon != nullptr ? s.weapon->calibre : 10.0f;
    if (calibre <= 0.0f)
        calibre = 75.0f;
    // What the plates let through counts for nothing where no round hits:
    // the sum is finite and not negative, so a hit chance of +0 leaves +0.
    const bool noHits = std::bit_cast<uint32_t>(hitChance) == 0;
    ArmourProfile profile;
    if (!noHits)
        T.ArmourProfileAgainst(s.options.targetView, &S, approach ? 1 : 0, hitChance, hullDown, &profile, calibre);
    float sum = 0.0f;
    // Floating-point sums depend on their order, so running this loop the other way could change
    // the last bits of the result.
    for (int32_t i = profile.count - 1; i >= 0; --i) {
        const float share = profile.share[i];
        if (!(share > 0.0f))
            continue;
        const float armour = profile.armour[i];
        // The third argument from the end rescales the plate's armour per calibre by the calibre,
        // which is why penetration cannot be worked out once for all plates.
        const float pen = fixed ? fixedPen
                                : ResolvePenetration(false, d, s.weaponId, s.kind, 0, 260,
                                                     profile.perCalibre[i] / calibre, nullptr);
        // Penetration fades in between 95 and 105 percent of the armour, so tiny differences cause
        // no jump: 100 against 100 counts half of the share.
        if (pen > 0.95f * armour) {
            if (pen >= 1.05f * armour)
                sum = sum + share;
            else
                sum = sum + share * (pen / armour - 0.95f) * 10.0f;
        } else if (approach && s.weapon != nullptr && pen >= 25.0f && !casemate) {
            // While approaching, a plate that holds still yields a little. A calibre of 75, a full
            // share and a weight of 30 give 75 * 0.2 / 100 = 0.15.
            const float tons = vehicle != nullptr ? static_cast<float>(vehicle->Type().weight) : 0.0f;
            sum = sum + calibre * share * 0.2f / (tons + 70.0f);
        }
    }
    // An approach profile adds a set of rear entries with full shares, so its shares add up to
    // about twice those of a plain one; the half evens that out.
    if (approach)
        sum = sum * 0.5f;

    const bool vehicleMg = S.IsVehicle() && S.secondaryWeapon;
    // A machine gun gets a flat rate, main weapons four fifths of their full rate. With sum 0.5,
    // rate 10 and hit chance 0.4 the effect is 1.5.
    const float rate = vehicleMg ? 5.0f : RoundsPerMinute(S) * 0.8f;
    float e = sum * rate * hitChance * 0.75f;
    if (s.kind == kAmmoTungsten)
        ScaleEffectByRangeBand(S, hitChance, T, e);
    e = std::max(e, assault);
    if (!casemate && s.weaponClass != kWeaponClassNone) {
        // Any real weapon keeps a minimum effect on a tank, higher with accuracy and rate: a hit
        // chance of 0.5 at rate 16 doubles it to 0.08 for armour-piercing. Casemates get no such
        // minimum.
        float floor = s.kind == kAmmoAp ? 0.04f : 0.02f;
        const float scale = hitChance * std::sqrt(rate);
        if (scale > 1.0f)
            floor = floor * scale;
        e = std::max(e, floor);
    } else if (s.weaponClass == kWeaponClassNone && !casemate && !IsButtonedUp(T) && T.spotLevel >= kSpotClassKnown) {
        // Small arms can still trouble a crew with open hatches, once the vehicle's class is
        // known.
        e = std::max(e, S.FirepowerAtRange(d, nullptr, 1, true) * 0.0003f);
    } else if (item || (s.weaponClass == kWeaponClassRocketLauncher && approach)) {
        e = e * 2.5f;
    }
    return e;
}

float SoftTargetEffect(Shot& s)
{
    Unit& S = s.shooter;
    Unit& T = s.target;
    auto* targetInfantry = T.AsInfantry();
    const float d = s.distance;
    float e = 0.0f;
    // The range at first; the shell branch replaces it with the expected miss distance. The rule
    // for guns at the end reads whichever is left.
    float reach = d;

    if (s.weaponClass == kWeaponClassNone) {
        float f = S.FirepowerAtRange(d, nullptr, 1, true);
        if (targetInfantry != nullptr) {
            if (s.options.exposure)
                f = f * T.ExposureAt(S.x, S.y, S.Elevation(), true, false, false, s.weaponClass);
            const float angle = T.AngleOffHeading(T.Facing(), S.x, S.y, true);
            // Takes the mean of the flank factor and 1, so the angle of fire has only half its
            // weight.
            f = f * (FlankExposureFactor(angle) + 1.0f) * 0.5f;
            const float share = f * 0.2f / 725.0f;
            const float men = static_cast<float>(T.MenRemaining() + 1 + CloseRangeBonus(d));
            float a = 0.0f;
            // Each of five steps takes its share of the men still standing, so losses cannot
            // exceed the men while the share is at most 1. Ten men at a share of 0.1 lose about
            // 4.1, not 5.
            for (int32_t i = 0; i < 5; ++i)
                a = a + (men - a) * share;
            const InfantryType* type = targetInfantry->Type();
            // Losses are set against a softened full strength: 9 men give 8. A missing type still
            // gives 3, so small teams are not overrated.
            const int32_t full = TruncateToInt32((static_cast<float>(type != nullptr ? type->men : 0) + 7.0f) * 0.5f);
            e = full > 0 ? a / static_cast<float>(full) : 0.0f;
            auto* squad = S.AsInfantry();
            // A squad closer than 40 adds a rush by its numbers: 10 men at 20 add 10 * 0.1 * 30 *
            // 0.025 = 0.75.
            if (d < 40.0f && squad != nullptr && squad->IsSquad())
                e = e + static_cast<float>(S.MenRemaining()) * 0.1f * (40.0f - 0.5f * d) * 0.025f;
        } else {
            e = f * 0.007f;
        }
    } else if (s.weaponClass >= kWeaponClassRocketLauncher && s.weaponClass <= kWeaponClassMortar &&
               s.weapon != nullptr) {
        const int32_t ticks =
            S.ShotFlightTicks(s.weaponId, s.weaponClass, s.kind, nullptr, T.x, T.y, T.Elevation(), nullptr);
        const bool slow = (s.weapon->weaponFlags & kSlowReloadFlag) != 0;
        float dx = 0.0f, dy = 0.0f;
        // dx and dy receive the deviation of a trial shot; its length is the miss distance that
        // the blast falloff works on.
        TrialShot(S, T, ticks, s.weaponClass, slow, s.kind, dx, dy);
        float r = std::sqrt(dx * dx + dy * dy);
        float h = FragmentationValue(s.weaponId, s.kind) * RoundsPerMinute(S);
        if (s.options.exposure && targetInfantry != nullptr) {
            // Only mortar bombs are asked about as bursting in trees, on the terrain the target
            // stands on.
            const bool treeBurst = s.weaponClass == kWeaponClassMortar && IsTreeTerrain(T.TerrainTypeHere());
            const float q = T.ExposureAt(T.x - 0.1f * dx, T.y - 0.1f * dy, T.Elevation(), true, treeBurst, true,
                                         s.weaponClass);
            // Cover both weakens the blast and moves it away: an exposure of 0.25 quarters the
            // value and doubles the miss distance. Without exposure the division is skipped and
            // the effect is 0.
            if (q > 0.0f) {
                r = r / std::sqrt(q);
                h = h * q;
            } else {
                r = kFarMiss;
                h = 0.0f;
            }
        }
        // Taken before the falloff so that 15 percent of the value survives however wide the shot
        // falls.
        const float kept = h * 0.15f;
        ApplyRangeFalloff(h, r, HeBlastValue(s.weaponId, s.kind));
        h = std::max(h, kept);
        if (targetInfantry != nullptr) {
            e = h / 725.0f;
            if (s.weaponClass == kWeaponClassRocketLauncher)
                e = e * 0.65f;
            else if (s.weaponClass == kWeaponClassMortar)
                e = e * 1.35f;
            if (T.HasGun(true))
                e = e * 2.75f;
        } else {
            e = h * 0.007f;
        }
        reach = r;
    } else if (s.weaponClass == kWeaponClassSniperRifle) {
        const bool headquarters = targetInfantry != nullptr && targetInfantry->IsHeadquarters(nullptr);
        // Headquarters are worth a sniper's shot at any range, other targets only beyond 100.
        e = headquarters || d > 100.0f ? 0.44f : 0.0f;
    } else if (s.weaponClass == kWeaponClassFlamethrower) {
        e = FlameEffect(s, 1.5f, 1.0f, 0.5f);
    }

    // An armoured shooter makes short work of a gun that cannot get away.
    if (S.IsArmoured(s.options.shooterView) && targetInfantry != nullptr && T.MobilityClass() <= 1 && T.HasGun(true)) {
        // Full effect under 100, fading to nothing at 350; a reach of 225 gives half the ceiling.
        if (reach < 100.0f)
            e = kEffectCeiling;
        else if (reach < 350.0f)
            e = std::max(e, kEffectCeiling * (350.0f - reach) / 250.0f);
    }
    return e;
}

}  // namespace

float RoundsPerMinute(Unit& unit)
{
    // Reload and aim time together make one shot's cycle in seconds, so 10 gives 6 rounds a
    // minute.
    float t = unit.ReloadTime(false, true) + unit.AimTime(false, true);
    // A weapon that reports no time at all would give no finite rate.
    if (!(t > 0.0f))
        t = 0.01f;
    return 60.0f / t;
}

float FireEffectEstimate(Unit& shooter, Unit& target, int32_t ammoKind, const EstimateOptions& options)
{
    if (shooter.kind == kUnitKindFortification || ammoKind == kAmmoNone)
        return 0.0f;
    // The pair must be tested before the single aircraft, or two aircraft would get the ceiling
    // instead of 0.
    if (IsAircraft(shooter) && IsAircraft(target))
        return 0.0f;
    if (IsAircraft(shooter) || IsAircraft(target))
        return kEffectCeiling;

    Shot s{shooter, target, ammoKind, options};
    s.distance = shooter.DistanceToUnit(&target);
    // Asks for the weapon in use; VehicleFireEffectEstimate sets secondaryWeapon and activeMgId
    // beforehand to steer it.
    s.antiTankKind = shooter.GetWeapon(options.shooterView, &s.weaponId, &s.weaponClass);
    // Artillery leaves before the range test, with a flat value and only when approaching.
    if (s.weaponClass == kWeaponClassArtillery)
        return options.approach ? 0.2f : 0.0f;
    s.weapon = s.weaponId != kWeaponNone ? FindWeaponType(s.weaponId) : nullptr;
    if (s.weapon != nullptr) {
        // Approaching widens the range by 50 at both ends: a weapon for 20 to 500 is then judged
        // up to 550 and from any nearer distance. The far limit itself is already out of range.
        float minimum = s.weapon->minRange;
        if (options.approach)
            minimum = minimum - 50.0f;
        else if (shooter.IsVehicle() &&
                 (s.weaponClass == kWeaponClassGun || s.weaponClass == kWeaponClassRapidFireGun))
            minimum = std::max(minimum, 8.0f);
        if (s.distance < minimum)
            return 0.0f;
        if (s.distance >= s.weapon->maxRange + (options.approach ? 50.0f : 0.0f))
            return 0.0f;
        // A shooter the enemy has not identified is judged by the round its weapon type would be
        // expected to fire.
        if (options.shooterView == 1 && shooter.spotLevel < kSpotIdentified)
            s.kind = KindAsIdentified(*s.weapon, s.kind);
    }

    float e = target.IsArmoured(options.targetView) ? ArmouredTargetEffect(s) : SoftTargetEffect(s);
    // Applied before the cap, so a shooter with shaken morale can still reach the ceiling if the
    // raw effect is high enough.
    if (options.morale) {
        const int32_t level = shooter.MoraleLevel();
        if (level >= kMoraleBroken)
            e = e * 0.15f;
        else if (level == kMoralePanicked)
            e = e * 0.35f;
        else if (level == kMoralePinned)
            e = e * 0.8f;
    }
    return std::min(e, kEffectCeiling);
}

float VehicleFireEffectEstimate(Vehicle& vehicle, Unit& target, int32_t ammoKind, const EstimateOptions& options)
{
    // Both fields are overwritten below and must be back in place at the end, since this is only a
    // question about the real vehicle.
    const bool savedSecondary = vehicle.secondaryWeapon;
    const int32_t savedMg = vehicle.activeMgId;
    float mg = 0.0f;
    const bool judge = !options.approach;
    if (vehicle.HasUsableMachineGun(judge)) {
        const VehicleType& type = vehicle.Type();
        const float d = vehicle.DistanceToUnit(&target);
        const bool coax = vehicle.UsableCoaxialMachineGuns(judge) != 0;
        const bool hull = vehicle.CanFireHullMachineGun() != 0;
        const bool external = vehicle.UsableExternalMachineGuns(judge) != 0;
        const auto fits = [d](bool usable, int32_t id) { return usable && SmallArmsReach(id) > d; };
        // The order is the preference: a flame gun in reach first, then a heavy external gun
        // against armour, then coaxial, hull and external.
        int32_t chosen = kSmallArmsNone;
        if (fits(coax, type.coaxMgId) && IsFlameMg(type.coaxMgId))
            chosen = type.coaxMgId;
        else if (fits(hull, type.hullMgId) && IsFlameMg(type.hullMgId))
            chosen = type.hullMgId;
        else if (fits(external, type.externalMgId) && IsFlameMg(type.externalMgId))
            chosen = type.externalMgId;
        else if (fits(external, type.externalMgId) && type.externalMgId >= kHeavyMgId &&
                 target.IsArmoured(options.targetView))
            chosen = type.externalMgId;
        else if (fits(coax, type.coaxMgId))
            chosen = type.coaxMgId;
        else if (fits(hull, type.hullMgId))
            chosen = type.hullMgId;
        else if (fits(external, type.externalMgId))
            chosen = type.externalMgId;
        if (chosen != kSmallArmsNone) {
            vehicle.secondaryWeapon = true;
            vehicle.activeMgId = chosen;
            mg = FireEffectEstimate(vehicle, target, ammoKind, options);
        }
    }
    // The main gun has to be judged with the machine gun switched off, whatever the vehicle was
    // using.
    vehicle.secondaryWeapon = false;
    vehicle.activeMgId = savedMg;
    const float main = vehicle.HasWeapon(options.shooterView) ? FireEffectEstimate(vehicle, target, ammoKind, options)
                                                              : 0.0f;
    vehicle.secondaryWeapon = savedSecondary;
    // Each part is capped on its own, so the sum can reach twice kEffectCeiling.
    return mg + main;
}

// Weights the turret, the upper hull and the lower hull, in that order; each set adds up to about
// 1. The casemate case comes first, so hullDown does not alter its weights and the split follows
// the hit chance and the side share.
void ArmourProfileWeights(bool casemate, bool hullDown, bool turretRow, float hitChance, float hullSide,
                          float (&weights)[3])
{
    if (casemate) {
        const float k = KillProbabilityCurve(hitChance, hullSide);
        weights[0] = 0.0f, weights[1] = k, weights[2] = 1.0f - k;
    } else if (hullDown && turretRow) {
        weights[0] = 0.73684f, weights[1] = 0.26316f, weights[2] = 0.0f;
    } else if (hullDown) {
        weights[0] = 0.0f, weights[1] = 1.0f, weights[2] = 0.0f;
    } else if (turretRow) {
        weights[0] = 0.33333f, weights[1] = 0.53333f, weights[2] = 0.13333f;
    } else {
        weights[0] = 0.0f, weights[1] = 0.83333f, weights[2] = 0.16667f;
    }
}

ArmourProfileCheck gArmourProfileCheck;

namespace {

// Everything a profile is worked out from, as bits: the two units' places,
// the target's bearings, tilt and records as the asking side knows them, and
// the question's own terms. The same bits give the same profile.
struct ProfileKey {
    // Compared as addresses only. A record changed in place looks the same, which is why the memo
    // also watches the database generation.
    std::array<const void*, 3> records{};  // the target, its records as known and its own
    // Floats are kept as bits, so the match is exact; 0 and -0 differ, which costs a fresh
    // computation and nothing more. Any new input of WorkOutArmourProfile has to be added here, or
    // old profiles would be returned for it.
    std::array<uint32_t, 16> words{};
    bool operator==(const ProfileKey&) const = default;
};

// The profiles last worked out, by their inputs: the ratings ask one again
// for each round the shooter carries, and again a tick later for a pair
// that has not moved.
struct ProfileMemo {
    // SlotFor masks with kSlots - 1, which covers every slot only for a power of two.
    static constexpr size_t kSlots = 1024;  // a power of two
    struct Slot {
        bool kept = false;
        ProfileKey key;
        ArmourProfile profile;
    };
    uint32_t generation = 0;
    std::array<Slot, kSlots> slots;

    // Gives the one slot a key can occupy; the caller still has to compare the whole key, as
    // different keys may share it. The next such key overwrites the slot, so profiles are copied
    // out rather than referenced.
    Slot& SlotFor(const ProfileKey& key)
    {
        if (generation != gGameDatabaseGeneration) {
            // The records behind the pointers may have changed.
            for (Slot& slot : slots)
                slot.kept = false;
            generation = gGameDatabaseGeneration;
        }
        uint64_t hash = 0;
        for (const void* p : key.records)
            hash = (hash ^ reinterpret_cast<uintptr_t>(p)) * 0x9e3779b97f4a7c15ull;
        for (const uint32_t w : key.words)
            hash = (hash ^ w) * 0x9e3779b97f4a7c15ull;
        // Uses high bits of the product, which depend on more of the input than the low ones do.
        return slots[(hash >> 40) & (kSlots - 1)];
    }
};
ProfileMemo gProfileMemo;

bool SameProfile(const ArmourProfile& a, const ArmourProfile& b)
{
    if (a.count != b.count)
        return false;
    // Compares only the entries in use, bit for bit; those past count hold nothing of meaning.
    const auto n = static_cast<size_t>(a.count) * sizeof(float);
    return std::memcmp(a.armour, b.armour, n) == 0 && std::memcmp(a.share, b.share, n) == 0 &&
           std::memcmp(a.perCalibre, b.perCalibre, n) == 0;
}

// Copies what a profile fills: its count and the entries up to it.
void TakeProfile(const ArmourProfile& from, ArmourProfile& out)
{
    out.count = from.count;
    for (int32_t i = 0; i < from.count; ++i) {
        out.armour[i] = from.armour[i];
        out.share[i] = from.share[i];
        out.perCalibre[i] = from.perCalibre[i];
    }
}

void WorkOutArmourProfile(Vehicle& t, const VehicleType& applicable, Unit& shooter, bool approach, float hitChance,
                          bool hullDown, ArmourProfile& out, float calibre, float sz, float reach);

}  // namespace

void ArmourProfileAgainst(Unit& target, int32_t view, Unit& shooter, bool approach, float hitChance, bool hullDown,
                          ArmourProfile& out, float calibre)
{
    auto* t = target.AsVehicle();
    // out is left untouched for anything but a vehicle, so the caller's profile must already be in
    // a valid state.
    if (t == nullptr)
        return;
    // Folded in before the key is built, so a dug-in vehicle shares its profile with the same
    // vehicle hull down.
    hullDown = hullDown || t->dugIn;
    if (calibre <= 0.0f)
        calibre = 75.0f;
    const VehicleType& applicable = t->EffectiveVehicleType(view);
    const float sz = shooter.Elevation();
    // At least 10, so the aim point behind the target stays clear of its centre. Without approach
    // it is 0 and unused.
    const float reach = approach ? std::max(shooter.DistanceToUnit(&target), 10.0f) : 0.0f;
    ProfileKey key;
    key.records = {t, &applicable, &t->Type()};
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    // The hit chance weighs the rows of a casemate alone.
    key.words = {bits(t->x),           bits(t->y),      bits(t->Elevation()),
                 bits(t->heading),     bits(t->TurretBearing()),
                 bits(t->pitch),       bits(t->roll),   bits(shooter.x),
                 bits(shooter.y),      bits(sz),        bits(reach),
                 bits(t->IsCasemate() ? hitChance : 0.0f),
                 bits(calibre),        static_cast<uint32_t>(t->typeIndex),
                 static_cast<uint32_t>(t->side == SideByte::kGerman),
                 (approach ? 1u : 0u) | (hullDown ? 2u : 0u)};
    ProfileMemo::Slot& slot = gProfileMemo.SlotFor(key);
    if (slot.kept && slot.key == key) {
        // With the check enabled, each reuse is worked out again and compared; the stored profile
        // is still the one returned.
        if (gArmourProfileCheck.enabled) {
            ++gArmourProfileCheck.reused;
            ArmourProfile plain;
            WorkOutArmourProfile(*t, applicable, shooter, approach, hitChance, hullDown, plain, calibre, sz, reach);
            if (!SameProfile(plain, slot.profile))
                ++gArmourProfileCheck.mismatches;
        }
        TakeProfile(slot.profile, out);
        return;
    }
    // A fresh profile rather than out, so nothing the caller left there gets into the memo.
    ArmourProfile worked;
    WorkOutArmourProfile(*t, applicable, shooter, approach, hitChance, hullDown, worked, calibre, sz, reach);
    slot.kept = true;
    slot.key = key;
    slot.profile = worked;
    TakeProfile(worked, out);
}

namespace {

void WorkOutArmourProfile(Vehicle& target, const VehicleType& applicable, Unit& shooter, bool approach,
                          float hitChance, bool hullDown, ArmourProfile& out, float calibre, float sz, float reach)
{
    Vehicle* t = &target;
    const bool casemate = t->IsCasemate();
    const bool turretRow = applicable.hasTurretArea != 0;
    // The plates are rated against a fixed kind of round, not the one fired. The round is
    // therefore not in the key, and one profile serves all the shooter's rounds.
    const int32_t ammo = casemate ? kAmmoHe : kAmmoAp;
    const float sx = shooter.x;
    const float sy = shooter.y;

    // Where each entry's hit comes from and which plate it meets; the shares
    // come first, as no reader looks at the armour of a plate no hit meets.
    struct Entry {
        int32_t location = kHitTurret;
        int32_t facing = kFacingFront;
        int32_t point = 0;  // 0 the shooter, else 1 + the location aimed from behind
    };
    Entry entries[kArmourProfileEntries];
    // Index 0 is the shooter; 1 to 3 are filled in for an approach, one for each location.
    float px[1 + 3] = {sx};
    float py[1 + 3] = {sy};
    const auto place = [&](int32_t entry, int32_t location, int32_t facing, int32_t point, float share) {
        entries[entry] = Entry{location, facing, point};
        out.share[entry] = share;
    };

    float hullSide = 0.0f;
    // Entries 0 to 2 hold the face turned to the shooter and 3 to 5 the side. A side share of 0.3
    // splits a location into 0.7 and 0.3.
    for (int32_t location = kHitTurret; location <= kHitLowerHull; ++location) {
        float side = 0.0f;
        const ::HitFacing facing = t->HitFacing(sx, sy, location == kHitTurret, true, &side);
        if (location == kHitUpperHull)
            hullSide = side;
        // The turret counts only if the type has a turret area, and the lower hull only when not
        // hull down; the upper hull always counts.
        const bool exposed = location == kHitTurret ? turretRow : location == kHitUpperHull || !hullDown;
        place(location, location, facing, 0, exposed ? 1.0f - side : 0.0f);
        place(location + 3, location, kFacingSide, 0, exposed ? side : 0.0f);
    }
    out.count = 6;
    if (approach) {
        // Aimed from straight behind the turret and the hull.
        for (int32_t location = kHitTurret; location <= kHitLowerHull; ++location) {
            const float bearing = (location == kHitTurret ? t->TurretBearing() : t->heading) * 0.017453292f;
            // Steps back along the bearing: a hull at (100, 50) with heading 0 and a reach of 60
            // is aimed at from (40, 50).
            px[1 + location] = t->x - reach * std::cos(bearing);
            py[1 + location] = t->y - reach * std::sin(bearing);
            const bool exposed = location == kHitTurret ? turretRow : location == kHitUpperHull || !hullDown;
            place(location + 6, location, kFacingRear, 1 + location, exposed ? 1.0f : 0.0f);
        }
        out.count = 9;
    }

    float weights[3];
    // Must follow the loop above, which finds the hull's side share that the casemate split needs.
    ArmourProfileWeights(casemate, hullDown, turretRow, hitChance, hullSide, weights);

    // What every plate question asks alike, asked once: the records, and per
    // aim point its elevation and its bearings off the turret and the hull.
    PlateHit hit;
    hit.applicable = &applicable;
    hit.own = &t->Type();
    hit.ownTypeIndex = t->typeIndex;
    hit.sideByteZero = t->side != SideByte::kGerman;
    hit.casemate = casemate;
    hit.hasTurret = t->HasTurret();
    hit.useElevation = true;
    // No entry has this point, so the first plate with a share always works out its elevation.
    int32_t asked = -1;
    float elevation = 0.0f;
    float bearings[2] = {};
    bool bearingKnown[2] = {};
    for (int32_t i = 0; i < out.count; ++i) {
        // Entries repeat the three locations in order, so i % 3 picks the weight of the location.
        out.share[i] = out.share[i] * weights[i % 3];
        // Skips the costly plate question, but still writes zeros so that copies and comparisons
        // find set values.
        if (out.share[i] == 0.0f) {
            out.armour[i] = 0.0f;
            out.perCalibre[i] = 0.0f;
            continue;
        }
        const Entry& e = entries[i];
        if (e.point != asked) {
            asked = e.point;
            elevation = t->ImpactElevationAngle(px[asked], py[asked], sz);
            bearingKnown[0] = bearingKnown[1] = false;
        }
        const int32_t row = e.location == kHitTurret ? 0 : 1;
        // The front and side entries share the shooter's aim point, so at most two bearings are
        // needed for all six.
        if (!bearingKnown[row]) {
            bearings[row] = t->BearingToPoint(px[asked], py[asked], row == 0, true);
            bearingKnown[row] = true;
        }
        hit.bearing = bearings[row];
        hit.elevation = elevation;
        float factor = 0.0f;
        PlateOutputs outputs;
        outputs.factor = &factor;
        const float armour = ArmourBehindPlate(hit, e.location, e.facing, true, calibre, 2, ammo, outputs, true);
        out.armour[i] = armour;
        // Undoes the factor that ArmourBehindPlate reports; a factor of 0 leaves the armour as it
        // is and avoids the division.
        out.perCalibre[i] = factor > 0.0f ? armour / factor : armour;
    }
}

}  // namespace

void ScaleEffectByRangeBand(Unit& shooter, float hitChance, Unit& target, float& effect)
{
    // Tungsten pays a tenth even with plenty of rounds, taken off after the cap.
    effect = std::min(effect, kEffectCeiling) * 0.9f;
    const int32_t n = shooter.ammunition[kAmmoTungsten];
    if (n >= 5)
        return;
    // The fewer rounds left, the better the chance has to be. With 2 rounds the band is 0.25 to
    // 0.5: a chance of 0.4 needs one ranging shot on this target, and 0.1 needs two, or the effect
    // falls to 0.45 of itself.
    float low, high;
    if (n <= 1)
        low = 0.4f, high = 0.7f;
    else if (n <= 3)
        low = 0.25f, high = 0.5f;
    else
        low = 0.15f, high = 0.4f;
    if (!(hitChance < high))
        return;
    // Reads the shooter's real target and ranging, so this must not run inside a TrialAim, which
    // overwrites both.
    const bool ranged = shooter.target == &target;
    if (hitChance >= low ? (shooter.rangingCount == 0 || !ranged) : (shooter.rangingCount <= 1 || !ranged))
        effect = effect * 0.45f;
}

namespace {

// Makes the target the shooter's, ranged in, for one computation.
class TrialAim {
public:
    // The old values are saved before the body changes them. Ranging is raised to 3 but never
    // lowered, so a better ranged shooter keeps its advantage.
    TrialAim(Unit& shooter, Unit& target) : shooter_(shooter), target_(shooter.target), ranging_(shooter.rangingCount)
    {
        shooter.target = &target;
        if (shooter.rangingCount < 3)
            shooter.rangingCount = 3;
    }
    ~TrialAim()
    {
        shooter_.target = target_;
        shooter_.rangingCount = ranging_;
    }
    // A copy would put the saved aim back a second time, perhaps over a newer one.
    TrialAim(const TrialAim&) = delete;
    TrialAim& operator=(const TrialAim&) = delete;

private:
    Unit& shooter_;
    Unit* target_;
    int16_t ranging_;
};

}  // namespace

void TrialShot(Unit& shooter, Unit& target, int32_t flightTicks, int32_t weaponClass, bool slowReload,
               int32_t ammoKind, float& dx, float& dy)
{
    // Has to be a named object: it restores the shooter only when the function returns, after the
    // deviation is worked out.
    TrialAim aim(shooter, target);
    shooter.ShotDeviation(true, false, &target, target.x, target.y, flightTicks, weaponClass, slowReload, ammoKind,
                          dx, dy);
}

float TrialHitChance(Unit& shooter, int32_t ammoKind, int32_t flightTicks, Unit& target, int32_t shooterView)
{
    TrialAim aim(shooter, target);
    return shooter.HitChance(ammoKind, flightTicks, &target, shooterView, 0);
}

void FuzzifyEffectValue(FuzzySet& set, float effect)
{
    // Neighbouring sets share their corners, so an effect leaves one as it enters the next: 0.15
    // lies half in set 1 and half in set 2.
    set.AddTrapezoid(0, effect, kOpenLow, kOpenLowInner, 0.0f, 0.05f);
    set.AddTrapezoid(1, effect, 0.0f, 0.05f, 0.05f, 0.25f);
    set.AddTrapezoid(2, effect, 0.05f, 0.25f, 0.25f, 2.0f);
    set.AddTrapezoid(3, effect, 0.25f, 1.95f, kOpenHighInner, kOpenHigh);
}

void FuzzifyExpectedEffect(Unit& shooter, FuzzySet& set, Unit& target, int32_t ammoKind, bool approach,
                           bool exposure, bool morale, float scale)
{
    EstimateOptions options;
    options.approach = approach;
    options.exposure = exposure;
    options.morale = morale;
    // The shooter is judged by its own records, the target as the other side knows it.
    options.shooterView = 0;
    options.targetView = 1;
    // The scale comes after the cap, so a factor above 1 can push the value past the ceiling.
    FuzzifyEffectValue(set, FireEffectEstimate(shooter, target, ammoKind, options) * scale);
}

void FuzzifyTargetValue(Unit& target, FuzzySet& set, bool doubled, bool identificationRequired)
{
    float v;
    // Without the target's class the value is a flat guess from what can be seen; aircraft are
    // always valued in full.
    if (!identificationRequired || target.spotLevel >= kSpotClassKnown || IsAircraft(target)) {
        v = target.EstimateValue(false, nullptr);
    } else if (target.IsInfantry()) {
        v = target.HasGun(false) ? 80.0f : 30.0f;
    } else if (auto* vehicle = target.AsVehicle()) {
        switch (vehicle->ApparentCategory(true)) {
        case kCategoryCasemate:
            v = 150.0f;
            break;
        case kCategorySoft:
            v = 40.0f;
            break;
        case kCategoryLightArmour:
            v = 90.0f;
            break;
        default:
            v = 175.0f;
            break;
        }
    } else {
        v = 30.0f;
    }
    // Despite the name, the factor is 2.5: an unidentified gun crew goes from 80 to 200.
    if (doubled)
        v = v * 2.5f;
    // The upper two sets overlap widely and need not add up to 1: a value of 80 is 0.8 in set 1
    // and about 0.43 in set 2.
    set.AddTrapezoid(0, v, kOpenLow, kOpenLowInner, 3.0f, 50.0f);
    set.AddTrapezoid(1, v, 3.0f, 50.0f, 50.0f, 200.0f);
    set.AddTrapezoid(2, v, 50.0f, 120.0f, kOpenHighInner, kOpenHigh);
}
