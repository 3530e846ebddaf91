#include "foundation/handle_list.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// Two or more waypoints, or one that is not only a facing order.
bool HasRealMoveOrder(const Unit& unit)
{
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
}

int32_t TransportClassOf(const Unit* unit)
{
    const InfantryType* record = unit != nullptr ? FindInfantryType(unit->typeIndex) : nullptr;
    return record != nullptr ? record->transportClass : 0;
}

}  // namespace

bool Vehicle::CanCarry(Unit* other, bool atHand, bool setup)
{
    auto* team = dynamic_cast<Infantry*>(other);
    if (!inPlay || !CanMove() || team == nullptr || team->surrendered)
        return false;
    const VehicleType& type = Type();
    const int32_t transportClass = TransportClassOf(team);
    if (type.carryCapacity == 0 || type.carryCapacity < transportClass || (transportClass >= 9 && !setup))
        return false;

    Unit* places[2] = {passenger, towedUnit};
    if (!atHand) {
        // A team with a real move order is on its way out; teams on their
        // way in take its place.
        for (Unit*& place : places)
            if (place != nullptr && HasRealMoveOrder(*place))
                place = nullptr;
        if (HandleList* units = GetUnitServices().CurrentUnitList()) {
            for (int32_t i = 0; i < units->Count() && (places[0] == nullptr || places[1] == nullptr); ++i) {
                auto* u = dynamic_cast<Infantry*>(units->Get(i));
                if (u == nullptr || u == team || !u->inPlay || u->boardingTarget != this)
                    continue;
                (places[0] == nullptr ? places[0] : places[1]) = u;
            }
        }
    }

    const int32_t occupied = (places[0] != nullptr ? 1 : 0) + (places[1] != nullptr ? 1 : 0);
    const int32_t men = team->MenRemaining();
    if (men >= 7) {
        if (type.passengerPlaces < 2 || occupied > 1)
            return false;
        for (Unit* place : places)
            if (place != nullptr && place->MenRemaining() > 2)
                return false;
    } else if (type.passengerPlaces < 2) {
        if (occupied > 0)
            return false;
    } else {
        if (occupied == 2)
            return false;
        for (Unit* place : places) {
            if (place == nullptr)
                continue;
            if (men > 2 && place->MenRemaining() >= 7)
                return false;
            if (transportClass >= 4 && TransportClassOf(place) >= 4)
                return false;
        }
    }
    if (!atHand)
        return true;
    if (waypointCount > 0 && !(commandDelay > 0.0f))
        return false;
    return DistanceToUnit(team) <= 5.0f;
}

void Vehicle::AddPassenger(Unit* unit)
{
    if (passenger == nullptr)
        passenger = unit;
    else if (towedUnit == nullptr)
        towedUnit = unit;
    else
        return;
    if (!GetUnitServices().InSetupPhase())
        stateChanged = true;
}

void Vehicle::RemovePassenger(Unit* unit)
{
    if (passenger == unit)
        passenger = nullptr;
    else if (towedUnit == unit)
        towedUnit = nullptr;
    stateChanged = true;
}

void Vehicle::MoveCarriedUnits()
{
    for (Unit* carried : {passenger, towedUnit})
        if (auto* team = dynamic_cast<Infantry*>(carried))
            team->SyncWithTransport(false);
}
