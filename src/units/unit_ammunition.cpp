/*
 * Fills and refills a unit's ammunition, and resets the unit between battles. AllocateAmmunition
 * splits a full load among the ammunition kinds by the weapon's mix, with random variation.
 * ReplenishAmmunition works out a goal from the side's resupply setting and scales a fresh
 * allocation down to it. Both take load and weapon from TypeLoadAndWeapon. ResetForBattle clears
 * orders and timers first and derives the new aim time afterwards.
 */
#include <iterator>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kHollowChargeRound = 5;
constexpr int32_t kNoHighExplosiveBefore = 4409;
constexpr uint16_t kFlagNoEarlyHighExplosive = 0x2;

int32_t ShareOf(int32_t percent, int32_t load)
{
    // Adding 0.5 before truncating rounds to the nearest round: 40 percent of 42 is 16.8 and gives
    // 17.
    return TruncateToInt32(percent * 0.01 * load + 0.5);
}

int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}

// Caps and additions of the resupply settings 0..5, as shares of the load.
struct Resupply {
    double cap;
    double addition;
};
constexpr Resupply kResupply[] = {
    {1.0, 1.0},     // 0
    {1.0, 0.75},    // 1
    {1.0, 0.55},    // 2
    {0.75, 0.4},    // 3
    {0.5, 0.25},    // 4
    {0.33, 0.125},  // 5
};

const Resupply& ResupplyOf(int32_t setting)
{
    // An unknown setting gets the full resupply of setting 0.
    if (setting < 0 || setting >= static_cast<int32_t>(std::size(kResupply)))
        return kResupply[0];
    return kResupply[setting];
}

}  // namespace

void Unit::TypeLoadAndWeapon(int32_t& load, int32_t& weapon)
{
    // Both results are reset first, so an unknown kind or type yields load 0 and kWeaponNone, on
    // which ReplenishAmmunition gives up.
    load = 0;
    weapon = kWeaponNone;
    if (kind == kUnitKindVehicle) {
        if (const VehicleType* type = FindVehicleType(typeIndex)) {
            load = type->ammunitionLoad;
            weapon = type->mainWeapon;
        }
    } else if (kind == kUnitKindInfantry) {
        if (const InfantryType* type = FindInfantryType(typeIndex)) {
            load = type->ammunitionLoad;
            weapon = type->weapon;
        }
    }
}

void Unit::AllocateAmmunition(int16_t* counts, uint8_t* extra, int32_t mix)
{
    (void)extra;  // only a vehicle has extra counts to fill
    int32_t load = 0;
    int32_t weapon = kWeaponNone;
    TypeLoadAndWeapon(load, weapon);
    const WeaponType* w = FindWeaponType(weapon);
    int32_t c[kAmmoKinds] = {};
    // Observers and units without a known weapon carry the whole load as high explosive.
    if (weapon == kWeaponNone || w == nullptr || IsArtilleryObserver()) {
        c[kAmmoHe] = load;
    } else {
        // Stands in for a mix index outside the weapon's table.
        const AmmunitionMix none;
        const AmmunitionMix& m = mix >= 0 && mix < static_cast<int32_t>(std::size(w->mixes)) ? w->mixes[mix] : none;
        int32_t a = m.apPercent;
        // Shares of 0 and 100 are exact and get no variation; the clamp keeps the others from
        // turning into none or all.
        if (a >= 1 && a <= 99)
            a = Clamp(a + RandomInt(21) - 10, 1, 99);
        const bool hollowCharge = w->apRoundKind == kHollowChargeRound;
        if (a < 100 && hollowCharge) {
            const int32_t r = RandomInt(11) + 50;
            // Caps the hollow charge rounds at r by turning r back into a percentage. With load
            // 120, a = 60 and r = 55, the share of 72 is too many; a becomes 45, which gives 54
            // rounds. A share of 100 is exempt.
            if (ShareOf(a, load) > r)
                a = 100 * r / load;
        }
        const int32_t n = ShareOf(a, load);
        c[hollowCharge ? kAmmoHeat : kAmmoAp] = n;
        int32_t s = m.smokePercent;
        if (s >= 1 && s <= 99)
            s = Clamp(s + RandomInt(11) - 5, 1, 99);
        c[kAmmoSmoke] = ShareOf(s, load);
        int32_t k = 0;
        switch (TungstenAvailability(m.tungstenCode, side == SideByte::kGerman, Nationality())) {
        case 1:
            k = RandomInt(8) - 5;
            break;
        case 2:
            k = RandomInt(6) - 2;
            break;
        case 3:
            k = RandomInt(8) - 1;
            break;
        case 4:
            k = RandomInt(9);
            break;
        default:
            break;
        }
        // Negative draws mean no tungsten. Tungsten comes out of the armour-piercing rounds, so a
        // hollow charge weapon, whose kAmmoAp is still 0 here, gets none.
        k = Clamp(k, 0, c[kAmmoAp]);
        c[kAmmoTungsten] = k;
        c[kAmmoAp] -= k;
        // High explosive takes what is left: load 50 with 18 armour-piercing, 2 tungsten and 5
        // smoke leaves 25.
        c[kAmmoHe] = load - c[kAmmoAp] - c[kAmmoTungsten] - c[kAmmoHeat] - c[kAmmoSmoke];
        // Large anti-armour and smoke shares can overrun the load.
        if (c[kAmmoHe] < 0)
            c[kAmmoHe] = 0;
        // Before that date these weapons carry the high explosive share as armour-piercing, so the
        // total stays the same.
        if ((w->weaponFlags & kFlagNoEarlyHighExplosive) != 0 &&
            Context().Date() < kNoHighExplosiveBefore) {
            c[kAmmoAp] += c[kAmmoHe];
            c[kAmmoHe] = 0;
        }
    }
    for (int32_t i = 0; i < kAmmoKinds; ++i)
        counts[i] = static_cast<int16_t>(c[i]);
}

void Unit::ReplenishAmmunition()
{
    int32_t load = 0;
    int32_t weapon = kWeaponNone;
    TypeLoadAndWeapon(load, weapon);
    if (load <= 0)
        return;
    int32_t total = 0;
    for (int16_t count : ammunition)
        total += count;
    const Resupply& r = ResupplyOf(Context().ResupplySetting(SideIndexOf(side)));
    const int32_t cap = r.cap == 1.0 ? load : TruncateToInt32(r.cap * load);
    const int32_t addition = r.addition == 1.0 ? load : TruncateToInt32(r.addition * load);
    // With setting 4 and load 40, the cap is 20 and the addition 10, so a unit with 15 rounds gets
    // a goal of 20, not 25. A unit already at or above the goal loses nothing.
    const int32_t goal = total + addition < cap ? total + addition : cap;
    if (total >= goal)
        return;
    int16_t scratch[kAmmoKinds] = {};
    AllocateAmmunition(scratch, nullptr, AmmunitionMixIndex());
    int32_t after = 0;
    for (int32_t i = 0; i < kAmmoKinds; ++i) {
        // Scales the full-load allocation to the goal: 30 of 40 rounds becomes 15 for a goal of
        // 20.
        const int32_t scaled = TruncateToInt32(static_cast<double>(scratch[i]) * goal / load);
        // Counts are only raised. A kind above its share keeps its surplus, so the sum can pass
        // the goal.
        if (ammunition[i] < scaled)
            ammunition[i] = static_cast<int16_t>(scaled);
        after += ammunition[i];
    }
    // Past the full load, the counts are replaced by a new allocation instead of being trimmed.
    if (after > load)
        AllocateAmmunition(ammunition, nullptr, AmmunitionMixIndex());
}

bool Unit::ClearTargets()
{
    target = nullptr;
    orderedTarget = nullptr;
    pickedTarget = nullptr;
    fanaticismState = 0;
    // Besides the targets, the setup zone goes back to the side's default.
    setupZone = side == SideByte::kGerman ? 4 : 1;
    return false;
}

void Unit::ClearOrdersAndCountdowns()
{
    // orderedTarget is not touched here; ResetForBattle clears it separately.
    waypointCount = 0;
    target = nullptr;
    pickedTarget = nullptr;
    areaFire = false;
    areaFireVariant = false;
    speed = 0.0f;
    turnRate = 0.0f;
    reloadCountdown = 0.0f;
    decisionCountdown = 0;
    countdown = 0;
    spottingCountdown = 0;
    spottingCycle = 0;
    pauseCount = 0;
    commandDelay = 0.0f;
    stress = 0.0f;
    rangingCount = 0;
    shownElsewhere = false;
    hiddenFlag = false;
    hiding = false;
    aimTime = 0.0f;
}

void Unit::ResetForBattle()
{
    withdrawing = false;
    keepTarget = false;
    lastMovingTick = 0;
    recentFire = 0;
    tickCounter = 0;
    deadlineTick = kNoDeadline;
    firingTimer = 0.0f;
    for (int32_t i = 0; i < kUnitWeapons; ++i) {
        weaponStates[i] = 2;
        weaponCounters[i] = 0;
        weaponTimers[i] = 0;
    }
    // Unlike a unit placed anew, it keeps its damage, losses, height and
    // ammunition choice; and one that cannot move (a fixed gun, an
    // immobilised vehicle) stays where the enemy saw it.
    if (CanMove() || (kind == kUnitKindInfantry && !HasGun(false)))
        spotLevel = kSpotNone;
    orderedTarget = nullptr;
    ClearOrdersAndCountdowns();
    // Must follow the clearing, which zeroes aimTime and also the target, areaFire and
    // reloadCountdown this call reads.
    RecomputeAimTime();
    SetReactionDelay();
    // Casualties carry over, so the counted figure starts from them and not from zero.
    casualtiesCounted = static_cast<int16_t>(casualties);
}
