/*
 * Scores how worthwhile it is for a unit to fire at a candidate, from 0 to 1, by passing fuzzy
 * sets through small rule tables. RateTarget runs the steps: the target's value and threat give a
 * level, ammunition left and fire already drawn adjust it, and the weapon's effect is worked out
 * beside it before both are turned into one number. RateAmmunitionKinds repeats this for the kinds
 * of round carried and keeps the best, inside a scope that lets the threat and the drawn fire be
 * reused. Those answers, the index of aiming units and the scan state are globals, so results
 * depend on the open scope, the scan serial and the machine-gun flag.
 */
#include "ai/target_rating.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/fire_effect_estimate.h"
#include "foundation/float_bits.h"
#include "foundation/random.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

// The functions below only read this. The index of aiming units is trusted as long as serial
// stands still, so serial has to move on with each new scan or targets taken since would be
// missed.
FireScanContext gFireScan;
SharedRatingCheck gSharedRatingCheck;

namespace {

// --- Rule tables: row = member of the set the rule is applied on, column =
// member of the argument set.

constexpr uint8_t kValueThreat[3 * 5] = {
    0, 1, 2, 3, 4,  // V 0
    1, 2, 3, 4, 4,  // V 1
    2, 3, 4, 4, 4,  // V 2
};
// Used for smoke. Threat levels 0 to 2 give next to nothing here: value 1 against threat 2 gives
// 1, where the direct-fire table gives 3.
constexpr uint8_t kValueThreatArea[3 * 5] = {
    0, 0, 0, 3, 3,  // V 0
    0, 0, 1, 4, 4,  // V 1
    0, 0, 1, 4, 4,  // V 2
};
constexpr uint8_t kAmmunitionLevel[5 * 5] = {
    0, 0, 0, 1, 2,  // A 0
    0, 0, 2, 3, 4,  // A 1
    0, 1, 3, 4, 5,  // A 2
    1, 2, 3, 4, 5,  // A 3
    2, 3, 4, 5, 5,  // A 4
};
constexpr uint8_t kAmmunitionLevelArea[5 * 5] = {
    0, 0, 0, 1, 2,  // A 0
    0, 0, 2, 3, 4,  // A 1
    0, 1, 3, 4, 5,  // A 2
    0, 2, 3, 4, 5,  // A 3
    0, 3, 4, 5, 5,  // A 4
};
// The result never drops below 2, so an ordered target stays attractive however low its level:
// value 2 with level 0 still gives 4.
constexpr uint8_t kOrderedTarget[3 * 6] = {
    2, 2, 2, 3, 4, 5,  // V 0
    3, 3, 3, 3, 4, 5,  // V 1
    4, 4, 4, 4, 4, 5,  // V 2
};
constexpr uint8_t kSaturation[3 * 6] = {
    0, 1, 2, 3, 4, 5,  // saturation 0
    0, 0, 1, 2, 3, 4,  // 1
    0, 0, 1, 1, 2, 3,  // 2
};
constexpr uint8_t kFacing[3 * 6] = {
    0, 1, 2, 3, 4, 5,  // facing 0
    0, 0, 1, 2, 3, 4,  // 1
    0, 0, 0, 2, 3, 4,  // 2
};
constexpr uint8_t kAlert[4 * 6] = {
    0, 1, 2, 3, 4, 5,  // turn-away 0
    0, 0, 1, 2, 3, 5,  // 1
    0, 0, 1, 1, 2, 4,  // 2
    0, 0, 0, 1, 2, 4,  // 3
};
// Rows are the angle off the turret, columns the time member. A wide angle early in the hold (2,
// 2) gives the full 3; a small angle gives 0 at any time.
constexpr uint8_t kTurnAway[3 * 3] = {
    0, 0, 0,  // angle 0
    0, 1, 2,  // 1
    1, 2, 3,  // 2
};
// Effect 0 gives 0 whatever the stock, while effect 3 gives at least 3 even with ammunition level
// 0.
constexpr uint8_t kEffectAmmunition[4 * 5] = {
    0, 0, 0, 0, 0,  // effect 0
    0, 0, 1, 2, 3,  // 1
    0, 2, 3, 3, 4,  // 2
    3, 4, 4, 4, 4,  // 3
};
constexpr uint8_t kTimeToBear[3 * 5] = {
    0, 1, 2, 3, 4,  // time 0
    0, 1, 1, 2, 4,  // 1
    0, 0, 1, 1, 2,  // 2
};
constexpr uint8_t kGunArc[3 * 5] = {
    0, 1, 2, 3, 4,  // arc 0
    0, 0, 1, 2, 3,  // 1
    0, 0, 0, 1, 2,  // 2
};
// The results run from 0 to 8 and index kRatingValues, so this table, kDistance and that array
// have to keep the same nine levels.
constexpr uint8_t kWeaponAndTarget[5 * 6] = {
    0, 0, 0, 0, 0, 0,  // E 0
    0, 0, 0, 1, 2, 3,  // E 1
    0, 1, 2, 3, 4, 5,  // E 2
    0, 2, 3, 5, 6, 7,  // E 3
    0, 3, 5, 6, 7, 8,  // E 4
};
// Far leaves the rating alone, middle adds one and near adds two, up to 8: rating 3 becomes 3, 4
// or 5. Rating 0 gains one, and only when near, which is why DefuzzifyTargetRating tests for a
// zero rating before using this table.
constexpr uint8_t kDistance[9 * 3] = {
    1, 0, 0,  // rating 0; columns: near, middle, far
    3, 2, 1,  // 1
    4, 3, 2,  // 2
    5, 4, 3,  // 3
    6, 5, 4,  // 4
    7, 6, 5,  // 5
    8, 7, 6,  // 6
    8, 8, 7,  // 7
    8, 8, 8,  // 8
};
// Threat effect level by worth level: no effect, little, else 2, and 3 for a
// strong threat to something worth much.
constexpr uint8_t kThreatWorth[5 * 3] = {
    0, 0, 0,  // effect 0
    1, 1, 1,  // 1
    2, 2, 2,  // 2
    2, 2, 3,  // 3
    2, 2, 2,  // 4
};
// A threat close by counts two levels more (at most 4).
constexpr uint8_t kNearBoost[5 * 2] = {
    2, 0,  // effect 0; columns: near, not near
    3, 1,  // 1
    4, 2,  // 2
    4, 3,  // 3
    4, 4,  // 4
};

// The two numbers are the rows and columns of the table and must match its array. The rows must
// also cover the members of the set the rule is applied on, the columns those of the set passed
// in.
constexpr FuzzyRule kRuleValueThreat{kValueThreat, 3, 5};
constexpr FuzzyRule kRuleValueThreatArea{kValueThreatArea, 3, 5};
constexpr FuzzyRule kRuleAmmunitionLevel{kAmmunitionLevel, 5, 5};
constexpr FuzzyRule kRuleAmmunitionLevelArea{kAmmunitionLevelArea, 5, 5};
constexpr FuzzyRule kRuleOrderedTarget{kOrderedTarget, 3, 6};
constexpr FuzzyRule kRuleSaturation{kSaturation, 3, 6};
constexpr FuzzyRule kRuleFacing{kFacing, 3, 6};
constexpr FuzzyRule kRuleAlert{kAlert, 4, 6};
constexpr FuzzyRule kRuleTurnAway{kTurnAway, 3, 3};
constexpr FuzzyRule kRuleEffectAmmunition{kEffectAmmunition, 4, 5};
constexpr FuzzyRule kRuleTimeToBear{kTimeToBear, 3, 5};
constexpr FuzzyRule kRuleGunArc{kGunArc, 3, 5};
constexpr FuzzyRule kRuleWeaponAndTarget{kWeaponAndTarget, 5, 6};
constexpr FuzzyRule kRuleDistance{kDistance, 9, 3};
constexpr FuzzyRule kRuleThreatWorth{kThreatWorth, 5, 3};
constexpr FuzzyRule kRuleNearBoost{kNearBoost, 5, 2};

constexpr int32_t kRatingLevels = 9;
constexpr float kRatingValues[kRatingLevels] = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f};
// In ticks, 40 to the second: 6800 / 40 = 170 seconds, the point where the time set in
// FuzzifyTargetSaturation reaches its mildest member in full.
constexpr int32_t kAlertStart = 6800;

bool IsArmouredVehicle(Unit& unit, int32_t view) { return unit.IsVehicle() && unit.IsArmoured(view); }

// The unit fires its secondary weapon: a vehicle's machine gun, infantry's
// anti-tank items.
bool FiresSecondary(const Unit& unit) { return unit.secondaryWeapon; }

bool FiresMachineGun(const Unit& unit) { return unit.IsVehicle() && unit.secondaryWeapon; }

// The pair and what a decision changes between its ratings of the pair.
struct SharedRatingKey {
    // Units are compared by address, so a key means something only while both units live; the
    // scope's forgetting keeps it from outlasting the decision.
    const Unit* unit = nullptr;
    const Unit* target = nullptr;
    bool secondary = false;
    int32_t machineGun = 0;
    bool machineGunRating = false;
    bool operator==(const SharedRatingKey&) const = default;
};

// Anything that is not a vehicle gets machine gun 0. Area fire is left out of the key because the
// worth answers have a slot for each case.
SharedRatingKey KeyOf(Unit& unit, Unit& target)
{
    const Vehicle* vehicle = unit.AsVehicle();
    return SharedRatingKey{&unit, &target, unit.secondaryWeapon, vehicle != nullptr ? vehicle->activeMgId : 0,
                           gFireScan.machineGunRating};
}

template <typename Value>
struct SharedAnswer {
    // Key and value mean nothing until this is set.
    bool kept = false;
    SharedRatingKey key;
    Value value{};
};

struct SharedRatings {
    int32_t depth = 0;
    // Smoke skips the closeness boost, so the same pair can have two different worths.
    SharedAnswer<FuzzySet> worth[2];  // by area fire
    SharedAnswer<float> fireDrawn;

    void Forget()
    {
        // Clearing the flags is enough: a slot's key and value are read only when kept is set.
        worth[0].kept = worth[1].kept = false;
        fireDrawn.kept = false;
    }
};
SharedRatings gSharedRatings;

// The kept answer for the key, else the work's, kept when it drew nothing.
template <typename Value, typename Work, typename Same>
Value SharedAnswerOf(SharedAnswer<Value>& slot, const SharedRatingKey& key, Work&& work, Same&& same)
{
    // With no scope open nothing would ever forget an answer, so each call works it out afresh and
    // stores nothing.
    if (gSharedRatings.depth == 0)
        return work();
    if (slot.kept && slot.key == key) {
        // The kept value is returned even when the check disagrees. A second run that draws random
        // numbers counts as a mismatch too, since only answers without a draw are kept.
        if (gSharedRatingCheck.enabled) {
            ++gSharedRatingCheck.reused;
            const uint64_t before = RandomStepCount();
            const Value plain = work();
            if (RandomStepCount() != before || !same(plain, slot.value))
                ++gSharedRatingCheck.mismatches;
        }
        return slot.value;
    }
    // Reusing an answer that drew random numbers would skip those draws and shift the random
    // sequence for everything after it, so such an answer is returned but not stored.
    const uint64_t before = RandomStepCount();
    const Value value = work();
    if (RandomStepCount() == before) {
        slot.kept = true;
        slot.key = key;
        slot.value = value;
    }
    return value;
}

// Whether x's fire counts in what the target already draws.
bool AddsFireOn(const Unit& x, const Unit& unit, const Unit& target)
{
    // The rating unit's own fire is left out, so a target it already aims at does not look
    // saturated because of it.
    return x.target == &target && &x != &unit && x.inPlay && !x.areaFire;
}

EstimateOptions FireDrawnOptions()
{
    EstimateOptions options;
    options.exposure = true;
    options.morale = true;
    options.targetView = 1;
    return options;
}

float FireOn(Unit& x, Unit& target)
{
    // The choice may draw: it is made before the estimate, on its own.
    const int32_t ammunition = x.ChooseAmmunition(&target, false);
    return FireEffectEstimate(x, target, ammunition, FireDrawnOptions());
}

// The units of the list that aim at something, as a scan first asks: the
// fire each candidate draws is summed over those aiming at it alone, found
// in a chain of their target's bucket, in list order. While a unit scans, no
// unit takes or drops a target, comes into or out of play, or turns to or
// from area fire; a change of the list or a new scan makes it afresh.
struct AimingUnits {
    static constexpr size_t kBuckets = 256;
    // Place is the unit's position in the list, from which a plain walk can take over; next is an
    // index into entries, with -1 ending the chain.
    struct Entry {
        const Unit* target = nullptr;
        Unit* unit = nullptr;
        size_t place = 0;
        int32_t next = -1;
    };
    uint64_t scan = 0;
    // Starting at null makes the first lookup build the index, even while both serials are still
    // 0.
    const HandleList* list = nullptr;
    uint64_t changes = 0;
    std::vector<Entry> entries;
    int32_t first[kBuckets] = {};
    int32_t last[kBuckets] = {};

    static size_t BucketOf(const Unit* target)
    {
        // Addresses of units are multiples of the alignment, so dividing by it first keeps the
        // always-zero low bits from leaving buckets unused.
        return (reinterpret_cast<uintptr_t>(target) / alignof(Unit)) % kBuckets;
    }
};
AimingUnits gAimingUnits;

// Returns the index as it stands when scan, list and change count all match, and otherwise
// rebuilds it in one pass over the list. All three are needed: a new scan may see new targets in
// an unchanged list.
AimingUnits& AimingUnitsOf(HandleList& units)
{
    AimingUnits& aiming = gAimingUnits;
    if (aiming.scan == gFireScan.serial && aiming.list == &units && aiming.changes == units.Changes())
        return aiming;
    aiming.entries.clear();
    for (size_t b = 0; b < AimingUnits::kBuckets; ++b)
        aiming.first[b] = aiming.last[b] = -1;
    const std::span<Unit* const> all = GetUnitServices().UnitsIndex().Units(units);
    for (size_t i = 0; i < all.size(); ++i) {
        Unit* x = all[i];
        // The same conditions as in AddsFireOn, less those that depend on the pair being rated,
        // which the walk tests itself.
        if (x == nullptr || x->target == nullptr || !x->inPlay || x->areaFire)
            continue;
        // Links are indices rather than pointers because push_back may move the entries.
        const auto at = static_cast<int32_t>(aiming.entries.size());
        aiming.entries.push_back({x->target, x, i, -1});
        const size_t b = AimingUnits::BucketOf(x->target);
        // Appending at the tail keeps each chain in list order. If entries 0 and 3 share a bucket,
        // first is 0, entry 0 points to 3 and last becomes 3.
        if (aiming.last[b] < 0)
            aiming.first[b] = at;
        else
            aiming.entries[static_cast<size_t>(aiming.last[b])].next = at;
        aiming.last[b] = at;
    }
    aiming.scan = gFireScan.serial;
    aiming.list = &units;
    aiming.changes = units.Changes();
    return aiming;
}

// The units a plain walk of the list finds adding fire on the target.
std::vector<const Unit*> PlainlyAddingFire(const Unit& unit, const Unit& target)
{
    std::vector<const Unit*> found;
    ForEachBattleUnitWhere([&](const Unit& x) { return AddsFireOn(x, unit, target); },
                           [&](Unit& x) { found.push_back(&x); });
    return found;
}

// The fire the target already draws from the others aiming at it.
float FireDrawnBy(Unit& unit, Unit& target)
{
    float sum = 0.0f;
    const auto test = [&](const Unit& x) { return AddsFireOn(x, unit, target); };
    // Float addition depends on the order of the terms, so the chain and the plain walk must both
    // add in list order to give the same sum to the last bit.
    const auto add = [&](Unit& x) { sum = sum + FireOn(x, target); };
    HandleList* units = unit.Context().CurrentUnitList();
    // Outside a scan targets may change from one call to the next without the list changing, so
    // the index cannot be relied on and the list is walked.
    if (gFireScan.depth == 0 || units == nullptr) {
        // Most units aim elsewhere and are passed over by a few reads.
        ForEachBattleUnitWhere(test, add);
        return sum;
    }
    const AimingUnits& aiming = AimingUnitsOf(*units);
    std::vector<const Unit*> visited;
    for (int32_t k = aiming.first[AimingUnits::BucketOf(&target)]; k >= 0;) {
        const AimingUnits::Entry& entry = aiming.entries[static_cast<size_t>(k)];
        // Moving on here, before the tests, is what lets the continue below reach the next entry.
        k = entry.next;
        // Different targets can share a bucket, so the target is compared again; the test also
        // drops the rating unit itself.
        if (entry.target != &target || !test(*entry.unit))
            continue;
        if (gSharedRatingCheck.enabled)
            visited.push_back(entry.unit);
        add(*entry.unit);
        // The estimate may have altered the list. The sum so far is kept and the walk resumes just
        // past this unit: after place 12 it goes on from 13, so nobody already added is counted
        // twice.
        if (units->Changes() != aiming.changes) {
            // The list changed under the walk: on as the plain walk goes.
            ForEachBattleUnitFrom(entry.place + 1, test, add);
            return sum;
        }
    }
    if (gSharedRatingCheck.enabled) {
        ++gSharedRatingCheck.reused;
        if (visited != PlainlyAddingFire(unit, target))
            ++gSharedRatingCheck.mismatches;
    }
    return sum;
}

// Declared ahead because FuzzifyTargetWorth, outside the unnamed namespace, calls it before its
// definition.
void WorkOutTargetWorth(Unit& target, FuzzySet& out, Unit& unit, bool area);

}  // namespace

SharedRatingScope::SharedRatingScope()
{
    // Only the outermost scope clears: depth going from 0 to 1 here, and from 1 to 0 in the
    // destructor. An inner scope leaves the answers for the outer one.
    if (gSharedRatings.depth++ == 0)
        gSharedRatings.Forget();
}

SharedRatingScope::~SharedRatingScope()
{
    if (--gSharedRatings.depth == 0)
        gSharedRatings.Forget();
}

// --- The rating

void FuzzifyTargetWorth(Unit& target, FuzzySet& out, Unit& unit, bool area)
{
    out = SharedAnswerOf(
        gSharedRatings.worth[area ? 1 : 0], KeyOf(unit, target),
        [&] {
            FuzzySet worth;
            WorkOutTargetWorth(target, worth, unit, area);
            return worth;
        },
        SameSet);
}

namespace {

// Takes the first case that fits: aircraft get a fixed 3, infantry with anti-tank items are judged
// by the nearest hostile armour, and the rest by the effect expected on their victim weighed
// against what that victim is worth.
void WorkOutTargetWorth(Unit& target, FuzzySet& out, Unit& unit, bool area)
{
    out = FuzzySet();
    if (target.kind == kUnitKindAircraft) {
        out = FuzzySet::Single(3);
        return;
    }
    auto* infantry = target.AsInfantry();
    if (infantry != nullptr && infantry->antiTankItems > 0) {
        // Only vehicles are armoured: they alone are walked, in list order.
        Unit* nearest = nullptr;
        float nearestDistance = 0.0f;
        UnitServices& services = unit.Context();
        if (HandleList* units = services.CurrentUnitList(); units != nullptr) {
            for (Vehicle* x : services.UnitsIndex().Vehicles(*units)) {
                if (!x->inPlay || x->side == target.side || !x->IsArmoured(0))
                    continue;
                const float d = x->DistanceToUnit(&target);
                // The strict comparison keeps the earlier vehicle in the list when two are equally
                // near.
                if (nearest == nullptr || d < nearestDistance) {
                    nearest = x;
                    nearestDistance = d;
                }
            }
        }
        const WeaponType* item = FindWeaponType(infantry->antiTankItemKind);
        // Armour up to a fifth beyond the item's range still counts: with a range of 100, up to
        // 120. If none is that near, or the item kind is unknown, the infantry is judged like any
        // other target below.
        if (nearest != nullptr && item != nullptr && nearestDistance <= 1.2f * item->maxRange) {
            FuzzySet worth;
            FuzzifyTargetValue(*nearest, worth, false, true);
            // By kThreatWorth the 3 matters only against a vehicle of worth level 2, where the
            // result is 3; every other combination of these two levels gives 2.
            const FuzzySet threat = FuzzySet::Single(target.side == SideByte::kGerman ? 3 : 2);
            threat.CombineByRule(kRuleThreatWorth, worth, out);
            return;
        }
    }
    // The threat is measured against whoever the target aims at. An idle target is taken to
    // threaten the rating unit, except an idle artillery observer, who rates 0.
    Unit* victim = target.target;
    if (victim == nullptr) {
        if (target.IsArtilleryObserver()) {
            out = FuzzySet::Single(0);
            return;
        }
        victim = &unit;
    }
    FuzzySet worth;
    FuzzifyTargetValue(*victim, worth, target.target == &unit, false);
    FuzzySet threat;
    // A target that can neither move nor bring its victim into its fire arc is no threat, and the
    // closeness boost is skipped for it as well.
    if (target.CanMove() || target.IsUnitInFireArc(victim)) {
        // Both the ammunition choice and the estimate treat the target as standing still. The
        // speed is the unit's real state, so it must be put back before any way out of this block.
        const float savedSpeed = target.speed;
        target.speed = 0.0f;
        FuzzifyExpectedEffect(target, threat, *victim, target.ChooseAmmunition(victim, false), true, true, true,
                              1.0f);
        target.speed = savedSpeed;
        if (!area) {
            FuzzySet range;
            // Closeness is measured to the rating unit, even when the victim is another. Up to 10
            // the target is fully near and from 60 not near; at 35 it is half of each.
            const float d = target.DistanceToUnit(&unit);
            range.AddTrapezoid(0, d, kOpenLow, kOpenLowInner, 10.0f, 60.0f);
            range.AddTrapezoid(1, d, 10.0f, 60.0f, kOpenHighInner, kOpenHigh);
            FuzzySet boosted;
            threat.CombineByRule(kRuleNearBoost, range, boosted);
            threat = boosted;
        }
    } else {
        threat = FuzzySet::Single(0);
    }
    threat.CombineByRule(kRuleThreatWorth, worth, out);
}

}  // namespace

// Sets up thresholds c0 to c4 for the weapon, round and target, shrinks them for losses and for
// the turns left, then reads the round count x against them. Level 1 peaks at c1, 2 at c2, 3 at
// c3, and 4 is full from c4 on. Lower thresholds thus make the same stock look fuller.
void FuzzifyAmmunitionLeft(Unit& unit, int32_t ammoKind, Unit& target, FuzzySet& out)
{
    out = FuzzySet();
    const bool secondary = FiresSecondary(unit);
    float x;
    // Without a round count the supply is treated as ample. The range tests also guard the array
    // index below.
    if (secondary || ammoKind == kAmmoNone || ammoKind < 0 || ammoKind >= kAmmoKinds)
        x = 9999.0f;
    else
        x = static_cast<float>(unit.ammunition[ammoKind]);

    int32_t weaponId = kWeaponNone;
    int32_t weaponClass = kWeaponClassNone;
    unit.GetWeapon(0, &weaponId, &weaponClass);
    auto* infantry = unit.AsInfantry();
    const bool armouredTarget = IsArmouredVehicle(target, 1);

    // A negative c0 means there is no level 0 for this case; level 1 then takes the whole low end.
    float c0 = -99.0f, c1, c2, c3, c4;
    const auto set = [&](float a, float b, float c, float d) { c1 = a, c2 = b, c3 = c, c4 = d; };
    // A single charge already reaches level 4 while all turns remain.
    if (!secondary && weaponClass == kWeaponClassFlamethrower) {
        set(-2.0f, -1.0f, 0.0f, 1.0f);
    } else if (secondary || ammoKind == kAmmoNone || (infantry != nullptr && weaponId == kWeaponNone)) {
        if (infantry != nullptr && infantry->IsSquad())
            set(10.0f, 25.0f, 40.0f, 999.0f);
        else
            set(4.0f, 15.0f, 30.0f, 50.0f);
    } else if (ammoKind == kAmmoHe) {
        // Thresholds grow with the root of the rate of fire: at 6 rounds a minute q is 1 and level
        // 4 starts at 50, at 24 it is 2 and level 4 starts at 100. The floor of 0.25 keeps q above
        // zero, so the thresholds stay apart.
        const float q = std::sqrt(std::max(RoundsPerMinute(unit), 0.25f) / 6.0f);
        set(5.0f * q, 12.0f * q, 25.0f * q, 50.0f * q);
    } else if (ammoKind == kAmmoHeat && armouredTarget) {
        set(1.0f, 3.0f, 5.0f, 10.0f);
    } else if (ammoKind == kAmmoHeat) {
        // A vehicle takes its half load from its own type, never the
        // infantry table.
        int32_t load = 0;
        if (infantry != nullptr && infantry->Type() != nullptr)
            load = infantry->Type()->ammunitionLoad;
        else if (auto* vehicle = unit.AsVehicle())
            load = vehicle->Type().ammunitionLoad;
        // Half the load rounded up, then capped at 4: a load of 5 gives c1 = 3, a load of 10 gives
        // 4. HEAT against a soft target drops to level 0 when only 2 rounds are left.
        const int32_t half = (load + 1) / 2;
        c0 = 2.0f;
        set(static_cast<float>(std::min(half, 4)), 7.0f, 20.0f, 2000.0f);
    } else if (ammoKind == kAmmoSmoke) {
        set(-1.0f, 1.0f, 5.0f, 10.0f);
    } else if (!armouredTarget) {
        // Solid shot against anything but an armoured vehicle counts as level 0 at 15 rounds or
        // fewer.
        c0 = 15.0f;
        set(25.0f, 30.0f, 50.0f, 99.0f);
    } else if (ammoKind == kAmmoTungsten) {
        set(0.0f, 1.0f, 4.0f, 20.0f);
    } else {
        set(2.0f, 8.0f, 20.0f, 35.0f);
    }

    float scale = 1.0f;
    // A vehicle that cannot move has its thresholds halved: with c3 cut from 20 to 10, ten solid
    // shot against armour rate level 3 instead of mostly level 2.
    if (unit.IsVehicle() && !unit.CanMove()) {
        scale = 0.5f;
    } else if (infantry != nullptr && unit.casualties > 0) {
        const InfantryType* type = infantry->Type();
        const int32_t men = type != nullptr ? type->men : 0;
        // With 4 of 10 men left the scale is 0.4. A missing type or a type without men falls to
        // the floor of 0.01, which also keeps the thresholds from collapsing to zero.
        scale = men > 0 ? std::max(static_cast<float>(unit.MenRemaining()) / static_cast<float>(men), 0.01f) : 0.01f;
    }
    c1 = c1 * scale, c2 = c2 * scale, c3 = c3 * scale;
    // A negative c0 is only a marker and must stay as it is.
    if (c0 > 0.0f)
        c0 = c0 * scale;
    UnitServices& services = unit.Context();
    const int32_t last = services.LastTurn();
    // A battle without a last turn has all of it before it.
    const float left = last > 0 ? std::max(static_cast<float>(last - services.CurrentTurn() + 1) /
                                               static_cast<float>(last),
                                           0.01f)
                                : 1.0f;
    // Fewer turns to go call for fewer rounds: in turn 8 of 10, left is 3 / 10, so a threshold of
    // 20 becomes 6.
    c1 = c1 * left, c2 = c2 * left, c3 = c3 * left, c4 = c4 * left;
    // The turn factor is not applied to c0, so it could pass c1 late in a battle. It is held just
    // below, which keeps the slope between them rising: c0 = 15 with c1 = 7.5 becomes 7.425.
    if (c0 >= 0.99f * c1)
        c0 = 0.99f * c1;

    if (c0 > 0.0f) {
        out.AddTrapezoid(0, x, kOpenLow, kOpenLowInner, c0, c1);
        out.AddTrapezoid(1, x, c0, c1, c1, c2);
    } else {
        out.AddTrapezoid(1, x, kOpenLow, kOpenLowInner, c1, c2);
    }
    out.AddTrapezoid(2, x, c1, c2, c2, c3);
    out.AddTrapezoid(3, x, c2, c3, c3, c4);
    out.AddTrapezoid(4, x, c3, c4, kOpenHighInner, kOpenHigh);
}

// Lowers the level step by step: for fire already drawn, for turning the hull away from its front,
// and for swinging a held turret aside. An ordered target takes its level from its own table and
// skips all three.
void FuzzifyTargetSaturation(Unit& unit, Unit& target, const FuzzySet& value, const FuzzySet& level, FuzzySet& out)
{
    if (unit.orderedTarget == &target) {
        value.CombineByRule(kRuleOrderedTarget, level, out);
        return;
    }
    const float sum = SharedAnswerOf(
        gSharedRatings.fireDrawn, KeyOf(unit, target), [&] { return FireDrawnBy(unit, target); },
        [](float a, float b) { return SameBits(a, b); });
    // Saturation is fully 1 at k1 and fully 2 from k2. Armour drawing a summed effect of 4 is half
    // in each. The more stressed the infantry, the less fire it takes to count as saturated.
    float k1, k2;
    if (target.IsArmoured(1))
        k1 = 3.0f, k2 = 5.0f;
    else if (target.IsInfantry() && target.stress < 60.0f)
        k1 = 0.3f, k2 = 2.0f;
    else if (target.IsInfantry() && target.stress < 100.0f)
        k1 = 0.25f, k2 = 1.5f;
    else if (target.IsInfantry())
        k1 = 0.2f, k2 = 1.2f;
    else
        k1 = 0.3f, k2 = 1.2f;
    FuzzySet saturation;
    saturation.AddTrapezoid(0, sum, kOpenLow, kOpenLowInner, 0.0f, k1);
    saturation.AddTrapezoid(1, sum, 0.0f, k1, k1, k2);
    saturation.AddTrapezoid(2, sum, k1, k2, kOpenHighInner, kOpenHigh);
    saturation.CombineByRule(kRuleSaturation, level, out);

    auto* vehicle = unit.AsVehicle();
    // Units other than vehicles, and vehicles without a main weapon, keep the level after
    // saturation alone.
    if (vehicle == nullptr || !vehicle->HasWeapon(0))
        return;
    // A gun mounted to the rear faces away from the hull's heading.
    const float heading =
        vehicle->Type().mountDirection < 0 ? NormaliseHeading(vehicle->heading + 180.0f) : vehicle->heading;
    const float a = vehicle->AngleOffHeading(heading, target.x, target.y, true);
    const bool antiArmour = target.HasAntiArmourWeapon();
    const bool turret = vehicle->HasTurret();
    FuzzySet facing;
    // A turreted vehicle reaches facing 1 at most, one without a turret goes to 2: level 2 falls
    // to 1 or to 0. Against a target with an anti-armour weapon the falloff starts at a wider
    // angle, so turning towards it costs less.
    if (antiArmour && turret) {
        facing.AddTrapezoid(0, a, kOpenLow, kOpenLowInner, 40.0f, 130.0f);
        facing.AddTrapezoid(1, a, 40.0f, 130.0f, kOpenHighInner, kOpenHigh);
    } else if (antiArmour) {
        facing.AddTrapezoid(0, a, kOpenLow, kOpenLowInner, 30.0f, 110.0f);
        facing.AddTrapezoid(2, a, 30.0f, 90.0f, kOpenHighInner, kOpenHigh);
    } else if (turret) {
        facing.AddTrapezoid(0, a, kOpenLow, kOpenLowInner, 20.0f, 100.0f);
        facing.AddTrapezoid(1, a, 30.0f, 100.0f, kOpenHighInner, kOpenHigh);
    } else {
        facing.AddTrapezoid(0, a, kOpenLow, kOpenLowInner, 0.0f, 110.0f);
        facing.AddTrapezoid(2, a, 20.0f, 90.0f, kOpenHighInner, kOpenHigh);
    }
    FuzzySet faced;
    facing.CombineByRule(kRuleFacing, out, faced);
    out = faced;

    const bool reaches =
        antiArmour && target.IsInWeaponRange(target.DistanceToUnit(vehicle), false, 1.4f);
    // The hold on the turret is waived for an anti-armour target within reach, and for a secondary
    // weapon unless the machine gun is what is being rated.
    if (vehicle->turretHoldTicks > 0 && (!vehicle->secondaryWeapon || gFireScan.machineGunRating) &&
        vehicle->orderedTarget != &target && vehicle->IsArmoured(0) && vehicle->HasGun(false) && !reaches) {
        const float off = vehicle->AngleOffHeading(vehicle->TurretBearing(), target.x, target.y, true);
        FuzzySet angle;
        angle.AddTrapezoid(0, off, kOpenLow, kOpenLowInner, 25.0f, 45.0f);
        angle.AddTrapezoid(1, off, 25.0f, 45.0f, 45.0f, 90.0f);
        angle.AddTrapezoid(2, off, 45.0f, 70.0f, kOpenHighInner, kOpenHigh);
        // Seconds since the hold stood at its start: 6800 ticks left give 0, the strongest time
        // member; 3200 give 90, the middle one; near 0 ticks it approaches 170, where the hold no
        // longer weighs.
        const float seconds = static_cast<float>(kAlertStart - vehicle->turretHoldTicks) / 40.0f;
        FuzzySet time;
        time.AddTrapezoid(0, seconds, 90.0f, 170.0f, kOpenHighInner, kOpenHigh);
        time.AddTrapezoid(1, seconds, 15.0f, 90.0f, 90.0f, 170.0f);
        time.AddTrapezoid(2, seconds, kOpenLow, kOpenLowInner, 15.0f, 90.0f);
        FuzzySet turnAway;
        angle.CombineByRule(kRuleTurnAway, time, turnAway);
        FuzzySet alerted;
        turnAway.CombineByRule(kRuleAlert, out, alerted);
        out = alerted;
    }
}

// Turning and getting ready run side by side, so the longer of the two decides. Hull and turret
// rates add up for a turreted vehicle. At a combined rate of 1, a target 80.4 degrees off takes 80
// / 40 = 2 seconds.
float TimeToBearOnTarget(Unit& unit, Unit& target)
{
    float rate = unit.TurnRate();
    float bearing = unit.heading;
    if (auto* vehicle = unit.AsVehicle()) {
        bearing = vehicle->TurretBearing();
        if (vehicle->HasTurret())
            rate = rate + vehicle->TurretTraverseRate();
    }
    // The floor of 1 keeps the division below from meeting a zero rate; 40 turns the rate per tick
    // into one per second.
    rate = std::max(rate, 1.0f) * 40.0f;
    const float a = std::max(unit.AngleOffHeading(bearing, target.x, target.y, true) - 0.4f, 0.0f);
    return std::max(a / rate, unit.aimTime + unit.reloadCountdown);
}

// Weighs the expected effect by ammunition, then lowers it for the time needed to bear and for the
// angle off the gun's arc. Each step reads out and writes to a fresh set before replacing it.
void FuzzifyWeaponEffect(Unit& unit, Unit& target, int32_t ammoKind, const FuzzySet& ammunition, FuzzySet& out)
{
    FuzzySet effect;
    // Smoke is given a fixed small effect instead of an estimate.
    if (ammoKind == kAmmoSmoke)
        FuzzifyEffectValue(effect, 0.08f);
    else
        FuzzifyExpectedEffect(unit, effect, target, ammoKind, false, true, false, 1.0f);
    // The main gun's stock says nothing about the machine gun, so a fixed mix of levels 2 and 3
    // stands in for it.
    if (gFireScan.machineGunRating) {
        FuzzySet mg;
        mg.Accumulate(2, 0.4f, false);
        mg.Accumulate(3, 0.6f, false);
        effect.CombineByRule(kRuleEffectAmmunition, mg, out);
    } else {
        effect.CombineByRule(kRuleEffectAmmunition, ammunition, out);
    }
    if (unit.UsesWeapon95())
        return;

    // The first two seconds cost nothing. With 10 seconds to bear x is 8: fully time 1 as a rule,
    // but only 8 / 14 of it when the target aims at this unit, which softens the penalty.
    const float x = TimeToBearOnTarget(unit, target) - 2.0f;
    if (x > 0.0f) {
        const float l = target.target == &unit ? 14.0f : 8.0f;
        FuzzySet time;
        time.AddTrapezoid(0, x, kOpenLow, kOpenLowInner, 0.0f, l);
        time.AddTrapezoid(1, x, 0.0f, l, l, 25.0f);
        time.AddTrapezoid(2, x, l, 25.0f, kOpenHighInner, kOpenHigh);
        FuzzySet timed;
        time.CombineByRule(kRuleTimeToBear, out, timed);
        out = timed;
    }

    auto* vehicle = unit.AsVehicle();
    // The arc step applies to main guns of vehicles not mounted to the rear; other units keep the
    // effect as timed.
    if (vehicle == nullptr || !vehicle->HasGun(false) || vehicle->secondaryWeapon ||
        vehicle->Type().mountDirection < 0)
        return;
    // An anti-armour target within reach is not marked down for lying off the arc.
    if (target.HasAntiArmourWeapon() && target.IsInWeaponRange(target.DistanceToUnit(vehicle), false, 1.4f))
        return;
    FuzzySet arc;
    if (vehicle->HasTurret()) {
        const float a = vehicle->AngleOffHeading(vehicle->heading, target.x, target.y, true);
        // On the move the strongest arc penalty is complete at 100 degrees off the hull; standing
        // still it passes through the middle member at 80 and is complete only at 180.
        if (vehicle->speed != 0.0f) {
            arc.AddTrapezoid(0, a, kOpenLow, kOpenLowInner, 0.0f, 30.0f);
            arc.AddTrapezoid(2, a, 30.0f, 100.0f, kOpenHighInner, kOpenHigh);
        } else {
            arc.AddTrapezoid(0, a, kOpenLow, kOpenLowInner, 0.0f, 80.0f);
            arc.AddTrapezoid(1, a, 50.0f, 80.0f, 80.0f, 180.0f);
            arc.AddTrapezoid(2, a, 80.0f, 180.0f, kOpenHighInner, kOpenHigh);
        }
    } else {
        // The sign is needed here because the two sides have separate limits. The angle's size is
        // then compared with the limit of the side it lies on.
        const float signedAngle = vehicle->AngleOffHeading(vehicle->heading, target.x, target.y, false);
        const VehicleType& type = vehicle->Type();
        const float limit = static_cast<float>(signedAngle < 0.0f ? type.mountDirection : type.mountArcMinus);
        const float m = std::max(std::fabs(limit), 0.001f);
        const float a = std::fabs(signedAngle);
        arc.AddTrapezoid(0, a, kOpenLow, kOpenLowInner, 0.0f, m);
        // Starting 0.1 before m makes the two members overlap, so an angle exactly at the limit
        // still belongs to one of them.
        arc.AddTrapezoid(2, a, m - 0.1f, 180.0f, kOpenHighInner, kOpenHigh);
    }
    FuzzySet arced;
    arc.CombineByRule(kRuleGunArc, out, arced);
    out = arced;
}

// Joins weapon effect and target level, corrects for distance and averages the members into one
// number. A rating wholly in member 4 comes out at 0.5.
float DefuzzifyTargetRating(Unit& unit, const FuzzySet& level, const FuzzySet& weapon, Unit& target)
{
    FuzzySet rating;
    weapon.CombineByRule(kRuleWeaponAndTarget, level, rating);
    const bool mainWeapon = unit.HasWeapon(0);
    // A main weapon that rates zero skips the distance table, whose near column would lift it to
    // 1. Vehicles firing a machine gun skip it as well, while units without a main weapon go
    // through it even at zero.
    if (!FiresMachineGun(unit) && (!mainWeapon || rating.AverageMember() > 0.0f)) {
        float k1 = 30.0f, k2 = 75.0f;
        if (!mainWeapon && target.IsArmoured(1))
            k1 = 25.0f, k2 = 40.0f;
        const float d = unit.DistanceToUnit(&target);
        FuzzySet range;
        range.AddTrapezoid(0, d, kOpenLow, kOpenLowInner, 0.0f, k1);
        range.AddTrapezoid(1, d, 0.5f * k1, k1, k1, k2);
        range.AddTrapezoid(2, d, k1, k2, kOpenHighInner, kOpenHigh);
        FuzzySet ranged;
        rating.CombineByRule(kRuleDistance, range, ranged);
        rating = ranged;
    }
    return rating.AverageOfValues(kRatingValues, kRatingLevels);
}

// The threat and saturation steps can draw random numbers when choosing ammunition, so changing
// their order changes the random sequence. The ammunition set is used twice, for the level and for
// the weapon's effect.
float RateTarget(Unit& unit, Unit& target, int32_t ammoKind)
{
    const bool area = ammoKind == kAmmoSmoke;
    FuzzySet value;
    FuzzifyTargetValue(target, value, false, true);
    FuzzySet threat;
    FuzzifyTargetWorth(target, threat, unit, area);
    FuzzySet valueThreat;
    value.CombineByRule(area ? kRuleValueThreatArea : kRuleValueThreat, threat, valueThreat);
    FuzzySet ammunition;
    FuzzifyAmmunitionLeft(unit, ammoKind, target, ammunition);
    FuzzySet level;
    ammunition.CombineByRule(area ? kRuleAmmunitionLevelArea : kRuleAmmunitionLevel, valueThreat, level);
    FuzzySet adjusted;
    FuzzifyTargetSaturation(unit, target, value, level, adjusted);
    FuzzySet weapon;
    FuzzifyWeaponEffect(unit, target, ammoKind, ammunition, weapon);
    return DefuzzifyTargetRating(unit, adjusted, weapon, target);
}

void KeepBestTarget(Unit& unit, float& best, Unit& target, int32_t& bestKind, int32_t ammoKind)
{
    const float v = RateTarget(unit, target, ammoKind);
    // On a tie the kind tried earlier stays. As best starts at 0 in RateAmmunitionKinds, a kind
    // rated 0 is never picked there.
    if (v > best) {
        best = v;
        bestKind = ammoKind;
    }
}

float RateAmmunitionKinds(Unit& unit, Unit& target, int32_t& kind)
{
    // Held over all the ratings below, so threat and drawn fire are worked out once for the pair
    // unless they drew random numbers.
    const SharedRatingScope sharedRatings;
    const bool armoured = target.IsArmoured(1);
    auto* targetVehicle = target.AsVehicle();
    // An armoured casemate does not count as hard: with HE aboard, solid shot is not rated against
    // it, though HEAT still is.
    const bool hard = armoured && !(targetVehicle != nullptr && targetVehicle->IsCasemate());
    const bool he = unit.ammunition[kAmmoHe] > 0;
    const bool ap = unit.ammunition[kAmmoAp] > 0;
    float best = 0.0f;
    kind = kAmmoHe;
    if (he) {
        KeepBestTarget(unit, best, target, kind, kAmmoHe);
        // Against armour the solid shot gets the benefit of the doubt.
        if (ap && hard)
            best = best * 0.75f;
    }
    // With HE aboard, solid shot is rated only against hard targets, and against the reduced
    // score: HE at 0.5 stands at 0.375, so solid shot at 0.4 wins. If it rates 0.3, HE stays and
    // 0.375 is what the caller gets.
    if (ap && (!he || hard))
        KeepBestTarget(unit, best, target, kind, kAmmoAp);
    if (unit.ammunition[kAmmoTungsten] > 0 && hard)
        KeepBestTarget(unit, best, target, kind, kAmmoTungsten);
    if (unit.ammunition[kAmmoHeat] > 0 && (!he || armoured))
        KeepBestTarget(unit, best, target, kind, kAmmoHeat);
    return best;
}

void ChooseAmmoForTarget(Unit& unit)
{
    Unit* target = unit.target;
    if (target == nullptr || !unit.HasWeapon(0))
        return;
    auto* vehicle = unit.AsVehicle();
    // A vehicle not using its main gun keeps its loaded kind unless the target is a vehicle.
    if (vehicle != nullptr && !vehicle->useMainGun && !target->IsVehicle())
        return;
    int32_t kind = kAmmoHe;
    // Only the kind is wanted here; the rating itself is dropped.
    RateAmmunitionKinds(unit, *target, kind);
    unit.ammunitionKind = kind;
}
