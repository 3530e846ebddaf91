/*
 * Governs what a unit fires at: another unit, or a map point as area fire. SetTarget tests an
 * order first and cancels fire on refusal; CycleTarget scores visible enemies and passes one of
 * them to it. After an accepted order either target is set or areaFire is true, and the other is
 * clear. Further code detaches the units aiming at this one, or tells from reactionDelay, which
 * Tick raises while the unit is in play, whether a fresh choice is due.
 */
#include <cmath>
#include <cstdlib>
#include <span>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/map_changes.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// Markers made by orders are numbered apart from the units bought.
constexpr int32_t kFirstMarkerNumber = 10000;

// An enemy the next-target order may step to, with its fire-decision score.
class TargetCandidate : public BaseObject {
public:
    TargetCandidate(Unit* candidate, float value) : unit(candidate), score(value) {}
    Unit* unit;
    float score;
};

}  // namespace

// Fortifications are settled before the side test, because the one accepted, an ambush marker,
// must belong to the unit's own side. An enemy out of play passes only while present, and only for
// a unit with weapon 0.
bool Unit::IsCandidateTarget(Unit* other)
{
    if (other == nullptr || HasSurrendered())
        return false;
    if (other->kind == kUnitKindFortification)
        return other->typeIndex == kFortAmbushMarker && other->side == side;
    if (other->side == side)
        return false;
    if (other->inPlay)
        return !other->HasSurrendered();
    return HasWeapon(0) && other->IsPresent();
}

// A null newTarget means fire at the point px, py. A refusal by range, sight or coverage ends in
// CancelFire(true), so the previous target and the ordered one are lost too.
void Unit::SetTarget(Unit* newTarget, float px, float py, bool areaVariant, bool noOrderedTarget)
{
    UnitServices& services = Context();
    if (ambushMarker) {
        // The flag is spent before the place is checked: a refused place uses up the order but
        // leaves the present target alone.
        ambushMarker = false;
        HandleList* units = services.CurrentUnitList();
        if (!CanPlaceAmbushAt(px, py) || units == nullptr)
            return;
        auto* marker = new Fortification;
        marker->InitFromType(kFortAmbushMarker, Nationality(), px, py, 0.0f);
        marker->LoadTextures();
        int32_t& next = services.Naming().nextUnitNumber;
        if (next < kFirstMarkerNumber)
            next = kFirstMarkerNumber;
        marker->AssignDesignation();
        units->Append(marker);
        newTarget = marker;
    }
    // A mortar lobs its rounds at a point it sees even when the unit there
    // is out of its own sight.
    if (newTarget != nullptr && MainWeaponClass() == kWeaponClassMortar && !TraceSightToUnit(newTarget, nullptr) &&
        CanSeePoint(newTarget->x, newTarget->y)) {
        // Clearing newTarget turns the order into area fire at the unit's present position, so the
        // point's range test with 1.0 applies instead of the unit's with 1.5.
        px = newTarget->x;
        py = newTarget->y;
        newTarget = nullptr;
    }

    areaFireVariant = false;
    bool accepted;
    if (IsAmbushMarker(newTarget))
        accepted = CoversAmbushMarker(newTarget);
    else if (newTarget != nullptr)
        accepted = IsInWeaponRange(DistanceToUnit(newTarget), false, 1.5f);
    else
        accepted = (CanSeePoint(px, py) || IsArtilleryObserver()) &&
                   IsInWeaponRange(DistanceToPoint(px, py), false, 1.0f);
    if (!accepted) {
        CancelFire(true);
        return;
    }

    // Worked out before target is overwritten. Repeating an order on the unit already aimed at
    // keeps aim time and ranging; a point counts as new, since two null targets say nothing about
    // whether the point moved.
    const bool fresh = newTarget != target || newTarget == nullptr;
    keepTarget = false;
    if (newTarget != nullptr && (areaVariant || IsArtilleryObserver())) {
        // The position is copied once, so the fire stays on that spot if the unit moves away.
        target = nullptr;
        areaFire = true;
        areaX = newTarget->x;
        areaY = newTarget->y;
    } else {
        target = newTarget;
        areaFire = newTarget == nullptr;
        if (newTarget == nullptr) {
            areaX = px;
            areaY = py;
        } else if (!newTarget->inPlay) {
            // AfterTurnTick reads this: a kept target is dropped when no longer present, an
            // ordinary one as soon as it is out of play.
            keepTarget = true;
        }
    }
    areaFireVariant = areaVariant;
    orderedTarget = noOrderedTarget ? nullptr : target;
    ChooseAmmoForTarget();
    if (!fresh)
        return;
    const float old = aimTime;
    RecomputeAimTime();
    rangingCount = 0;
    // An observer shifting fire close to where it already fires needs little
    // new ranging, unless a reference point already gives the range.
    auto* infantry = AsInfantry();
    if (infantry != nullptr && IsArtilleryObserver() && IsNearFirePoint(px, py) && services.CurrentMap() != nullptr) {
        Unit* reference = nullptr;
        if (!FindArtilleryReferencePoint(areaX, areaY, side, reference) &&
            !FindArtilleryReferencePoint(infantry->firePointX, infantry->firePointY, side, reference)) {
            // The old aim time survives, but not below a fifth of the new one: a new time of 50
            // sets the floor at 10, so 4 becomes 10 and 30 stays.
            const float shortened = 0.2f * aimTime;
            aimTime = old > shortened ? old : shortened;
        }
    }
}

void Unit::CycleTarget()
{
    UnitServices& services = Context();
    HandleList* units = services.CurrentUnitList();
    if (units == nullptr)
        return;
    Unit* const savedTarget = target;
    Unit* const savedPicked = pickedTarget;
    // Scoring runs without a current choice. Both pointers are restored afterwards, because the
    // search for the next candidate and SetTarget compare against target.
    target = nullptr;
    pickedTarget = nullptr;
    if (auto* vehicle = AsVehicle(); vehicle != nullptr && (vehicle->gunDestroyed || !HasWeapon(0)))
        secondaryWeapon = true;

    OrderedHandleList candidates;
    candidates.Init();
    UnitAiHooks& ai = GetUnitAiHooks();
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* e = ListUnitAt(*units, i);
        if (e == nullptr || e->side == side || !e->inPlay || (!e->IsInfantry() && !e->IsVehicle()))
            continue;
        if (!e->IsSpotted() || e->IsRiding(false) || !IsCandidateTarget(e) || !TraceSightToUnit(e, nullptr))
            continue;
        if (!IsUnitInFireArc(e) && !e->secondaryWeapon)
            continue;
        // The score comes back through the shared hooks, so it is reset for each enemy; otherwise
        // the previous enemy's result could pass for this one's. Only a score above 0 makes a
        // candidate.
        ai.bestScore = -1.0f;
        ai.secondValue = 0.0f;
        FireDecision(e, false);
        if (ai.bestScore > 0.0f)
            candidates.Append(new TargetCandidate(e, ai.bestScore));
    }
    secondaryWeapon = false;
    candidates.InsertionSort([](BaseObject* a, BaseObject* b) {
        const float sa = static_cast<TargetCandidate*>(a)->score;
        const float sb = static_cast<TargetCandidate*>(b)->score;
        return sa < sb ? 1 : 0;
    });
    target = savedTarget;
    pickedTarget = savedPicked;

    const int32_t n = candidates.Count();
    if (n == 0)
        return;
    int32_t next = 0;
    for (int32_t i = 0; target != nullptr && i < n; ++i)
        if (candidates.GetAs<TargetCandidate>(i)->unit == target) {
            // Steps on from the present target and wraps: of three candidates, index 2 leads to (2
            // + 1) % 3 = 0. Without a match the index stays 0.
            next = (i + 1) % n;
            break;
        }
    Unit* choice = candidates.GetAs<TargetCandidate>(next)->unit;
    SetTarget(choice, 0.0f, 0.0f, false, true);
    pickedTarget = choice;
    if (hiding && (choice->kind != kUnitKindFortification || target == nullptr) && services.CurrentMap() != nullptr)
        GetUnitViewHooks().ExecuteUnitOrder(kOrderHide, 0);
}

// A unit target goes before the area point. With neither, the result is false and the outputs are
// left untouched; each output pointer may be null.
bool Unit::TargetPosition(float* outX, float* outY, float* outZ)
{
    float px = 0.0f;
    float py = 0.0f;
    if (target != nullptr) {
        px = target->x;
        py = target->y;
    } else if (areaFire) {
        px = areaX;
        py = areaY;
    } else {
        return false;
    }
    if (outX != nullptr)
        *outX = px;
    if (outY != nullptr)
        *outY = py;
    // The height only when asked: most callers want the point on the map,
    // and the height questions change nothing.
    if (outZ != nullptr) {
        if (target != nullptr) {
            *outZ = target->Elevation();
        } else {
            BattleMap* map = Context().CurrentMap();
            *outZ = map != nullptr ? map->SurfaceHeightAt(px, py) : 0.0f;
        }
    }
    return true;
}

// ReleaseAsTarget passes false, so an order on a different unit survives. The target is cleared
// first, so RecomputeAimTime runs without one.
void Unit::CancelFire(bool alsoSecond)
{
    target = nullptr;
    areaFire = false;
    rangingCount = 0;
    observerFire = false;
    keepTarget = false;
    RecomputeAimTime();
    if (alsoSecond)
        orderedTarget = nullptr;
}

// With reacquire, units firing at this one look for another target at once; otherwise their fire
// is cancelled. Aircraft keep their target unless includeAircraft is set, yet lose an
// orderedTarget on this unit regardless.
void Unit::ReleaseAsTarget(bool callOut, bool includeAircraft, bool reacquire)
{
    HandleList* units = Context().CurrentUnitList();
    if (units == nullptr)
        return;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* u = ListUnitAt(*units, i);
        if (u == nullptr)
            continue;
        if (u->target == this && (includeAircraft || u->kind != kUnitKindAircraft)) {
            if (callOut && u->IsInfantry())
                u->MaybeShout(2, 35, 0.0f, 1.5f);
            if (reacquire) {
                u->hiding = false;
                if (auto* infantry = InfantryOf(u); infantry != nullptr &&
                                                                  infantry->moveMode == kMoveStayHidden)
                    infantry->moveMode = kMoveNone;
                u->target = nullptr;
                // Due at once; a unit that finds something fires sooner than
                // a fresh aim would allow, as it was already at work.
                u->reactionDelay = 9999;
                if (u->AcquireTarget(1) && u->aimTime != kCannotFire) {
                    const float share = RandomFloat(0.4f) + 0.2f;
                    u->aimTime = u->aimTime * share;
                } else {
                    // Replaces the 9999, which would keep the unit due; 160 lies below the
                    // shortest wait in CheckNearestEnemy, 200.
                    u->reactionDelay = 160;
                }
            } else {
                u->CancelFire(false);
            }
            u->stateChanged = true;
        }
        if (u->orderedTarget == this)
            u->orderedTarget = nullptr;
    }
}

// Answers whether a new choice of target is due, not which enemy to take. A running firingTimer
// prevents it; otherwise a knocked-out vehicle as target makes it due at once.
bool Unit::CheckNearestEnemy()
{
    if (firingTimer != 0.0f)
        return false;
    if (target != nullptr && target->IsVehicle() && target->knockedOut)
        return true;
    bool far = false;
    if (target != nullptr && (target->inPlay || !keepTarget)) {
        const float dx = target->x - x;
        const float dy = target->y - y;
        far = std::fabs(dx) > 60.0f || std::fabs(dy) > 60.0f || std::sqrt(dx * dx + dy * dy) > 60.0f;
    }
    int32_t n;
    if (auto* vehicle = AsVehicle()) {
        if ((!HasWeapon(0) || vehicle->gunDestroyed) && !vehicle->HasUsableMachineGun(true))
            return false;
        if (vehicle->buttonedUp && !vehicle->IsCasemate())
            n = far ? 10 : 8;
        else
            n = far ? 7 : 3;
        if (target != nullptr && (vehicle->Type().vehicleFlags & 0x800) != 0)
            n *= 2;
    } else if (auto* infantry = AsInfantry()) {
        const InfantryType* type = infantry->Type();
        const int32_t weapon = type != nullptr ? type->weapon : kWeaponNone;
        const WeaponType* record = weapon != kWeaponNone ? FindWeaponType(weapon) : nullptr;
        const int32_t weaponClass = record != nullptr ? record->weaponClass : kWeaponClassNone;
        if (weapon == kWeaponNone)
            n = far ? 10 : (target != nullptr ? 3 : 6);
        else if (weaponClass == kWeaponClassArtillery || weaponClass == kWeaponClassMortar)
            n = far ? 12 : 6;
        else
            n = far ? 6 : 3;
    } else {
        return false;
    }
    // The wait grows in steps of 40 ticks, one second: n = 3 gives 200 and n = 12 gives 560.
    const int32_t due = (n + 2) * 40;
    const int32_t c = reactionDelay;
    if (c >= due)
        return true;
    // A near enemy makes the choice due sooner, by at most 160, for this
    // test only; the sooner the nearer, so any enemy near enough to make
    // it due answers as the nearest would.
    if (c % 40 != 0 || c + 160 < due)
        return false;
    // The list is searched only at multiples of 40 within the last 160 counts: with due at 200,
    // that is at 40, 80, 120 and 160.
    UnitServices& services = Context();
    HandleList* units = services.CurrentUnitList();
    if (units == nullptr)
        return false;
    // The list's units read directly: nothing here changes the list. Every
    // question only reads, so the one that turns most units away, the
    // reach, comes first.
    for (Unit* e : services.UnitsIndex().Units(*units)) {
        if (e == nullptr)
            continue;
        const float dx = e->x - x;
        const float dy = e->y - y;
        if (!(std::fabs(dx) < 100.0f) || !(std::fabs(dy) < 100.0f))
            continue;
        if (e->side == side || !e->inPlay || (!e->IsInfantry() && !e->IsVehicle()))
            continue;
        const float d = std::sqrt(dx * dx + dy * dy);
        // With due at 200 and c at 120, an enemy 50 away adds 80 and makes it due; one 60 away
        // adds 64 and does not.
        if (d < 100.0f && TruncateToInt32(static_cast<float>(c) + 160.0f * (1.0f - d / 100.0f)) >= due)
            return true;
    }
    return false;
}

// Infantry disregards vehicles here and counts others within 20, or within 100 when they aim at
// it. Other kinds of unit get true at whatever distance.
bool Unit::IsCloseThreat(Unit* other)
{
    if (!IsInfantry())
        return true;
    if (other->IsVehicle())
        return false;
    return DistanceToUnit(other) <= (other->target == this ? 100.0f : 20.0f);
}

bool Unit::IsUnitInFireArc(Unit* other)
{
    return CanBearOnPoint(other->x, other->y);
}

// The cap belongs to the bonus path only: experience 6 with a bonus of 4 gives 8, while experience
// without a bonus is returned as it is.
int32_t Unit::ExperienceLevel()
{
    UnitServices& services = Context();
    const int32_t bonus = services.ComputerExperienceBonus();
    // No bonus, the common case, needs no look at the controller.
    if (bonus <= 0 || services.PlayerMode() != 1 || IsOwnUnitOf(SideIndexFromLocal(services.LocalSide())))
        return experience;
    const int32_t level = experience + bonus;
    return level > 8 ? 8 : level;
}

// Starts the counter partway, with a wider draw for higher levels, so they can come due sooner:
// level 1 passes 81 to RandomInt, level 3 passes 201, level 8 passes 401.
void Unit::SetReactionDelay()
{
    const int32_t level = ExperienceLevel();
    const int32_t m = level <= 2 ? 2 * level : level + 2;
    reactionDelay = static_cast<int16_t>(RandomInt(40 * m + 1));
}

float Unit::AirTargetScore(int32_t attackKind)
{
    (void)attackKind;  // a ground unit is worth the same to every attack
    if (!inPlay && kind != kUnitKindVehicle)
        return 0.0f;
    float v = EstimateValue(false, nullptr);
    // The cap comes before concealment and chance: an observer worth 40 counts as 15, and with
    // factors 0.5 and 0.8 scores 6.
    if (IsArtilleryObserver() && v > 15.0f)
        v = 15.0f;
    const float concealment = AirConcealmentFactor(x, y);
    return v * concealment * RandomFraction();
}
