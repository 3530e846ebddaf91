/*
 * Turns the planned side's groups into unit orders, with each group's mode as the link between the
 * steps. GatherUngroupedUnits collects units that no group holds. AssignGroupObjectives drops
 * units that cannot act, refreshes which areas are held and rewrites the modes, splitting a group
 * where an area needs a garrison. PlanGroupOrders then wraps a group's fit units in a PlanState
 * and picks a plan by mode. The steps of a plan take units they have given a move out of the
 * member list, so later steps see only idle units, and FinishMember halts whatever is left.
 */
#include "ai/group_orders.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ai/ai_group.h"
#include "ai/objective_area.h"
#include "ai/opponent_turn.h"
#include "ai/unit_reaction.h"
#include "ai/unit_situation.h"
#include "battle/battle.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr float kFar = 9e20f;

bool OnRoadOrBridge(Unit& unit)
{
    const int32_t t = unit.TerrainTypeHere();
    return t >= 36 && t <= 44;
}

bool IsSquad(Unit& unit)
{
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    return infantry != nullptr && infantry->IsSquad();
}

bool IsMoving(const Unit& unit)
{
    return unit.waypointCount > 1 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
}

// Sorts a list by a key computed once per element.
template <class Key>
void SortByKey(HandleList& list, Key key, bool highestFirst, bool stable)
{
    // Keys are computed before sorting and looked up by pointer, so a costly key runs once per
    // element and cannot change between two comparisons.
    std::unordered_map<const BaseObject*, float> keys;
    for (int32_t i = 0; i < list.Count(); ++i)
        keys[list.Get(i)] = key(list.Get(i));
    auto compare = [&](BaseObject* a, BaseObject* b) {
        const float ka = keys[a], kb = keys[b];
        // Descending order comes from swapping the operands: with highestFirst and keys a = 3, b =
        // 5, first is 5 and second is 3, so the result is 1 and a goes after b. Equal keys give 0.
        const float first = highestFirst ? kb : ka;
        const float second = highestFirst ? ka : kb;
        return first > second ? 1 : first < second ? -1 : 0;
    };
    if (stable)
        list.InsertionSort(compare);
    else
        list.Sort(compare);
}

// One unit of the group being planned.
class AiGroupMember : public BaseObject {
public:
    // Borrowed: the member has no destructor that frees it, so dropping a member from the plan
    // leaves the unit alive.
    Unit* unit = nullptr;
    float firepower = 0.0f;
    float movement = 0.0f;
    float priority = 0.0f;
    float distance = 0.0f;
    // Set while a step walks the list and acted on by RemoveMarked afterwards, so indices stay
    // valid during the walk.
    bool marked = false;
};

struct PlanState {
    Battle* battle = nullptr;
    AiGroup* group = nullptr;
    OrderedHandleList members;
    // Holds the units themselves, not their members, because the members are dropped as soon as
    // the units have moved. It is not owning for the same reason.
    OrderedHandleList advanced;
    // How many members from the front of the current sort order a step may pick. It has to be set
    // again after each sort or removal that changes the count.
    int32_t limit = 0;
    ObjectiveArea* area = nullptr;
    bool evaluateMovement = false;
    bool scaleEarly = false;
    // The member count before any step removed one, kept as the base for the idle share and for
    // group size tests.
    int32_t initialCount = 0;
    bool areaSpecial = false;
    float supportRadius = 60.0f;

    PlanState()
    {
        members.InitDerived();
        advanced.InitDerived();
        advanced.SetNotOwning();
    }
    AiGroupMember* Member(int32_t i) const { return members.GetAs<AiGroupMember>(i); }
    int32_t Count() const { return members.Count(); }
    // Drops the members a step marked, in order.
    void RemoveMarked()
    {
        members.RemoveIf([](BaseObject* e) { return static_cast<AiGroupMember*>(e)->marked; }, true);
    }
};

void EvaluateMember(Unit& unit, float distance, float* firepower, float* movement);

bool IsEligibleMember(Unit& unit)
{
    if (!unit.inPlay || unit.kind == kUnitKindFortification || unit.kind == kUnitKindAircraft)
        return false;
    const bool own = UnitSide(unit) == PlannedSide();
    // Own units must not have surrendered, and enemy units must have: own with no surrender
    // passes, enemy with surrender passes, and the two equal cases fail.
    if (own == unit.HasSurrendered())
        return false;
    // Riding infantry gets no member of its own; FinishMember lets a passenger react through its
    // vehicle.
    if (unit.IsInfantry() && unit.IsRiding(false))
        return false;
    return unit.MoraleLevel() < 5;
}

void CollectMembers(PlanState& plan)
{
    for (int32_t i = 0; i < plan.group->Count(); ++i) {
        Unit* unit = plan.group->UnitAt(i);
        if (!IsEligibleMember(*unit))
            continue;
        auto* member = new AiGroupMember;
        member->unit = unit;
        // Pauses and delays left from before are cleared here, ahead of all planning, because
        // FinishMember may set a new pause that must survive.
        unit->pauseCount = 0;
        unit->commandDelay = 0.0f;
        plan.members.Append(member);
    }
    plan.initialCount = plan.members.Count();
}

void RateMember(PlanState& plan, AiGroupMember& m)
{
    // Without an area, as for a reserve group, the distance is simply zero.
    m.distance = plan.area != nullptr ? m.unit->DistanceToPoint(plan.area->centreX, plan.area->centreY) : 0.0f;
    m.movement = 0.0f;
    // The null pointer asks for no movement rating. Movement then keeps the zero set above, which
    // SetPriorities and MaybeReactMembers still read.
    EvaluateMember(*m.unit, m.distance, &m.firepower, plan.evaluateMovement ? &m.movement : nullptr);
    if (plan.scaleEarly) {
        const int32_t t = m.unit->TerrainTypeHere();
        if (t >= 1 && t <= 3 && plan.battle->lastTurn > 0) {
            const float r = static_cast<float>(plan.battle->turn) / static_cast<float>(plan.battle->lastTurn);
            // Firepower on these terrain types grows with the turn and reaches its full value at a
            // third of the battle, so there is no jump at the limit. On turn 2 of 12, r is 0.167
            // and firepower is halved; on turn 0 it is zero.
            if (r < 0.333f)
                m.firepower *= r * 3.0f;
        }
    }
}

// Gives the share of the group, counted from the unit nearest the area, within which a unit of
// this kind is held back. A larger share makes the kind stop further from the front: unarmoured
// vehicles at 0.75 hang back most, and infantry with no special role at 0.25 least.
float HoldBackShare(Unit& unit)
{
    if (auto* infantry = dynamic_cast<Infantry*>(&unit)) {
        if (infantry->IsHeadquarters(nullptr))
            return 0.45f;
        if (unit.IsArtilleryObserver())
            return 0.64f;
        if (unit.HasWeapon(0))
            return 0.5f;
        return 0.25f;
    }
    if (auto* vehicle = dynamic_cast<Vehicle*>(&unit)) {
        if (!vehicle->IsArmoured(0))
            return 0.75f;
        // Only armoured vehicles get this far, so an open roof is weighed only for them, and the
        // weapon only when neither roof value applies.
        const int32_t roof = vehicle->RoofOpenness(0);
        if (roof == 2)
            return 0.7f;
        if (roof == 1)
            return 0.55f;
        return unit.HasWeapon(0) ? 0.35f : 0.45f;
    }
    return 0.25f;
}

// Relies on the list being sorted by distance, nearest first, because the index serves as the rank
// of nearness.
void HoldBackNearMembers(PlanState& plan)
{
    const float count = static_cast<float>(plan.Count());
    for (int32_t n = 0; n < plan.Count(); ++n) {
        AiGroupMember& m = *plan.Member(n);
        // Members already within 150 of a special area keep their full movement, so nothing slows
        // their last stretch.
        if (plan.areaSpecial && m.distance < 150.0f)
            continue;
        const float b = HoldBackShare(*m.unit);
        // With ten members and a share of 0.45 the bound is 4.5, so the unit is held back at ranks
        // one to four and free from rank five on.
        if (static_cast<float>(n + 1) < count * b) {
            const int32_t t = m.unit->TerrainTypeHere();
            // Vehicles on these terrain types are spared the cut. MaybeAdvanceMembers likewise
            // lets vehicles on types 36 to 44 try a move regardless of rank or chance.
            const bool vehicleOnRoad = m.unit->IsVehicle() && (t == 8 || t == 9 || (t >= 36 && t <= 44));
            if (!vehicleOnRoad)
                m.movement *= 0.2f;
        }
    }
}

void SetPriorities(PlanState& plan, bool exceptHiding)
{
    for (int32_t n = 0; n < plan.Count(); ++n) {
        AiGroupMember& m = *plan.Member(n);
        // An urge to move lowers the rank for reacting: firepower 3 with movement 2 gives 2,
        // behind firepower 2.5 with no movement. Hidden units sink to the end, but can still fall
        // within the limit when most of the group is hiding.
        m.priority = exceptHiding && m.unit->IsHiding() ? -9999.0f : m.firepower - 0.5f * m.movement;
    }
}

// Lets the leading members react to what they face. Firepower above 3 is enough alone, and below 2
// it never is. In between it must pass a random bar, and movement must also stay under a second
// one, so a unit that would rather move is left for the advance.
void MaybeReactMembers(PlanState& plan)
{
    for (int32_t n = 0; n < plan.Count() && n < plan.limit; ++n) {
        AiGroupMember& m = *plan.Member(n);
        bool react = m.firepower > 3.0f;
        if (!react) {
            const float fireBar = 2.0f + RandomFloat(0.2f);
            if (m.firepower >= fireBar) {
                const float moveBar = 2.3f + RandomFloat(0.4f);
                react = m.movement < moveBar;
            }
        }
        // A member whose reaction gives no move stays unmarked, and so remains available to the
        // advance steps or to FinishMember.
        if (react && ReactToSituation(*m.unit, true, false)) {
            AdvanceOpponentProgress();
            m.marked = true;
        }
    }
    plan.RemoveMarked();
}

bool IsEnemyInfantryClose(Unit& e, Unit& u)
{
    if (!e.inPlay || !e.IsInfantry() || e.side == u.side || e.MoraleLevel() >= 5 || e.HasSurrendered())
        return false;
    // The strength test guards the division that follows and drops weakened units: 5 men left of
    // 10 still count, 4 do not.
    const int32_t full = e.FullStrength();
    if (full <= 0 || static_cast<float>(e.MenRemaining()) / static_cast<float>(full) < 0.5f)
        return false;
    // Preset so that the test below also works if GetWeapon writes nothing. Infantry that is
    // neither a squad nor armed with such a weapon is ignored.
    int32_t weapon = kWeaponNone;
    e.GetWeapon(1, &weapon, nullptr);
    if (!IsSquad(e) && weapon == kWeaponNone)
        return false;
    const float dx = e.x - u.x, dy = e.y - u.y;
    // The box test spares the square root for distant units, but the circle decides: 80 by 80 is
    // inside the box, yet at about 113 it is out of range.
    return dx >= -100.0f && dx <= 100.0f && dy >= -100.0f && dy <= 100.0f && std::sqrt(dx * dx + dy * dy) <= 100.0f;
}

// Expects the list sorted by movement, highest first, and a plan with an area, which
// PlanGroupOrders checks before it starts the take plan.
void MaybeAdvanceMembers(PlanState& plan)
{
    for (int32_t n = 0; n < plan.Count(); ++n) {
        AiGroupMember& m = *plan.Member(n);
        // Turns movement into a chance: 2.0 gives 0.3, 1.625 or less gives none, and 2.875 or more
        // makes the attempt certain.
        const float p = m.movement * 0.8f - 1.3f;
        bool candidate = n < plan.limit && RandomFraction() < p;
        // A vehicle on a road or bridge is tried whatever its rank and chance, so it does not stay
        // there when it has somewhere to go.
        if (!candidate)
            candidate = m.unit->IsVehicle() && OnRoadOrBridge(*m.unit);
        if (!candidate)
            continue;
        uint8_t assault = 0;
        if (!MoveTowardArea(*m.unit, *plan.area, &assault))
            continue;
        // The move itself reports whether it is an assault. If fit enemy infantry is within 100,
        // the move is taken back and the member stays unmarked, so a later step may still choose
        // it.
        if (assault != 0) {
            bool close = false;
            for (int32_t i = 0; i < plan.battle->units.Count() && !close; ++i) {
                if (Unit* e = UnitOf(plan.battle->units, i))
                    close = IsEnemyInfantryClose(*e, *m.unit);
            }
            if (close) {
                m.unit->ClearWaypoints();
                continue;
            }
        }
        plan.advanced.Append(m.unit);
        AdvanceOpponentProgress();
        m.marked = true;
    }
    plan.RemoveMarked();
}

bool IsFriendlySquadMovingNear(Unit& v, Unit& u, float radius)
{
    return v.side == u.side && v.inPlay && IsSquad(v) && IsMoving(v) && v.MoraleLevel() < 5 && !v.HasSurrendered() &&
           u.DistanceToUnit(&v) <= radius;
}

// Runs for each unit that has just advanced and tries to give infantry a squad as company. If none
// is moving nearby, one idle squad may be sent after it; failing that, a unit with a target may
// have its own move cancelled.
void SupportAdvance(PlanState& plan, Unit& u)
{
    if (!u.IsInfantry())
        return;
    for (int32_t i = 0; i < plan.battle->units.Count(); ++i) {
        Unit* v = UnitOf(plan.battle->units, i);
        // The unit itself is not excluded, so a squad that has just been given a move normally
        // ends the search here. The rest mainly concerns infantry that is not a squad.
        if (v != nullptr && IsFriendlySquadMovingNear(*v, u, plan.supportRadius))
            return;
    }
    for (int32_t n = 0; n < plan.Count(); ++n) {
        AiGroupMember& m = *plan.Member(n);
        if (!IsSquad(*m.unit) || u.DistanceToUnit(m.unit) > plan.supportRadius)
            continue;
        // Movement 1 gives a chance of 75 percent. A squad that misses its draw is passed over,
        // and the next one in range gets its own.
        if (RandomFraction() >= m.movement * 0.75f)
            continue;
        if (!MoveTowardArea(*m.unit, *plan.area, nullptr))
            continue;
        // Removing at once is fine inside this loop because the method returns straight after, so
        // at most one squad follows each advancing unit.
        plan.members.RemoveAt(n, true);
        AdvanceOpponentProgress();
        return;
    }
    if (u.target == nullptr)
        return;
    // The draw is 0 to 3, so the group must have started with between 4 and 7 members. Groups of 7
    // or more always pass and groups below 4 never do.
    const int32_t r = RandomInt(4);
    int32_t near = 0;
    // Counts over the whole group, not the remaining members, so units that have already moved or
    // were never eligible count as neighbours too.
    for (int32_t i = 0; i < plan.group->Count(); ++i) {
        Unit* other = plan.group->UnitAt(i);
        if (other != &u && u.DistanceToUnit(other) <= plan.supportRadius)
            ++near;
    }
    if (plan.initialCount >= r + 4 && near >= 2)
        u.ClearWaypoints();
}

void AdvanceBigSquads(PlanState& plan)
{
    for (int32_t n = 0; n < plan.Count(); ++n) {
        AiGroupMember& m = *plan.Member(n);
        if (IsSquad(*m.unit) && m.unit->MenRemaining() > 4 && MoveTowardArea(*m.unit, *plan.area, nullptr))
            m.marked = true;
    }
    plan.RemoveMarked();
}

void RetreatCheckMembers(PlanState& plan, bool flag)
{
    for (int32_t n = 0; n < plan.Count(); ++n) {
        plan.Member(n)->unit->ConsiderRetreat(flag);
        AdvanceOpponentProgress();
    }
    // Emptying the list keeps the closing loop of PlanGroupOrders from passing these units to
    // FinishMember, which would clear any waypoints they were given here.
    plan.members.Clear(true);
}

void FinishMember(Unit& unit)
{
    // Must come before the facing order below, which would otherwise be wiped out with the old
    // waypoints.
    unit.ClearWaypoints();
    if (auto* vehicle = dynamic_cast<Vehicle*>(&unit)) {
        // A riding or towed unit gets its chance to react through its carrier, and the carrier
        // pauses whether or not the reaction led to a move.
        if (vehicle->passenger != nullptr || vehicle->towedUnit != nullptr) {
            if (vehicle->passenger != nullptr)
                ReactToSituation(*vehicle->passenger, true, true);
            if (vehicle->towedUnit != nullptr)
                ReactToSituation(*vehicle->towedUnit, true, true);
            vehicle->pauseCount = 1;
        }
        if (vehicle->IsArmoured(0) && vehicle->HasGun(false) && vehicle->HasUsableMachineGun(true) &&
            vehicle->target != nullptr)
            vehicle->GiveOrder(vehicle->target->x, vehicle->target->y, kOrderFace, nullptr, true, false, false, true);
    }
    AdvanceOpponentProgress();
}

// Order matters throughout: ratings feed the distance sort, that sort feeds the holding back, and
// the reduced movement then feeds both the priorities and the advance. Reactions come first, so a
// unit that can fight well from where it stands is not marched off.
void PlanTakeArea(PlanState& plan)
{
    for (int32_t n = 0; n < plan.Count(); ++n)
        RateMember(plan, *plan.Member(n));
    SortByKey(plan.members, [](BaseObject* e) { return static_cast<AiGroupMember*>(e)->distance; }, false, false);
    HoldBackNearMembers(plan);
    SetPriorities(plan, false);
    SortByKey(plan.members, [](BaseObject* e) { return static_cast<AiGroupMember*>(e)->priority; }, true, false);
    // At least one member may always try: five members give 2, and a single one gives 1 where
    // truncation alone would give 0.
    plan.limit = std::max(1, TruncateToInt32(static_cast<float>(plan.Count()) * 0.5f));
    MaybeReactMembers(plan);
    SortByKey(plan.members, [](BaseObject* e) { return static_cast<AiGroupMember*>(e)->movement; }, true, false);
    // Worked out again because members that reacted are gone: of five left, three may try to
    // advance.
    plan.limit = std::max(1, TruncateToInt32(static_cast<float>(plan.Count()) * 0.75f));
    MaybeAdvanceMembers(plan);
    plan.supportRadius = 60.0f;
    for (int32_t i = 0; i < plan.advanced.Count(); ++i)
        SupportAdvance(plan, *static_cast<Unit*>(plan.advanced.Get(i)));
    // If too much of the group is still idle, larger squads are pushed forward without a further
    // chance test. With ten at the start, seven left and a bar of 0.65, the share of 0.7 sets this
    // off.
    const float bar = RandomFloat(0.1f) + 0.6f;
    if (plan.initialCount > 0 && bar < static_cast<float>(plan.Count()) / static_cast<float>(plan.initialCount))
        AdvanceBigSquads(plan);
}

// Holding groups only react and never advance. Movement is not rated and stays zero, so priority
// equals firepower and the movement bar in MaybeReactMembers is always passed.
void PlanHold(PlanState& plan)
{
    for (int32_t n = 0; n < plan.Count(); ++n)
        RateMember(plan, *plan.Member(n));
    SetPriorities(plan, true);
    SortByKey(plan.members, [](BaseObject* e) { return static_cast<AiGroupMember*>(e)->priority; }, true, false);
    // Unlike the take plan there is no minimum of one, so a single holder gets a limit of 0 and
    // does not react here.
    plan.limit = TruncateToInt32(static_cast<float>(plan.Count()) * 0.5f);
    MaybeReactMembers(plan);
}

// The planned side's group list must already exist, since it is dereferenced without a check.
OrderedHandleList& SideGroups(Battle& battle) { return *battle.aiGroups[PlannedSide()]; }

// True as well when there are no areas.
bool AllAreasHeld(Battle& battle)
{
    for (int32_t i = 0; i < AreaCount(battle); ++i) {
        if (!AreaAt(battle, i)->held)
            return false;
    }
    return true;
}

}  // namespace

int32_t UnitSide(const Unit& unit) { return unit.side == SideByte::kGerman ? 0 : 1; }

// Stricter than IsEligibleMember: a surrendered enemy can be planned for, but is not counted here.
int32_t CountGroupActiveUnits(const AiGroup& group)
{
    int32_t n = 0;
    for (int32_t i = 0; i < group.Count(); ++i) {
        Unit* unit = group.UnitAt(i);
        if (unit->inPlay && unit->MoraleLevel() < 5 && !unit->HasSurrendered() &&
            !(unit->IsInfantry() && unit->IsRiding(false)))
            ++n;
    }
    return n;
}

void GatherUngroupedUnits(Battle& battle)
{
    OrderedHandleList& groups = SideGroups(battle);
    const int32_t side = PlannedSide();
    AiGroup* catchAll = FindGroupWithMode(groups, kAiModeCatchAll);
    const bool fresh = catchAll == nullptr;
    // A new catch-all is filled outside the list and appended at the end only if it received a
    // unit, so no empty one is added.
    if (fresh) {
        catchAll = new AiGroup;
        catchAll->mode = kAiModeCatchAll;
    }
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || !unit->inPlay)
            continue;
        const bool own = UnitSide(*unit) == side;
        // Own units pass even after surrender, while enemy units pass only after it.
        if (!own && !unit->HasSurrendered())
            continue;
        if (unit->kind == kUnitKindAircraft || unit->kind == kUnitKindFortification || unit->IsRiding(false))
            continue;
        if (catchAll->Contains(unit))
            continue;
        AiGroup* holder = nullptr;
        for (int32_t g = 0; g < groups.Count() && holder == nullptr; ++g) {
            if (GroupAt(groups, g) != catchAll && GroupAt(groups, g)->Contains(unit))
                holder = GroupAt(groups, g);
        }
        if (holder != nullptr) {
            // A unit already in another group stays there unless it is captured. A captured one is
            // moved over, and if it belongs to the other side the removal below drops it again,
            // leaving it in no group.
            if (!unit->IsCaptured())
                continue;
            holder->Remove(unit, false);
        }
        catchAll->Append(unit);
    }
    // Captured enemies never stay (an emptied group goes at the next step).
    catchAll->RemoveIf([&](BaseObject* e) {
        auto* unit = static_cast<Unit*>(e);
        return UnitSide(*unit) != side && unit->IsCaptured();
    }, false);
    if (fresh) {
        if (catchAll->Count() > 0)
            groups.Append(catchAll);
        else
            delete catchAll;
    }
}

float HoldKey(Unit& unit, const ObjectiveArea& area)
{
    const float weight = PlannedSideDefends() ? 0.5f : 0.1f;
    float key = 0.0f;
    if (unit.IsInfantry()) {
        // The base puts infantry ahead of vehicles as garrison. An infantry unit without weapon 0,
        // with 100 ammunition, 2 casualties and a distance of 200, scores 10000 + 5000 - 300 + 36
        // - 100 = 14636 when the side defends.
        key = 10000.0f;
        if (!unit.HasWeapon(0))
            key = key + 5000.0f - 3.0f * static_cast<float>(unit.ammunition[0]);
        key = key + 18.0f * static_cast<float>(unit.casualties);
    } else {
        key = unit.HasWeapon(0) ? 0.0f : 50.0f;
    }
    key = key - weight * area.DistanceTo(unit.x, unit.y);
    // These penalties outweigh everything above, so vehicles on roads and units that count for
    // score come last when a garrison is picked.
    if (unit.IsVehicle() && OnRoadOrBridge(unit))
        key -= 100000.0f;
    if (unit.countsForScore)
        key -= 50000.0f;
    return key;
}

// Decides what a group does once the area it was sent to is held: carry on, be released because
// another group holds it, stay as a whole, or leave part of itself behind.
void ReevaluateGroup(Battle& battle, AiGroup& group, HandleList& newGroups)
{
    if (!IsTakeMode(group.mode))
        return;
    const int32_t i = AreaIndexOfMode(group.mode);
    ObjectiveArea* area = AreaAt(battle, i);
    if (area == nullptr || !area->held)
        return;
    const bool defends = PlannedSideDefends();
    // An attacker that holds every area has nowhere else to go, so its groups stay as they are.
    if (!defends && AllAreasHeld(battle))
        return;
    OrderedHandleList& groups = SideGroups(battle);
    for (int32_t g = 0; g < groups.Count(); ++g) {
        if (GroupAt(groups, g) != &group && GroupAt(groups, g)->mode == kAiModeHoldArea + i) {
            group.mode = defends ? kAiModeReserve : kAiModeUnassigned;
            return;
        }
    }
    int32_t mobile = 0, near = 0, steady = 0;
    for (int32_t u = 0; u < group.Count(); ++u) {
        Unit* unit = group.UnitAt(u);
        if (!unit->inPlay || !unit->CanMove())
            continue;
        ++mobile;
        if (area->DistanceTo(unit->x, unit->y) <= 200.0f)
            ++near;
        if (unit->stress < 50.0f)
            ++steady;
    }
    int32_t total = 0;
    for (int32_t u = 0; u < battle.units.Count(); ++u) {
        Unit* unit = UnitOf(battle.units, u);
        if (unit != nullptr && UnitSide(*unit) == PlannedSide() && unit->inPlay && !unit->HasSurrendered())
            ++total;
    }
    // Scaled to the whole side rather than this group, and rounded up by the 0.99: ten units and a
    // value of 0.4 give 1.2, so 2 are needed.
    const int32_t need = TruncateToInt32(static_cast<float>(total) * area->value * 0.3f + 0.99f);
    if (mobile < need) {
        group.mode -= 10000;
        return;
    }
    // Without mobile units there is nobody to leave behind.
    if (mobile == 0)
        return;
    const float fm = static_cast<float>(mobile);
    // No split until two thirds of the mobile units are within 200 of the area and half have
    // stress below 50, so the group is not divided while still arriving or shaken.
    if (static_cast<float>(near) / fm < 0.666f || static_cast<float>(steady) / fm < 0.5f)
        return;
    // At most half the mobile units stay: with 7 mobile and 5 needed, k is 3. A single mobile unit
    // gives 0, and the empty split is discarded below.
    const int32_t k = TruncateToInt32(std::min(fm * 0.5f, static_cast<float>(need)));
    SortByKey(group, [&](BaseObject* e) { return HoldKey(*static_cast<Unit*>(e), *area); }, true, false);
    auto* split = new AiGroup;
    for (int32_t u = 0; u < std::min(k, group.Count()); ++u) {
        Unit* unit = group.UnitAt(u);
        // Units that count for score are skipped but not replaced, so the garrison can end up
        // smaller than k.
        if (!unit->countsForScore)
            split->Append(unit);
    }
    // Done in a second pass because removing during the first would shift the indices being
    // walked.
    for (int32_t u = 0; u < split->Count(); ++u)
        group.Remove(split->Get(u), false);
    if (split->Count() == 0) {
        delete split;
        return;
    }
    // Kept apart because the caller is still walking its group list. It also means the split takes
    // no part in this round's assignment.
    newGroups.Append(split);
    if (defends) {
        split->mode = group.mode - 10000;
        group.mode = kAiModeReserve;
    } else {
        split->mode = group.mode;
        group.mode = kAiModeUnassigned;
    }
}

// Picks the area with the lowest weighted distance from the group's anchor unit. Without an anchor
// or a suitable area the mode is left unchanged.
void AssignGroupToNearestArea(Battle& battle, AiGroup& group, bool tentative)
{
    Unit* anchor = group.AnchorUnit();
    if (anchor == nullptr)
        return;
    float best = 9.9e20f;
    int32_t winner = -1;
    for (int32_t i = AreaCount(battle) - 1; i >= 0; --i) {
        ObjectiveArea* area = AreaAt(battle, i);
        if (area->value <= 0.0f || area->held)
            continue;
        float score = area->DistanceTo(anchor->x, anchor->y);
        // At distance 400 and value 0.5 the score is 600, or 1500 if another group has claimed the
        // area, before the random factor. Claims therefore spread groups out without forbidding a
        // second one.
        if (area->claimed)
            score *= 2.5f;
        score *= RandomFloat(0.25f) + 1.0f;
        score *= 2.0f - area->value;
        if (score < best) {
            best = score;
            winner = i;
        }
    }
    if (winner < 0)
        return;
    group.mode = kAiModeTakeArea + winner;
    ObjectiveArea* area = AreaAt(battle, winner);
    // A tentative choice leaves no claim, and special areas are never claimed, so several groups
    // can head for one.
    if (!tentative && !area->special)
        area->claimed = true;
}

void AssignGroupObjectives(Battle& battle)
{
    OrderedHandleList& groups = SideGroups(battle);
    const bool defends = PlannedSideDefends();
    groups.RemoveIf([](BaseObject* e) { return static_cast<AiGroup*>(e)->Count() == 0; }, true);

    AiGroup* noObjective = FindGroupWithMode(groups, kAiModeNoObjective);
    const bool fresh = noObjective == nullptr;
    if (fresh) {
        noObjective = new AiGroup;
        noObjective->mode = kAiModeNoObjective;
    }
    for (int32_t g = 0; g < groups.Count(); ++g) {
        AiGroup* group = GroupAt(groups, g);
        if (group->mode == kAiModeNoObjective || group->mode == kAiModeCatchAll)
            continue;
        // The index advances only when a unit stays, because a removal brings another unit to the
        // same place.
        for (int32_t u = 0; u < group->Count();) {
            Unit* unit = group->UnitAt(u);
            // Ammunition is not required of units that count for score; they can keep following
            // the objective without it.
            const bool stays = unit->inPlay && !unit->HasSurrendered() && unit->CanMove() &&
                               (unit->countsForScore || unit->HasAmmunition());
            if (stays) {
                ++u;
                continue;
            }
            group->RemoveAt(u, false);
            if (unit->inPlay && !unit->HasSurrendered()) {
                noObjective->Append(unit);
                unit->ClearWaypoints();
            }
        }
    }
    if (fresh) {
        if (noObjective->Count() > 0)
            groups.Append(noObjective);
        else
            delete noObjective;
    }

    // Must run before ReevaluateGroup, which reads held. It also resets claimed, so the attacker's
    // claims are set again further down.
    for (int32_t i = 0; i < AreaCount(battle); ++i)
        AreaAt(battle, i)->UpdateHeld();

    OrderedHandleList newGroups;
    newGroups.InitDerived();
    for (int32_t g = 0; g < groups.Count(); ++g)
        ReevaluateGroup(battle, *GroupAt(groups, g), newGroups);

    if (defends) {
        OrderedHandleList waiting;
        waiting.InitDerived();
        waiting.SetNotOwning();
        for (int32_t g = 0; g < groups.Count(); ++g) {
            // A group emptied above has no centre and waits for its deletion.
            if (GroupAt(groups, g)->mode == kAiModeReserve && GroupAt(groups, g)->Count() > 0) {
                GroupAt(groups, g)->ComputeCentre();
                waiting.Append(GroupAt(groups, g));
            }
        }
        if (waiting.Count() > 0) {
            OrderedHandleList areas;
            areas.InitDerived();
            areas.SetNotOwning();
            for (int32_t i = 0; i < AreaCount(battle); ++i) {
                AreaAt(battle, i)->UpdateAttackPriority();
                areas.Append(AreaAt(battle, i));
            }
            SortByKey(areas, [](BaseObject* e) { return static_cast<ObjectiveArea*>(e)->attackPriority; }, true, false);
            const float share = 1.0f / static_cast<float>(std::min(AreaCount(battle), 3));
            // A battle without a last turn counts as fully advanced.
            const float progress =
                battle.lastTurn > 0 ? static_cast<float>(battle.turn) / static_cast<float>(battle.lastTurn) : 1.0f;
            for (int32_t a = 0; a < areas.Count() && waiting.Count() > 0; ++a) {
                auto* area = areas.GetAs<ObjectiveArea>(a);
                // Whether another reserve group is worth sending: 3 waiting, a share of 0.333,
                // progress 0.5 and priority 0.3 give 3.0, so one goes. Areas come in falling
                // priority and the waiting count only shrinks, so the first failure ends the
                // search.
                const float s = static_cast<float>(waiting.Count()) * (share + progress) * area->attackPriority * 4.0f;
                if (s <= 1.0f)
                    break;
                SortByKey(waiting, [&](BaseObject* e) {
                    auto* group = static_cast<AiGroup*>(e);
                    return area->DistanceTo(group->centreX, group->centreY);
                }, false, true);
                auto* sent = static_cast<AiGroup*>(waiting.Get(0));
                sent->mode = kAiModeTakeArea + area->index;
                // Units already holding the area join the group being sent, so one group is
                // responsible for it; the emptied shell leaves the list.
                if (AiGroup* holding = FindGroupWithMode(groups, kAiModeHoldArea + area->index)) {
                    for (int32_t u = 0; u < holding->Count(); ++u)
                        sent->Append(holding->Get(u));
                    groups.Remove(holding, true);
                }
                waiting.RemoveAt(0, false);
            }
        }
    } else {
        for (int32_t g = 0; g < groups.Count(); ++g) {
            AiGroup* group = GroupAt(groups, g);
            ObjectiveArea* area = IsTakeMode(group->mode) ? AreaAt(battle, AreaIndexOfMode(group->mode)) : nullptr;
            if (area != nullptr && !area->special)
                area->claimed = true;
        }
        OrderedHandleList pending;
        pending.InitDerived();
        pending.SetNotOwning();
        for (int32_t g = 0; g < groups.Count(); ++g) {
            if (GroupAt(groups, g)->mode == kAiModeUnassigned)
                pending.Append(GroupAt(groups, g));
        }
        // Each round lets all pending groups choose tentatively, then fixes only the one closest
        // to its choice. Its claim changes the scores of the others, so they choose again. One
        // group leaves per round, which ends the loop.
        while (pending.Count() > 0) {
            for (int32_t g = 0; g < pending.Count(); ++g)
                AssignGroupToNearestArea(battle, *static_cast<AiGroup*>(pending.Get(g)), true);
            SortByKey(pending, [&](BaseObject* e) {
                auto* group = static_cast<AiGroup*>(e);
                Unit* anchor = group->AnchorUnit();
                ObjectiveArea* area =
                    IsTakeMode(group->mode) ? AreaAt(battle, AreaIndexOfMode(group->mode)) : nullptr;
                // Groups that found no area sort last, so they do not hold up those that did.
                if (anchor == nullptr || area == nullptr)
                    return kFar;
                return area->DistanceTo(anchor->x, anchor->y);
            }, false, false);
            auto* first = static_cast<AiGroup*>(pending.Get(0));
            pending.RemoveAt(0, false);
            // Draws fresh random factors, so the final area can differ from the tentative one.
            AssignGroupToNearestArea(battle, *first, false);
        }
    }
    // Taken out without deletion before being appended, so ownership passes to the side's list and
    // newGroups ends empty.
    while (newGroups.Count() > 0) {
        BaseObject* group = newGroups.Get(0);
        newGroups.RemoveAt(0, false);
        groups.Append(group);
    }
}

void PlanGroupOrders(Battle& battle, AiGroup& group)
{
    PlanState plan;
    plan.battle = &battle;
    plan.group = &group;
    CollectMembers(plan);
    const int32_t mode = group.mode;
    if (IsTakeMode(mode)) {
        plan.area = AreaAt(battle, AreaIndexOfMode(mode));
        // With no matching area no plan is run, and the members go straight to FinishMember.
        if (plan.area != nullptr) {
            plan.evaluateMovement = true;
            plan.areaSpecial = plan.area->special;
            PlanTakeArea(plan);
        }
    } else if (IsHoldMode(mode) || mode == kAiModeReserve) {
        plan.area = IsHoldMode(mode) ? AreaAt(battle, AreaIndexOfMode(mode)) : nullptr;
        plan.scaleEarly = true;
        PlanHold(plan);
    } else if (mode == kAiModeNoObjective) {
        RetreatCheckMembers(plan, false);
    } else if (mode == kAiModeCatchAll) {
        RetreatCheckMembers(plan, true);
    }
    for (int32_t n = 0; n < plan.Count(); ++n)
        FinishMember(*plan.Member(n)->unit);
}

// --- The unit-level moves
namespace {

// Shared by all planning and kept until replaced; setting it to null restores the units' own
// ratings.
MemberRating gMemberRating = nullptr;

void EvaluateMember(Unit& unit, float distance, float* firepower, float* movement)
{
    if (gMemberRating != nullptr)
        gMemberRating(unit, distance, firepower, movement);
    else
        EvaluateUnitSituation(unit, distance, firepower, movement);
}

}  // namespace

void SetMemberRatingForTests(MemberRating rating) { gMemberRating = rating; }

bool ReactToSituation(Unit& unit, bool wide, bool skipCurrent) { return unit.React(wide, skipCurrent); }

bool MoveTowardArea(Unit& unit, ObjectiveArea& area, uint8_t* assault) { return ChooseMoveTarget(unit, area, assault); }
