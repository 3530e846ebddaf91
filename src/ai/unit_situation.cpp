/*
 * Rates how a unit stands by fuzzy inference and gives two numbers, one for fire and one for
 * movement. EvaluateUnitSituation first has FuzzifyUnitInputs turn stress, distance, threat,
 * exposure and effect into fuzzy sets, then the two Infer functions chain these sets through the
 * rule tables, average the result and shift it by unit kind, terrain and phase of the battle.
 * Working values pass between the steps in the global gEvaluation, so one evaluation has to end
 * before the next begins. The input step can give the unit a target, and the inference reads that
 * target, so the order of the steps matters.
 */
#include "ai/unit_situation.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "ai/fire_decision.h"
#include "ai/fire_effect_estimate.h"
#include "ai/target_rating.h"
#include "foundation/random.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

int32_t gOpponentSide = 0;
bool gOpponentDefends = false;
// One shared instance: FuzzifyUnitInputs writes the threat sum and the last attacker,
// InferFirepowerValue the best effect. Both reset their fields before use, since the values of the
// unit rated before are still there.
EvaluationContext gEvaluation;

namespace {

// --- Rule tables: row = member of the set the rule is applied on, column =
// member of the argument set. Levels 0..6, 3 neutral.

constexpr uint8_t kThreatExposure[4 * 4] = {
    3, 3, 3, 3,  // threat 0; columns: exposure 0..3
    5, 4, 3, 3,  // 1
    6, 5, 3, 3,  // 2
    6, 5, 4, 3,  // 3
};
// A calm unit stays neutral whatever its exposure. Stress pulls the level down most where the
// exposure member is high, so stress 4 with exposure 3 gives 0, while exposure 0 leaves any stress
// at 3.
constexpr uint8_t kStressExposure[5 * 4] = {
    3, 3, 3, 3,  // stress 0; columns: exposure 0..3
    3, 3, 3, 2,  // 1
    3, 3, 2, 1,  // 2
    3, 2, 1, 0,  // 3
    3, 2, 1, 0,  // 4
};
constexpr uint8_t kDistanceEffect[4 * 4] = {
    3, 2, 1, 0,  // distance 0; columns: effect 0..3
    3, 2, 1, 0,  // 1
    2, 2, 1, 0,  // 2
    2, 2, 1, 0,  // 3
};
// The table is symmetric and its row and column 3 change nothing. Two levels below 3 give the
// smaller, two above 3 the larger, and levels on opposite sides offset each other as a + b - 3: 1
// with 5 gives 3, 2 with 5 gives 4.
constexpr uint8_t kCombineLevels[7 * 7] = {
    0, 0, 0, 0, 1, 2, 3,  // 0
    0, 1, 1, 1, 2, 3, 4,  // 1
    0, 1, 2, 2, 3, 4, 5,  // 2
    0, 1, 2, 3, 4, 5, 6,  // 3
    1, 2, 3, 4, 4, 5, 6,  // 4
    2, 3, 4, 5, 5, 5, 6,  // 5
    3, 4, 5, 6, 6, 6, 6,  // 6
};
constexpr uint8_t kStressThreat[5 * 4] = {
    3, 2, 2, 1,  // stress 0; columns: threat 0..3
    2, 2, 1, 1,  // 1
    2, 1, 1, 0,  // 2
    1, 1, 0, 0,  // 3
    0, 0, 0, 0,  // 4
};
constexpr uint8_t kExposureEffect[4 * 4] = {
    3, 2, 1, 0,  // exposure 0; columns: effect 0..3
    3, 2, 0, 0,  // 1
    2, 1, 0, 0,  // 2
    2, 1, 0, 0,  // 3
};
// Level plus standoff member.
constexpr uint8_t kAddLevels[4 * 4] = {
    0, 1, 2, 3,  // level 0; columns: standoff 0..3
    1, 2, 3, 4,  // 1
    2, 3, 4, 5,  // 2
    3, 4, 5, 6,  // 3
};

// The two numbers are the row and column counts of the table. They have to follow the table's
// dimensions, and the row set has to be the one named first.
constexpr FuzzyRule kRuleThreatExposure{kThreatExposure, 4, 4};
constexpr FuzzyRule kRuleStressExposure{kStressExposure, 5, 4};
constexpr FuzzyRule kRuleDistanceEffect{kDistanceEffect, 4, 4};
constexpr FuzzyRule kRuleCombineLevels{kCombineLevels, 7, 7};
constexpr FuzzyRule kRuleStressThreat{kStressThreat, 5, 4};
constexpr FuzzyRule kRuleExposureEffect{kExposureEffect, 4, 4};
constexpr FuzzyRule kRuleAddLevels{kAddLevels, 4, 4};

// The corners of one trapezoid on the input axis: membership rises from a1 to a2, is full up to a3
// and falls to a4. With a2 equal to a3 it is a triangle.
struct Corners {
    float a1, a2, a3, a4;
};

// Neighbouring members overlap so that one falls exactly where the next rises. A stress of 25 lies
// halfway between the peaks 15 and 35 and so belongs half to member 1 and half to member 2.
constexpr Corners kStressCorners[5] = {
    {kOpenLow, kOpenLowInner, 0, 5}, {0, 15, 15, 35}, {15, 35, 35, 65}, {35, 65, 65, 105},
    {65, 105, kOpenHighInner, kOpenHigh},
};
constexpr Corners kDistanceCorners[4] = {
    {kOpenLow, kOpenLowInner, 0, 200}, {0, 200, 200, 450}, {200, 450, 450, 2000},
    {450, 2000, kOpenHighInner, kOpenHigh},
};
// The input is a difference and may be negative; the first member is open to the low side, so a
// unit already inside its standoff counts fully as member 0.
constexpr Corners kStandoffCorners[4] = {
    {kOpenLow, kOpenLowInner, 0, 200}, {0, 200, 200, 600}, {200, 600, 600, 2000},
    {600, 2000, kOpenHighInner, kOpenHigh},
};
// The input is a sum over several attackers, so it can pass 1. A sum of 0.45 is half member 1 and
// half member 2.
constexpr Corners kThreatCorners[4] = {
    {kOpenLow, kOpenLowInner, 0, 0.2f}, {0, 0.2f, 0.2f, 0.7f}, {0.2f, 0.7f, 0.7f, 3},
    {0.7f, 3, kOpenHighInner, kOpenHigh},
};
// Listed from high input to low, unlike the tables around it: 0.95 and above is fully member 0,
// 0.1 and below fully member 3.
constexpr Corners kExposureCorners[4] = {
    {0.5f, 0.95f, kOpenHighInner, kOpenHigh}, {0.25f, 0.5f, 0.5f, 0.95f}, {0.1f, 0.25f, 0.25f, 0.5f},
    {kOpenLow, kOpenLowInner, 0.1f, 0.25f},
};
// Members 3..6 of the best effect.
constexpr Corners kBestEffectCorners[4] = {
    {kOpenLow, kOpenLowInner, 0.1f, 0.3f}, {0, 0.3f, 0.3f, 0.7f}, {0.3f, 0.7f, 0.7f, 1.5f},
    {0.7f, 1.5f, kOpenHighInner, kOpenHigh},
};

// firstMember shifts the numbering of the members. The best effect starts at 3, so that its lowest
// member falls on the neutral level of kCombineLevels.
template <size_t N>
FuzzySet Fuzzify(float x, const Corners (&corners)[N], int32_t firstMember = 0)
{
    FuzzySet set;
    for (size_t i = 0; i < N; ++i)
        set.AddTrapezoid(firstMember + static_cast<int32_t>(i), x, corners[i].a1, corners[i].a2, corners[i].a3,
                         corners[i].a4);
    return set;
}

// The first set selects the table row and the last the column. Swapping them matters for the
// tables that are not symmetric, and for the 5 by 4 ones it would also break the dimensions.
FuzzySet Combine(const FuzzySet& rows, const FuzzyRule& rule, const FuzzySet& columns)
{
    FuzzySet out;
    rows.CombineByRule(rule, columns, out);
    return out;
}

bool IsHeadquarters(Unit& unit)
{
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    return infantry != nullptr && infantry->IsHeadquarters(nullptr);
}

bool IsSquad(Unit& unit)
{
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    return infantry != nullptr && infantry->IsSquad();
}

// How far short of the objective the unit's kind likes to stop.
float Standoff(Unit& unit)
{
    // The result is subtracted from the distance to the objective. An armoured vehicle for which
    // HasWeapon(0) holds gets 300, so at distance 500 its standoff input is 200, the peak of
    // member 1.
    if (!unit.IsInfantry()) {
        if (!unit.IsArmoured(0))
            return 900.0f;
        return unit.HasWeapon(0) ? 300.0f : 550.0f;
    }
    // GetWeapon reports the class through the pointer. The start value sends a unit for which no
    // class is written into the first case, where the returned value decides.
    int32_t weaponClass = kWeaponClassNone;
    const int32_t antiTank = unit.GetWeapon(0, nullptr, &weaponClass);
    switch (weaponClass) {
    case kWeaponClassNone:
        if (antiTank != 0)
            return 150.0f;
        return IsHeadquarters(unit) ? 300.0f : 0.0f;
    case kWeaponClassRocketLauncher:
    case kWeaponClassFlamethrower:
        return 200.0f;
    case kWeaponClassGun:
    case kWeaponClassRapidFireGun:
        return 300.0f;
    case kWeaponClassMortar:
        return 350.0f;
    case kWeaponClassArtillery:
        return 500.0f;
    // A negative standoff adds to the distance: even at distance 0 the input is 100, half member 0
    // and half member 1, which keeps some push forward in the movement value.
    case kWeaponClassSniperRifle:
        return -100.0f;
    default:
        return 0.0f;
    }
}

// The sight line is traced only when an area has been ordered, so the coordinates are not read
// without one.
bool SeesOrderedAreaPoint(Unit& unit)
{
    return unit.orderedAreaFire && unit.TraceSightToPoint(unit.orderedAreaX, unit.orderedAreaY);
}

// The part of the battle gone, for a defender holding on: turn / last turn.
bool EarlyInBattle(float& share)
{
    UnitServices& services = GetUnitServices();
    const int32_t last = services.LastTurn();
    const int32_t turn = services.CurrentTurn();
    // Without a last turn there is nothing to divide by; share keeps the caller's value and the
    // callers then skip their scaling.
    if (last <= 0)
        return false;
    share = static_cast<float>(turn) / static_cast<float>(last);
    // The callers multiply by share + 0.25, which reaches 1 just at this limit, so the damping
    // fades out without a jump. With 30 turns, turn 10 gives a factor of about 0.58, turn 22 is
    // still early and turn 23 is not.
    return static_cast<float>(turn) < 0.75f * static_cast<float>(last);
}

// Copies the members that Vehicle adds, one by one, after CopyFrom has done the part common to
// units. A field added to Vehicle has to be added here too, or a trial copy would keep its
// default.
void CopyVehicleFields(Vehicle& to, const Vehicle& from)
{
    to.activeMgId = from.activeMgId;
    to.useMainGun = from.useMainGun;
    to.gunDestroyed = from.gunDestroyed;
    to.burningWreck = from.burningWreck;
    to.wrecked = from.wrecked;
    to.lostInEarlierBattle = from.lostInEarlierBattle;
    to.dugIn = from.dugIn;
    to.bogged = from.bogged;
    to.detourTried = from.detourTried;
    to.probingPathAhead = from.probingPathAhead;
    to.turretToRest = from.turretToRest;
    // The copy refers to the same passenger and towed unit as the original; they are not
    // duplicated.
    to.passenger = from.passenger;
    to.towedUnit = from.towedUnit;
    to.gunCrewShock = from.gunCrewShock;
    to.driverShock = from.driverShock;
    std::copy(std::begin(from.trackScroll), std::end(from.trackScroll), std::begin(to.trackScroll));
    to.smokeRadius = from.smokeRadius;
    std::copy(std::begin(from.mgAmmo), std::end(from.mgAmmo), std::begin(to.mgAmmo));
    to.motorSoundTimer = from.motorSoundTimer;
    to.wreckGunElevation = from.wreckGunElevation;
    to.wreckTurretTilt = from.wreckTurretTilt;
    std::copy(std::begin(from.mgTimer), std::end(from.mgTimer), std::begin(to.mgTimer));
    to.mgBurstInterval = from.mgBurstInterval;
    to.turretBearing = from.turretBearing;
    to.turretTurnStep = from.turretTurnStep;
    to.pitch = from.pitch;
    to.roll = from.roll;
    to.closeDefenceTimer = from.closeDefenceTimer;
    to.turretHoldTicks = from.turretHoldTicks;
    to.apparentKind = from.apparentKind;
    to.partlyIdentifiedType = from.partlyIdentifiedType;
    to.genericType = from.genericType;
    to.turningWhileMoving = from.turningWhileMoving;
    to.buttonedUp = from.buttonedUp;
    to.shockShown = from.shockShown;
    to.hitReport = from.hitReport;
    std::copy(std::begin(from.crewFigureTurn), std::end(from.crewFigureTurn), std::begin(to.crewFigureTurn));
    std::copy(std::begin(from.crewFigureTurnRate), std::end(from.crewFigureTurnRate),
              std::begin(to.crewFigureTurnRate));
    std::copy(std::begin(from.storedLinks), std::end(from.storedLinks), std::begin(to.storedLinks));
}

// The copy's target choice and the effect it would have.
Unit* FuzzifyTrialTargetEffect(Unit& copy, UnitSituationInputs& inputs, float scale)
{
    // The copy is made to stand still before it chooses, so the target is judged as if the unit
    // had halted. The real unit keeps its waypoints and speed.
    copy.waypointCount = 0;
    copy.speed = 0.0f;
    copy.movedWhileAiming = false;
    copy.AcquireTarget(1);
    Unit* target = copy.target;
    if (target == nullptr) {
        inputs.effect = FuzzySet::Single(0);
        return nullptr;
    }
    // A standard weapon doubles the factor on top of the close-range and ammunition factors. At
    // full scale a close-range factor of 0.5 thus becomes 1.0.
    const float factor = copy.HasStandardWeapon(false) ? 2.0f : 1.0f;
    const float s = copy.CloseRangeFactor(copy.DistanceToUnit(target)) * scale * factor;
    FuzzifyExpectedEffect(copy, inputs.effect, *target, copy.ChooseAmmunition(target, false), false, false, false,
                          s);
    // This is the real enemy, not a copy, so it stays valid after the trial copy is gone and can
    // be given to the original unit.
    return target;
}

}  // namespace

std::unique_ptr<Unit> MakeTrialCopy(Unit& unit)
{
    if (auto* infantry = dynamic_cast<Infantry*>(&unit)) {
        auto copy = std::make_unique<Infantry>();
        // The common unit fields come first and the fields of the class after them, here and for a
        // vehicle below.
        copy->CopyFrom(unit);
        CopyInfantryFields(*copy, *infantry);
        copy->moveMode = kMoveNone;
        return copy;
    }
    if (auto* vehicle = dynamic_cast<Vehicle*>(&unit)) {
        auto copy = std::make_unique<Vehicle>();
        copy->CopyFrom(unit);
        CopyVehicleFields(*copy, *vehicle);
        return copy;
    }
    return nullptr;
}

// The steps depend on each other: the loop over the attackers must run before the exposure, which
// is measured from the last attacker found, and the effect must be known before a target is handed
// to the unit.
void FuzzifyUnitInputs(Unit& unit, UnitSituationInputs& inputs, float d)
{
    inputs.stress = Fuzzify(unit.stress, kStressCorners);
    inputs.distance = Fuzzify(d, kDistanceCorners);
    inputs.standoff = Fuzzify(d - Standoff(unit), kStandoffCorners);

    gEvaluation.lastAttacker = nullptr;
    gEvaluation.threatSum = 0.0f;
    // Sums what the units aiming at this one would achieve. The attacker kept is the last in
    // iteration order, not the most dangerous.
    ForEachBattleUnit([&](Unit& u) {
        if (!u.inPlay || u.target != &unit)
            return;
        gEvaluation.threatSum =
            gEvaluation.threatSum + u.FireEffectEstimate(&unit, u.ChooseAmmunition(&unit, false), 1, 0, 1, 0, 0);
        gEvaluation.lastAttacker = &u;
    });
    inputs.threat = Fuzzify(gEvaluation.threatSum, kThreatCorners);

    // Armour does not look at the ground here: its exposure is fixed at member 1 whatever cover it
    // stands in.
    if (unit.IsArmoured(0) && !unit.IsInfantry()) {
        inputs.exposure = FuzzySet::Single(1);
    } else {
        Unit* a = gEvaluation.lastAttacker;
        // With an attacker known, the exposure is taken as seen from its position, height and
        // weapon; without one, it is estimated around the unit's own spot.
        const float e = a != nullptr
                            ? unit.ExposureAt(a->x, a->y, a->Elevation(), false, false, false, a->MainWeaponClass())
                            : unit.ExposureNear(unit.x, unit.y, false, true);
        inputs.exposure = Fuzzify(e, kExposureCorners);
    }

    float scale = 1.0f;
    // A squad's effect shrinks with its ammunition: 0 rounds leave 0.2, 6 give 0.52, and 15 or
    // more the full 1.0.
    if (IsSquad(unit))
        scale = std::min(0.2f + 0.8f * static_cast<float>(unit.ammunition[0]) / 15.0f, 1.0f);

    Unit* considered = nullptr;
    if (Unit* target = unit.target) {
        const float range = unit.DistanceToUnit(target);
        // A headquarters with a target nearer than 150 gets the top effect outright, without an
        // estimate.
        if (IsHeadquarters(unit) && range < 150.0f)
            inputs.effect = FuzzySet::Single(3);
        else
            FuzzifyExpectedEffect(unit, inputs.effect, *target, unit.ChooseAmmunition(target, false), false, false,
                                  false, unit.CloseRangeFactor(range) * scale);
        considered = target;
    } else if (unit.IsRiding(false) || unit.IsArtilleryObserver()) {
        // Riding units and observers without a target get no trial choice. An observer that sees
        // its ordered area counts as fully effective, the others as having no effect.
        inputs.effect = FuzzySet::Single(unit.IsArtilleryObserver() && SeesOrderedAreaPoint(unit) ? 3 : 0);
    } else if (std::unique_ptr<Unit> copy = MakeTrialCopy(unit)) {
        considered = FuzzifyTrialTargetEffect(*copy, inputs, scale);
        // Nothing of the original goes with the copy.
        copy->ReleaseTextureSet(false);
    } else {
        inputs.effect = FuzzySet::Single(0);
    }

    inputs.armouredDuel = considered != nullptr && unit.IsArmoured(0) && considered->HasGun(false);
    // The choice made on the copy is carried over to the real unit here. The Infer functions run
    // afterwards and read unit.target, so they already see it.
    if (considered != nullptr && (inputs.armouredDuel || unit.HasStandardWeapon(false))) {
        unit.SetTarget(considered, 0.0f, 0.0f, false, true);
        if (auto* vehicle = dynamic_cast<Vehicle*>(&unit))
            vehicle->useMainGun = true;
    }
}

// High threat and a good alternative target raise the value, while a strong effect on the present
// target, stress and repeated ranging lower it. The adjustments can carry it outside 0..6.
float InferFirepowerValue(Unit& unit, const UnitSituationInputs& inputs)
{
    if (unit.MobilityClass() <= 1 || unit.aimTime == kCannotFire)
        return 0.0f;

    gEvaluation.bestEffect = 0.0f;
    Unit* target = unit.target;
    // A present target worth at least 0.25 ends the search before it starts. The best effect then
    // stays 0, which is the neutral member 3 and leaves the rest of the inference unchanged.
    const bool enough = target != nullptr &&
                        unit.FireEffectEstimate(target, unit.ChooseAmmunition(target, false), 1, 0, 0, 0, 1) >= 0.25f;
    if (!enough) {
        ForEachBattleUnit([&](Unit& c) {
            // The present target is left out because it was just found too weak; fortifications,
            // unspotted enemies and riders are no candidates either.
            if (!c.inPlay || &c == unit.target || c.kind == kUnitKindFortification || !c.IsSpotted() ||
                c.IsRiding(true) || !unit.IsCandidateTarget(&c))
                return;
            if (!unit.IsInWeaponRange(unit.DistanceToUnit(&c), false, 0.5f) || unit.TraceSightToUnit(&c, nullptr))
                return;
            const float e = unit.FireEffectEstimate(&c, unit.ChooseAmmunition(&c, false), 1, 0, 0, 1, 0);
            gEvaluation.bestEffect = std::max(gEvaluation.bestEffect, e);
        });
    }
    const FuzzySet best = Fuzzify(gEvaluation.bestEffect, kBestEffectCorners, 3);

    // s1 and the best effect lie in 3..6 and can only push up; s2 and s3 lie in 0..3 and can only
    // pull down. s7 weighs the two halves: s5 at 1 and s6 at 5 cancel to 3.
    const FuzzySet s1 = Combine(inputs.threat, kRuleThreatExposure, inputs.exposure);
    const FuzzySet s6 = Combine(best, kRuleCombineLevels, s1);
    const FuzzySet s2 = Combine(inputs.stress, kRuleStressExposure, inputs.exposure);
    const FuzzySet s3 = Combine(inputs.distance, kRuleDistanceEffect, inputs.effect);
    const FuzzySet s5 = Combine(s2, kRuleCombineLevels, s3);
    const FuzzySet s7 = Combine(s5, kRuleCombineLevels, s6);
    float v = s7.AverageMember();

    const bool defends = gOpponentDefends;
    const bool concealed = unit.IsInConcealingTerrain(true);
    if (auto* vehicle = dynamic_cast<Vehicle*>(&unit)) {
        if (target == nullptr)
            v = v + 0.5f;
        if (!defends)
            v = v + 1.0f;
        if (vehicle->HasGun(false))
            v = v + (vehicle->HasTurret() ? 1.0f : 0.5f);
    } else if (IsSquad(unit)) {
        v = v - (defends ? 0.6f : 1.5f);
    } else if (IsHeadquarters(unit)) {
        v = v - (defends ? 0.6f : 0.3f);
    } else if (unit.IsArtilleryObserver()) {
        // The large negative value outweighs the later adjustments, so a concealed observer with
        // its ordered area in sight ends far below the other results.
        if (SeesOrderedAreaPoint(unit))
            v = concealed ? -9999.0f : v * 0.5f;
        else
            v = v * 0.75f;
    } else if (unit.HasStandardWeapon(true) && concealed) {
        // A defender with mobility class 2 and a target loses 1.2 + 0.5 = 1.7; an attacker without
        // a target loses 0.2.
        float k = defends ? (unit.MobilityClass() > 2 ? 0.6f : 1.2f) : 0.2f;
        if (target != nullptr)
            k = k + 0.5f;
        v = v - k;
    }
    // The damping comes before the two steps below, so the cover penalty and the ranging bonus
    // count in full even early in the battle.
    float share = 0.0f;
    if (defends && EarlyInBattle(share))
        v = v * (share + 0.25f);
    if (defends && unit.IsInfantry() && !concealed)
        v = v + 1.0f;
    // Three ranging counts take 1.5 off. The count matters only while there is a target.
    if (target != nullptr)
        v = v - 0.5f * static_cast<float>(unit.rangingCount);
    return v;
}

// Built like the fire value, but from stress with threat, exposure with effect, and the standoff;
// the further the unit is beyond its standoff, the higher the result.
float InferMovementValue(Unit& unit, const UnitSituationInputs& inputs)
{
    if (unit.MobilityClass() <= 1 || unit.aimTime == kCannotFire)
        return 0.0f;
    if (unit.IsVehicle()) {
        const int32_t terrain = unit.TerrainTypeHere();
        // Terrain types 36 to 44 return at once with a value far above the scale, before any
        // damping can reduce it.
        if (terrain >= 36 && terrain <= 44)
            return 9999.0f;
    }
    if (unit.IsArtilleryObserver()) {
        const int32_t turn = unit.Context().CurrentTurn();
        if (turn <= 3)
            return 0.0f;
        // The random number is drawn only on turns 4 to 6, so an observer's evaluation uses up
        // randomness on those turns and not on others.
        if (turn <= 6 && RandomInt(2) == 0)
            return 0.0f;
    }

    // t0 and t1 lie in 0..3, and in that corner of kCombineLevels the result does too. That is why
    // t2 fits the four rows of kAddLevels; the sum with the standoff then covers 0..6.
    const FuzzySet t0 = Combine(inputs.stress, kRuleStressThreat, inputs.threat);
    const FuzzySet t1 = Combine(inputs.exposure, kRuleExposureEffect, inputs.effect);
    const FuzzySet t2 = Combine(t0, kRuleCombineLevels, t1);
    const FuzzySet t3 = Combine(t2, kRuleAddLevels, inputs.standoff);
    float v = t3.AverageMember();

    const bool defends = gOpponentDefends;
    const bool concealed = unit.IsInConcealingTerrain(true);
    const bool hasTarget = unit.target != nullptr;
    if (unit.IsInfantry()) {
        if (IsSquad(unit))
            v = v + 0.15f;
        else if (IsHeadquarters(unit))
            v = v - 0.2f;
        else if (unit.HasStandardWeapon(true))
            v = v + (hasTarget || defends ? -0.9f : 0.3f);
        if (!hasTarget && !unit.areaFire)
            v = v + 0.5f;
        // A concealed observer firing on an area it sees starts again from 0 here, but the steps
        // for the attacking side further down can still add to it.
        if (unit.IsArtilleryObserver() && unit.areaFire && unit.TraceSightToPoint(unit.areaX, unit.areaY))
            v = concealed ? 0.0f : v * 0.5f;
        if (!concealed)
            v = v + 1.5f;
    } else if (auto* vehicle = dynamic_cast<Vehicle*>(&unit)) {
        if (!vehicle->HasGun(false) && vehicle->passenger == nullptr && vehicle->towedUnit == nullptr)
            v = v - 0.5f;
    }
    float share = 0.0f;
    if (defends) {
        if (EarlyInBattle(share))
            v = v * (share + 0.25f);
    } else {
        // These additions can stack: infantry in the open on a side that does not defend gets 1.5
        // here for its lack of cover on top of the 1.5 above, 3.0 in all.
        if (unit.Context().AttackerSide() == 2)
            v = v + 1.5f;
        if (unit.IsInfantry() && !concealed)
            v = v + 1.5f;
    }
    return v;
}

void EvaluateUnitSituation(Unit& unit, float d, float* firepower, float* movement)
{
    // A nested evaluation would overwrite the threat sum and last attacker of the outer one. The
    // check is active only in builds with assertions.
    assert(gEvaluation.depth == 0 && "an evaluation started inside another");
    ++gEvaluation.depth;
    UnitSituationInputs inputs;
    FuzzifyUnitInputs(unit, inputs, d);
    // In a duel the inference is skipped entirely, including the random draw of the movement
    // value. Either output pointer may be null, and its value is then not computed.
    if (inputs.armouredDuel) {
        if (firepower != nullptr)
            *firepower = 0.0f;
        if (movement != nullptr)
            *movement = 0.0f;
    } else {
        if (firepower != nullptr)
            *firepower = InferFirepowerValue(unit, inputs);
        if (movement != nullptr)
            *movement = InferMovementValue(unit, inputs);
    }
    --gEvaluation.depth;
}
