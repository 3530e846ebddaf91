/*
 * Runs an infantry unit's part in the fighting, one short step at a time: reload and aim
 * countdowns, gunfire, observer fire, anti-tank items, close combat, assaults and minefield
 * breaching. FightStep is the entry point; target, morale, movement and firing arc decide how far
 * it gets and which of the other methods it calls. Gunfire waits until reloadCountdown and then
 * aimTime reach exactly zero, while assaults and breaching share assaultCooldown. Many chances are
 * rolled per call, so their rates depend on how often the step runs.
 */
#include <cmath>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/map_changes.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_detail.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

using namespace infantry_detail;

constexpr int32_t kDaisyChainSubtype = 6;
constexpr int32_t kAssaultFireKind = 8;
constexpr int32_t kGrenadeOpen = 99;
constexpr int32_t kGrenadeClosed = 100;
constexpr int32_t kChargeOpen = 101;
constexpr int32_t kChargeClosed = 102;
constexpr int32_t kStickGrenadeKind = 55;
constexpr int32_t kAntiTankAmmo = 3;
constexpr float kTick = 0.025f;
// One over 0.35: a throw covers 0.35 metres per tick, so 20 metres take 57 ticks after truncation.
constexpr float kTicksPerMetre = 2.85714286f;

// Stops at exactly zero instead of passing it, which lets callers test the result with == 0.0f. A
// value of 0.02 gives 0, and so does a negative one.
float CountDown(float seconds)
{
    return seconds > kTick ? seconds - kTick : 0.0f;
}

// A fully roofed armoured vehicle.
bool IsClosedVehicle(Unit* unit)
{
    auto* vehicle = VehicleOf(unit);
    return vehicle != nullptr && vehicle->IsArmoured(0) && vehicle->RoofOpenness(0) == 0;
}

bool IsCasemateVehicle(const Unit* unit)
{
    const auto* vehicle = VehicleOf(unit);
    return vehicle != nullptr && vehicle->IsCasemate();
}

// Both inside a building or both outside.
bool ShareBuildingState(Unit& a, Unit& b)
{
    return IsBuildingTerrain(a.TerrainTypeHere()) == IsBuildingTerrain(b.TerrainTypeHere());
}

// A cheap square test that callers follow with the true distance: with half at 15, a corner about
// 21 metres away still passes.
bool WithinBox(const Unit& a, const Unit& b, float half)
{
    return std::fabs(a.x - b.x) <= half && std::fabs(a.y - b.y) <= half;
}

// Puts back the target and area fire an anti-tank shot borrows.
class TargetGuard {
public:
    explicit TargetGuard(Unit& unit) : unit_(unit), target_(unit.target), areaFire_(unit.areaFire) {}
    ~TargetGuard()
    {
        unit_.target = target_;
        unit_.areaFire = areaFire_;
    }
    TargetGuard(const TargetGuard&) = delete;
    TargetGuard& operator=(const TargetGuard&) = delete;

private:
    Unit& unit_;
    Unit* target_;
    bool areaFire_;
};

}  // namespace

// --- The fighting step

void Infantry::FightStep()
{
    // A fortification as target ends the step here. The fire order is cancelled too, unless the
    // target is an ambush marker, which is kept.
    if (target != nullptr && target->kind == kUnitKindFortification && reloadCountdown >= 0.0f) {
        if (target->typeIndex != kFortAmbushMarker) {
            CancelFire(true);
            gUnitStateChanged = true;
        }
        return;
    }
    // Below zero the countdown is a separate wait that runs up towards zero. It needs a gun,
    // without which it is dropped at once, and it stands still at kMoralePinned or worse.
    if (reloadCountdown < 0.0f) {
        if (!HasGun(true)) {
            reloadCountdown = 0.0f;
            return;
        }
        if (MoraleLevel() >= kMoralePinned)
            return;
        const float before = -reloadCountdown;
        const float after = before > kTick ? before - kTick : 0.0f;
        reloadCountdown = -after;
        // Flags a change only when the whole minute changes: 120.0 to 119.975 goes from 2 to 1,
        // while 119.975 to 119.95 stays at 1.
        if (TruncateToInt32(before / 60.0f) != TruncateToInt32(after / 60.0f))
            gUnitStateChanged = true;
        return;
    }
    if (IsArtilleryObserver()) {
        if (areaFire)
            AdvanceFireTimers();
        return;
    }
    if (moveMode == kMoveSneak || (waypointCount > 0 && waypoints[0].moveKind == kMoveSneak))
        return;
    if (moveMode != kMoveCrawl)
        UseAntiTankWeapon();

    const float arc = IsHalted() ? 1.0f : 25.0f;
    float tx = 0.0f;
    float ty = 0.0f;
    const bool aimed = TargetPosition(&tx, &ty, nullptr);
    const bool inArc = aimed && IsPointInArc(heading, arc, tx, ty);
    const bool halted = moveMode == kMoveNone || !HasWeapon(0);
    // Reloading goes on with no aim point or with the target in the arc; a target outside the arc
    // holds the countdown.
    if (reloadCountdown > 0.0f && (!aimed || inArc) && halted) {
        reloadCountdown = CountDown(reloadCountdown);
        if (reloadCountdown == 0.0f && HasWeapon(0))
            gUnitStateChanged = true;
        if (aimTime == kCannotFire && reloadCountdown == 0.0f) {
            aimTime = 1.0f;
            gUnitStateChanged = true;
        }
    }
    if (inArc) {
        FightAtCloseRange();
        if (halted && moveMode != kMoveCrawl &&
            (moveMode == kMoveNone || FirepowerAtRange(DistanceToPoint(tx, ty), nullptr, 0, true) > 0.0f))
            FireWhenReady();
        AssaultVehicle();
    }
    const InfantryType* record = Type();
    if (record != nullptr && record->chargesFlag != 0)
        BreachMinefield();
}

// Adds one bar to the base test: a unit whose type has no main weapon, and for which GetWeapon
// returns 0, cannot engage an armoured vehicle that is buttoned up.
bool Infantry::CanEngageCurrentTarget(int32_t* ammoKindOut)
{
    if (!Unit::CanEngageCurrentTarget(ammoKindOut))
        return false;
    if (target == nullptr || !target->IsArmoured(1))
        return true;
    const auto* vehicle = VehicleOf(target);
    if (vehicle == nullptr || !vehicle->buttonedUp)
        return true;
    const InfantryType* record = Type();
    const bool noWeapon = record == nullptr || record->weapon == kWeaponNone;
    return !(noWeapon && GetWeapon(0, nullptr, nullptr) == 0);
}

void Infantry::FireWhenReady()
{
    if (reloadCountdown != 0.0f)
        return;
    ElevateGun();
    if (speed != 0.0f)
        movedWhileAiming = true;
    int32_t ammoKind = 0;
    if (aimTime == 0.0f && CanEngageCurrentTarget(&ammoKind) && CanFireMainWeapon()) {
        Fire(ammoKind);
        movedWhileAiming = false;
        SpendAmmunition(ammoKind);
    }
}

// Takes an observer's area fire through two countdowns, first reload, then aim. At zero it fires
// up to four rounds; before that it may fire single rounds as the aim time falls through 60 and
// 30.
void Infantry::AdvanceFireTimers()
{
    if (reloadCountdown > 0.0f) {
        reloadCountdown = CountDown(reloadCountdown);
        return;
    }
    const int32_t halfMinutes = TruncateToInt32(aimTime) / 30;
    // Giving back half a step before CountDown takes a whole one leaves a net 0.0125, so an
    // observer that is hiding, moving or unsighted needs twice as long.
    if (hiding || !IsHalted() || !TraceSightToPoint(areaX, areaY))
        aimTime += 0.0125f;  // the countdown runs at half speed
    aimTime = CountDown(aimTime);
    movedWhileAiming = false;

    int32_t ammoKind = 0;
    if (aimTime == 0.0f) {
        if (CanEngageCurrentTarget(&ammoKind)) {
            for (int32_t i = 0; i < 4; ++i) {
                Fire(ammoKind);
                SpendAmmunition(kAmmoHe);
                if (ammunition[0] == 0)
                    break;
            }
        }
        return;
    }
    int32_t weaponId = kWeaponNone;
    GetWeapon(0, &weaponId, nullptr);
    const WeaponType* weapon = FindWeaponType(weaponId);
    const int32_t response = weapon != nullptr ? weapon->fireClass : 0;
    if (response == 3)
        return;
    // Only two bands lead to a single round: 30 to 59 gives 1 and 60 to 89 gives 2. A fireClass of
    // 2 skips the earlier round.
    if (!(halfMinutes == 1 || (halfMinutes == 2 && response != 2)))
        return;
    // Fires only on the step that leaves the band: 60.0 falling to 59.975 turns 2 into 1. If the
    // view is blocked on that very step, the round is not made up later.
    if (TruncateToInt32(aimTime) / 30 >= halfMinutes || !CanEngageCurrentTarget(&ammoKind) ||
        !TraceSightToPoint(areaX, areaY))
        return;
    Unit* reference = nullptr;
    if (FindArtilleryReferencePoint(areaX, areaY, side, reference))
        return;
    Fire(ammoKind);
    SpendAmmunition(kAmmoHe);
}

// --- Anti-tank items

bool IsAssaultableVehicle(Unit* vehicle, Infantry* unit, const AntiTankContext& context)
{
    if (!vehicle->inPlay || vehicle->spotLevel < kSpotSeen || vehicle->side == unit->side || !vehicle->IsArmoured(0))
        return false;
    if (std::fabs(vehicle->x - unit->x) >= 120.0f || std::fabs(vehicle->y - unit->y) >= 120.0f)
        return false;
    if (!unit->TraceSightToUnit(vehicle, nullptr))
        return false;
    const float h = unit->HitChance(kAntiTankAmmo, 0, vehicle, 0, 0);
    // The current target needs only two thirds of the threshold and no roll: with a threshold of
    // 0.35, a chance of 0.24 is enough.
    if (vehicle == unit->target)
        return h >= context.threshold * 0.6667f;
    if (!(h >= context.threshold))
        return false;
    // Other vehicles face a roll as well: a hit chance of 0.5 passes when the roll is below 0.7.
    return h + 0.2f > RandomFraction();
}

bool IsGrenadeTarget(Unit* other, Infantry* unit, const AntiTankContext& context)
{
    if (!other->inPlay || other->spotLevel < kSpotSeen || other->kind == kUnitKindAircraft ||
        other->kind == kUnitKindFortification || other->side == unit->side || other->HasSurrendered() ||
        other->IsArmoured(0))
        return false;
    if (std::fabs(other->x - unit->x) >= 60.0f || std::fabs(other->y - unit->y) >= 60.0f)
        return false;
    if (!unit->TraceSightToUnit(other, nullptr))
        return false;
    if (context.inBuilding && IsBuildingTerrain(other->TerrainTypeHere()))
        return false;
    const float d = unit->DistanceToUnit(other);
    if (!(d < context.range) || d < 15.0f)
        return false;
    const float exposure = other->ExposureAt(unit->x, unit->y, unit->Elevation(), true, false, false, 1);
    // Weighs the enemy's numbers against own men and exposure. Twelve men against nine at an
    // exposure of 0.04 give 15 - 9 - 4 = 2, enough for the one-item floor of 0.
    const float score = 1.25f * static_cast<float>(other->MenRemaining()) -
                        static_cast<float>(unit->MenRemaining()) - 20.0f * std::sqrt(exposure);
    if (!(score >= context.scoreFloor))
        return false;
    return !AnyUnitNear(unit->side, other->x, other->y, 15.0f, nullptr);
}

// Looks for a victim on one tick in 120: first a vehicle, then, on a further roll, an unarmoured
// unit. More items in hand lower both bars, so three are spent more freely than one.
void Infantry::UseAntiTankWeapon()
{
    if (antiTankItems == 0 || tickCounter % 120 != 0)
        return;
    if (IsAmbushMarker(target) || MoraleLevel() >= kMoralePinned)
        return;
    if (RandomFloat(10.1f) < std::sqrt(stress) || (moveMode != kMoveNone && moveMode != kMoveStayHidden))
        return;
    // Stays set through the search, the shot and the backblast, so nothing may return before it is
    // cleared at the end.
    secondaryWeapon = true;
    constexpr float kThreshold[3] = {0.5f, 0.35f, 0.25f};
    constexpr float kScoreFloor[3] = {0.0f, -6.0f, -12.0f};
    const int32_t items = antiTankItems > 3 ? 3 : antiTankItems;
    AntiTankContext context;
    context.threshold = kThreshold[items - 1];
    Unit* victim = FirstUnitWhere(Context(), [&](Unit* u) { return IsAssaultableVehicle(u, this, context); });
    // The roll is drawn only when no vehicle was found and the item kind allows it, so reordering
    // these tests would shift the random sequence.
    if (victim == nullptr && antiTankItemKind != kStickGrenadeKind && RandomInt(3) == 0 && IsSpotted()) {
        context.inBuilding = IsBuildingTerrain(TerrainTypeHere());
        context.scoreFloor = kScoreFloor[items - 1];
        const WeaponType* item = FindWeaponType(antiTankItemKind);
        context.range = (item != nullptr ? item->maxRange : 0.0f) * 0.6667f;
        victim = FirstUnitWhere(Context(), [&](Unit* u) { return IsGrenadeTarget(u, this, context); });
    }
    if (victim != nullptr) {
        {
            // Fire takes no target argument, so the victim is put in target for this one call. The
            // inner block ends before the backblast, by which time the unit's own target is back.
            TargetGuard guard(*this);
            target = victim;
            areaFire = false;
            Fire(kAntiTankAmmo);
        }
        ApplyBackblast();
        --antiTankItems;
        gUnitStateChanged = true;
    }
    secondaryWeapon = false;
}

// --- Close combat

void Infantry::FightAtCloseRange()
{
    auto* enemy = InfantryOf(target);
    if (enemy == nullptr || !enemy->inPlay || enemy->surrendered || firingTimer != 0.0f ||
        !WithinBox(*this, *enemy, 15.0f) || !ShareBuildingState(*this, *enemy) ||
        heightAboveGround != enemy->heightAboveGround)
        return;
    const float d = DistanceToUnit(enemy);
    if (d > 15.0f)
        return;
    // The two pieces meet at 7.5 metres, where 2.4 * 0.5 is 1.2; at 10 metres the base is 0.8 and
    // at 15 it is zero. Values over 1 leave room for fatigue: at 50 the product is 1.2 * 0.85 =
    // 1.02.
    const float base = d <= 7.5f ? 1.2f : 2.4f * (1.0f - d / 15.0f);
    const float tired = std::fmax(1.0f - 0.003f * fatigue, 0.25f);
    if (!(RandomFraction() < base * tired) || !TraceSightToUnit(enemy, nullptr))
        return;

    // Credits this unit with the casualties below. It is a global, so every path from here must
    // reach the reset.
    gCreditedUnit = this;
    const float chance = 0.00055f * ExperienceFactor(1.0f, true);
    if (enemy->TakeCasualties(MenRemaining(), chance, false)) {
        Context().RaiseActivity(SideIndexOf(enemy->side), 99999);
        RecordSoundEvent(14);
        MaybeShout(7, 60, 0.5f, 4.0f);
        enemy->decisionCountdown = 0;
        if (enemy->MoraleLevel() < kMoraleShaken)
            enemy->SetStress(65.0f, false);
        if (enemy->spotLevel < kSpotIdentified) {
            enemy->spotLevel = kSpotIdentified;
            enemy->stateChanged = true;
        }
        // An enemy still able to fight identifies this unit in turn. inPlay is read again because
        // the casualties may have changed it.
        if (enemy->inPlay && enemy->MoraleLevel() < kMoralePanicked && !enemy->surrendered &&
            spotLevel < kSpotIdentified) {
            spotLevel = kSpotIdentified;
            gUnitStateChanged = true;
        }
    }
    if (hiding) {
        hiding = false;
        gUnitStateChanged = true;
    }
    if (enemy->inPlay && (enemy->target == nullptr || enemy->DistanceToUnit(enemy->target) > 15.0f)) {
        enemy->target = this;
        enemy->stateChanged = true;
    }
    gCreditedUnit = nullptr;
    if (IsInMotion(*this) && (d < 5.0f || AngleOffHeading(heading, enemy->x, enemy->y, true) > 24.0f)) {
        ClearWaypoints();
        StopMoving();
        gUnitStateChanged = true;
    }
}

// Gives a squad or headquarters a small chance per step to throw a grenade or charge at its
// target, vehicle or not. One probability is built up from all the factors and rolled once.
void Infantry::AssaultVehicle()
{
    Unit* victim = target;
    if (victim == nullptr || !victim->inPlay || victim->HasSurrendered() || firingTimer != 0.0f ||
        assaultCooldown != 0.0f || !(IsSquad() || IsHeadquarters(nullptr)) || !WithinBox(*this, *victim, 40.0f))
        return;
    const float d = DistanceToUnit(victim);
    if (d > 40.0f || !TraceSightToUnit(victim, nullptr))
        return;
    const bool charge = charges > 0 && d <= 20.0f && speed == 0.0f &&
                        (!victim->IsInfantry() || (victim->inPlay && victim->MoraleLevel() < kMoralePanicked &&
                                                   !victim->HasSurrendered()));
    float p;
    if (charge) {
        p = 0.002f;
    } else {
        // Full strength out to 20 metres, then falling to half at 40. Ten men at 30 metres get
        // 0.75 * 0.000475 * 10, about 0.0036 a step; fewer than three men count as three.
        p = std::fmin(1.5f - 0.025f * d, 1.0f) * 0.000475f * static_cast<float>(std::max(MenRemaining(), 3));
        if (!IsSquad())
            p *= 0.7f;
        if (IsUnarmed())
            p *= 0.333f;
    }
    // The chance shrinks with the victim's speed and is used up when speed * 40 reaches 4.5; half
    // that speed halves it.
    p *= 1.0f - 0.2222f * std::fabs(victim->speed * 40.0f);
    const bool closed = IsClosedVehicle(victim);
    if (closed) {
        p *= 1.0f - 0.007f * stress;
        const bool casemate = IsCasemateVehicle(victim);
        if (!charge) {
            if (d > 25.0f)
                return;
            p *= 0.12f * static_cast<float>(SkillLevel(1)) + 0.36f;
            if (casemate)
                p *= 0.5f;
        }
        // For a grenade the casemate factors combine to 0.5 * 3 = 1.5, the same as for other
        // closed vehicles; for a charge the full 3 counts.
        if (CanCarryCharges() && Type()->chargesFlag != 0)
            p *= casemate ? 3.0f : 1.5f;
    }
    if (!(RandomFraction() < p))
        return;
    float tx = victim->x;
    float ty = victim->y;
    float tz = victim->Elevation();
    TargetPosition(&tx, &ty, &tz);
    if (!victim->IsArmoured(0) && AnyUnitNear(side, tx, ty, 7.0f, nullptr))
        return;
    int32_t weapon;
    int32_t flight = TruncateToInt32(d * kTicksPerMetre);
    if (charge) {
        weapon = closed ? kChargeClosed : kChargeOpen;
        --charges;
        flight = TruncateToInt32(static_cast<float>(flight) * 1.4f);
    } else {
        weapon = closed ? kGrenadeClosed : kGrenadeOpen;
    }
    BattleEvent* event = CreateShotEvent(kAssaultFireKind, weapon, flight, 60, d);
    ResolveShot(event, kAssaultFireKind, weapon, 0, kAmmoHe, flight, flight + 140, tx, ty, tz);
    // Blocks a further throw here and in BreachMinefield, which FightStep may call next.
    assaultCooldown = 1.5f;
    if (moveMode != kMoveCrawl)
        weaponStates[0] = IsInMotion(*this) ? 8 : 9;
    hiding = false;
    gUnitStateChanged = true;
}

bool IsClearableMinefield(Unit* field, Infantry* unit)
{
    if (field->kind != kUnitKindFortification || field->side == unit->side || !field->inPlay ||
        field->spotLevel <= kSpotNone || field->typeIndex < 4 || field->typeIndex > kDaisyChainSubtype)
        return false;
    if (std::fabs(field->x - unit->x) > 25.0f || std::fabs(field->y - unit->y) > 25.0f)
        return false;
    return unit->DistanceToUnit(field) <= 25.0f;
}

// Clears one enemy minefield within reach on a rare roll. With ten men and no stress p is about
// 0.00033, or one step in 3000.
void Infantry::BreachMinefield()
{
    if (assaultCooldown != 0.0f)
        return;
    const float p = (1.0f - 0.008f * stress) * 0.8f * 0.000416667f * 0.1f * static_cast<float>(MenRemaining());
    if (!(RandomFraction() < p))
        return;
    Unit* field = FirstUnitWhere(Context(), [&](Unit* u) { return IsClearableMinefield(u, this); });
    if (field == nullptr)
        return;
    int32_t delay = 0;
    // The daisy chain subtype goes without a charge or a blast, so its delay stays 0. The others
    // cost a charge.
    if (field->typeIndex != kDaisyChainSubtype) {
        if (charges == 0 || RandomInt(5) > 1)
            return;
        --charges;
        const float d = DistanceToUnit(field);
        const int32_t flight = TruncateToInt32(d * 1.4f * kTicksPerMetre);
        {
            TargetGuard guard(*this);
            target = field;
            BattleEvent* event = CreateShotEvent(kAssaultFireKind, kChargeOpen, flight, 60, d);
            ResolveShot(event, kAssaultFireKind, kChargeOpen, 0, kAmmoHe, flight, flight + 140, field->x, field->y,
                        field->Elevation());
        }
        assaultCooldown = 1.5f;
        if (moveMode != kMoveCrawl)
            weaponStates[0] = IsInMotion(*this) ? 8 : 9;
        hiding = false;
        gUnitStateChanged = true;
        delay = flight + 140;
    }
    // The field leaves play at once, but its recorded event is dated after the blast. At 12.6
    // metres the flight is 50, the delay 190, and the record moves on by 230 ticks.
    field->inPlay = false;
    if (BattleEvent* event = field->RecordState()) {
        const int32_t t = event->tick + delay + 40;
        // The tick is stored in 16 bits, so a late sum is capped at 32767 instead of wrapping
        // round.
        event->tick = static_cast<int16_t>(t > INT16_MAX ? INT16_MAX : t);
    }
}
