// Reinforcement groups entering the battle, the editor's purchase turned
// into the battle's forces and groups, and the order of the group lists.
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/operation.h"
#include "battle/reinforcement_group.h"
#include "foundation/random.h"
#include "game/game_session.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_globals.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kFullyMobile = 4;
constexpr int32_t kLargeTeam = 7;

// Returns -1, 0 or 1. The sort callbacks below chain these results: a non-zero one decides, a zero
// falls through to the next criterion. Swapping the arguments turns an ascending order into a
// descending one.
int32_t Compare(int32_t a, int32_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

bool OpenToPassengers(Vehicle& v)
{
    return v.Type().hidesPassengers != 0 || v.RoofOpenness(0) == 2;
}

// Needs a capacity of at least 1. An unarmoured vehicle then qualifies at once, while an armoured
// one must also hide its passengers or report a roof openness of exactly 2.
bool IsCarrier(Vehicle& v)
{
    return v.Type().carryCapacity >= 1 && (!v.IsArmoured(0) || OpenToPassengers(v));
}

// Larger capacity, then armoured, then the lower place count first.
int CarrierOrder(BaseObject* a, BaseObject* b, void*)
{
    auto& va = static_cast<Vehicle&>(*a);
    auto& vb = static_cast<Vehicle&>(*b);
    // The arguments are swapped so that larger comes first: capacities 3 and 2 give Compare(2, 3)
    // = -1, which puts a ahead of b.
    if (int32_t c = Compare(vb.Type().carryCapacity, va.Type().carryCapacity))
        return c;
    if (int32_t c = Compare(vb.IsArmoured(0) ? 1 : 0, va.IsArmoured(0) ? 1 : 0))
        return c;
    // The count is compared as a signed byte, so a stored 255 ranks as -1, ahead of 0.
    return Compare(static_cast<int8_t>(va.Type().passengerPlaces), static_cast<int8_t>(vb.Type().passengerPlaces));
}

// The order decides who gets the scarce places: lower mobility class first, then higher transport
// class, then teams of seven or more, then units that are not headquarters, and last the lower
// designation letter.
int PassengerOrder(BaseObject* a, BaseObject* b, void*)
{
    auto& ia = static_cast<Infantry&>(*a);
    auto& ib = static_cast<Infantry&>(*b);
    if (int32_t c = Compare(ia.MobilityClass(), ib.MobilityClass()))
        return c;
    // A unit without a type record counts as transport class 0 instead of being dereferenced.
    const int32_t ta = ia.Type() != nullptr ? ia.Type()->transportClass : 0;
    const int32_t tb = ib.Type() != nullptr ? ib.Type()->transportClass : 0;
    if (int32_t c = Compare(tb, ta))
        return c;
    // Only the threshold matters here, not the exact strength: teams of 8 and 7 tie and go on to
    // the next test, while 7 goes ahead of 6.
    if (int32_t c = Compare(ib.MenRemaining() >= kLargeTeam ? 1 : 0, ia.MenRemaining() >= kLargeTeam ? 1 : 0))
        return c;
    if (int32_t c = Compare(ia.IsHeadquarters(nullptr) ? 1 : 0, ib.IsHeadquarters(nullptr) ? 1 : 0))
        return c;
    return Compare(ia.DesignationLetter(), ib.DesignationLetter());
}

// The vehicle keeps a carried unit in its first free carry link.
void TakeAboard(Vehicle& carrier, Infantry& passenger, bool setupPhase)
{
    passenger.carrier = &carrier;
    passenger.SetPosition(carrier.x, carrier.y);
    if (carrier.passenger == nullptr)
        carrier.passenger = &passenger;
    else if (carrier.towedUnit == nullptr)
        carrier.towedUnit = &passenger;
    else
        return;
    // During setup the flag stays as it was; later, a newly filled link marks the carrier as
    // changed.
    if (!setupPhase)
        carrier.stateChanged = true;
}

// Infantry boards the group's own carriers, the largest first.
void LoadOntoCarriers(HandleList& units, bool setupPhase)
{
    // These lists only borrow the units. Both are set to not owning and cleared with false, so the
    // units outlive them and stay in the group's list.
    OrderedHandleList carriers;
    OrderedHandleList passengers;
    carriers.Init();
    passengers.Init();
    carriers.SetNotOwning();
    passengers.SetNotOwning();
    for (int32_t i = units.Count() - 1; i >= 0; --i) {
        BaseObject* unit = units.Get(i);
        if (auto* infantry = dynamic_cast<Infantry*>(unit))
            passengers.Append(infantry);
        else if (auto* vehicle = dynamic_cast<Vehicle*>(unit); vehicle != nullptr && IsCarrier(*vehicle))
            carriers.Append(vehicle);
    }
    if (carriers.Count() > 0 && passengers.Count() > 0) {
        carriers.Sort(CarrierOrder, nullptr);
        passengers.Sort(PassengerOrder, nullptr);
        for (int32_t c = 0; c < carriers.Count(); ++c) {
            auto& carrier = static_cast<Vehicle&>(*carriers.Get(c));
            const bool closed = carrier.IsArmoured(0) && !OpenToPassengers(carrier);
            // The index advances only when a unit is refused. Removing a boarded unit moves the
            // next one into the same position, so stepping on would skip it. Whoever is left over
            // is offered to the next, lower-ranked carrier.
            for (int32_t p = 0; p < passengers.Count();) {
                auto& passenger = static_cast<Infantry&>(*passengers.Get(p));
                if (!carrier.CanCarry(&passenger, false, true) ||
                    (passenger.MobilityClass() >= kFullyMobile && closed)) {
                    ++p;
                    continue;
                }
                // The link is set before the next passenger is tested, so CanCarry is asked about
                // the carrier with this unit already aboard.
                TakeAboard(carrier, passenger, setupPhase);
                passengers.RemoveAt(p, false);
            }
        }
    }
    carriers.Clear(false);
    passengers.Clear(false);
}

// Vehicles first; each class keeps the group's order.
void SortVehiclesFirst(OrderedHandleList& units)
{
    // Equal kinds compare as 0, so the group's order within a class rests on the insertion sort
    // being stable.
    units.InsertionSort([](BaseObject* a, BaseObject* b) {
        const bool va = static_cast<Unit*>(a)->kind == kUnitKindVehicle;
        const bool vb = static_cast<Unit*>(b)->kind == kUnitKindVehicle;
        return va == vb ? 0 : va ? -1 : 1;
    });
}

// The battle that checks its groups, none for an operation's own check:
// that one runs once the battle fought is gone.
Battle* CheckingBattle(BattleData& data)
{
    return dynamic_cast<Battle*>(&data);
}

// The operation whose turn and map the arrivals take: the battle's own, or
// the operation checking its groups.
Operation* ArrivalOperation(BattleData& data)
{
    // A battle without an operation yields null here, even though it is valid data. The arrival
    // check then places the units on the battle itself.
    if (auto* battle = dynamic_cast<Battle*>(&data))
        return battle->operation;
    return dynamic_cast<Operation*>(&data);
}

// The game whose editor set the groups' arrivals; none for data it did not
// make (tools and tests).
BattleHost* HostOf(BattleData& data)
{
    if (auto* battle = dynamic_cast<Battle*>(&data))
        return battle->Host();
    auto* operation = dynamic_cast<Operation*>(&data);
    return operation != nullptr ? operation->Host() : nullptr;
}

}  // namespace

// Returns true when the group is finished with and its caller may delete it; false keeps it for a
// later check. By the time it returns true the unit list is empty, because the group's destructor
// destroys whatever units remain.
bool CheckReinforcementArrival(ReinforcementGroup& group, Battle* battle, Operation* operation)
{
    // The operation's turn takes precedence over the battle's. With neither, the turn counts as 1,
    // so groups due on turn 0 or 1 can still pass this test.
    BattleData* reference = operation;
    if (reference == nullptr)
        reference = battle;
    const int32_t turn = reference != nullptr ? reference->CurrentTurn() : 1;
    // Negative turns mark conditional groups, which this check leaves waiting whatever the turn.
    if (group.arrivalTurn < 0 || group.arrivalTurn > turn)
        return false;
    // The draw is made only for a group that is due, and a failed one is repeated at the next
    // check. Moving it above the turn test would change how many random numbers are used, and with
    // them the results of the groups that follow.
    if (!(RandomFraction() <= group.probability))
        return false;
    // An empty group has nothing to place but has still used its draw; it is reported as arrived
    // so that it leaves the list.
    if (group.units.Count() == 0)
        return true;
    if (operation != nullptr) {
        // With an operation the whole group is handed over, and the boarding and single placement
        // below are skipped. The list is then cleared with false, since the units live on after
        // the group is deleted.
        operation->PlaceArrivingGroup(group.units);
        group.units.Clear(false);
        return true;
    }
    if (battle == nullptr)
        return false;
    // Boarding comes first, so the opponent hook and the placement both see units with their
    // carrier links already set.
    LoadOntoCarriers(group.units, battle->setupPhase);
    GetBattleOpponentHooks().AddAiGroup(*battle, group.units);
    // Sorting before the loop means that every vehicle is placed before any infantry, including
    // the infantry it carries.
    SortVehiclesFirst(group.units);
    for (int32_t i = 0; i < group.units.Count(); ++i) {
        if (auto* unit = dynamic_cast<Unit*>(group.units.Get(i)))
            battle->PlaceArrivingUnit(*unit, group.x, group.y);
    }
    group.units.Clear(false);
    return true;
}

void BattleData::CheckReinforcements()
{
    // An e-mail game draws the arrivals from the turn's shared seed, so both
    // machines see the same ones.
    Battle* battle = CheckingBattle(*this);
    Operation* operation = ArrivalOperation(*this);
    const GameSession* session = battle != nullptr ? battle->Session() : nullptr;
    if (session != nullptr && session->playerMode == 2 && session->linkType == kLinkMail)
        SetRandomSeed(static_cast<uint32_t>(static_cast<int32_t>(session->turnSeed)));
    // Side 0 is checked before side 1, and each due group takes one draw from the same sequence.
    // The groups must therefore stand in the same order on both machines for a shared seed to give
    // equal arrivals.
    for (OrderedHandleList& groups : reinforcementGroups)
        groups.RemoveIf(
            [&](BaseObject* g) {
                return CheckReinforcementArrival(static_cast<ReinforcementGroup&>(*g), battle, operation);
            },
            true);
}

void BattleData::SortReinforcementGroups()
{
    // Turns 0 and up ascending, then the conditional groups -1, -2, -3.
    auto key = [](BaseObject* g) {
        const int32_t turn = static_cast<ReinforcementGroup*>(g)->arrivalTurn;
        // Turn -1 becomes 4294967297 and -2 becomes 4294967298, both above the largest 32-bit
        // turn, 2147483647. The key needs 64 bits for this.
        return turn >= 0 ? static_cast<int64_t>(turn) : INT64_C(0x100000000) - turn;
    };
    for (OrderedHandleList& groups : reinforcementGroups)
        groups.Sort([&](BaseObject* a, BaseObject* b) {
            const int64_t ka = key(a), kb = key(b);
            return ka < kb ? -1 : ka > kb ? 1 : 0;
        });
}

// Each side is an array of kPurchaseSlots list pointers, any of which may be null. Slot 0 holds
// the units present from the start, and the later slots each become a reinforcement group.
void BattleData::AddForces(HandleList* const* side0, HandleList* const* side1, bool keepGroups)
{
    ResetDesignationCounters();
    for (HandleList* const* lists : {side0, side1}) {
        if (lists != nullptr && lists[0] != nullptr)
            units.AppendAll(*lists[0]);
    }
    // Identities are assigned only after both sides are in the list, and before any group's units,
    // so the starting forces take theirs first from the reset counters.
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i)) {
            AssignUnitIdentity(*unit);
            unit->ForgetUnitsNotIn(units);
        }
    }
    if (keepGroups)
        return;
    BattleHost* host = HostOf(*this);
    HandleList* const* sides[2] = {side0, side1};
    for (int32_t side = 0; side < 2; ++side) {
        HandleList* const* lists = sides[side];
        // A side passed as null keeps its existing groups; otherwise they are destroyed below,
        // along with units still in them.
        if (lists == nullptr)
            continue;
        reinforcementGroups[side].Clear(true);
        for (int32_t slot = 1; slot < kPurchaseSlots; ++slot) {
            if (lists[slot] == nullptr || lists[slot]->Count() == 0)
                continue;
            auto* group = new ReinforcementGroup;
            group->Init();
            group->SetUnits(*lists[slot]);
            for (int32_t i = 0; i < group->units.Count(); ++i) {
                if (Unit* unit = UnitOf(group->units, i)) {
                    AssignUnitIdentity(*unit);
                    // The group alone is the reference list here, so units of the starting force
                    // or of other groups count as outside it.
                    unit->ForgetUnitsNotIn(group->units);
                }
            }
            // Host entries start at 0 for slot 1, hence slot - 1. Without a host the values set by
            // Init stand.
            if (host != nullptr)
                host->FillReinforcementGroup(side, slot - 1, group->arrivalTurn, group->probability, group->x,
                                             group->y);
            reinforcementGroups[side].Append(group);
        }
    }
}
