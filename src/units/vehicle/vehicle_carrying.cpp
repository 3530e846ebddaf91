/*
 * Handles who rides in a vehicle, along with its hatches and digging in. CanCarry judges a team
 * against capacity, places and the others aboard without changing anything; AddPassenger fills a
 * slot without repeating those checks, so the caller must ask first. The two slots, passenger and
 * towedUnit, are interchangeable places for teams here, and digging in empties both.
 */
#include "foundation/handle_list.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kHeavyTeamClass = 9;
constexpr int32_t kLargeTeam = 7;
constexpr int32_t kSmallTeam = 2;
constexpr int32_t kBulkyClass = 4;
constexpr float kBoardingReach = 5.0f;
constexpr int32_t kSoundHatch = 7;
constexpr int32_t kSoundHatchOpens = 701;
constexpr int32_t kSoundHatchCloses = 702;
constexpr int32_t kStandingCrewPose = 2;

// Units that are not infantry, and teams without a type, count as class 0.
int32_t TransportClassOf(const Unit* unit)
{
    const auto* team = dynamic_cast<const Infantry*>(unit);
    const InfantryType* type = team != nullptr ? team->Type() : nullptr;
    return type != nullptr ? type->transportClass : 0;
}

bool HasRealMoveOrder(const Unit& unit)
{
    // A single waypoint that merely turns the team on the spot does not take it out of the
    // vehicle.
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
}

}  // namespace

bool Vehicle::CanCarry(Unit* other, bool atHand, bool setup)
{
    auto* team = dynamic_cast<Infantry*>(other);
    if (!inPlay || !CanMove() || team == nullptr || team->HasSurrendered())
        return false;
    const VehicleType& t = Type();
    const int32_t teamClass = TransportClassOf(team);
    // Teams of class 9 and up can be loaded during setup only, even where the capacity would allow
    // them.
    if (t.carryCapacity == 0 || t.carryCapacity < teamClass || (teamClass >= kHeavyTeamClass && !setup))
        return false;

    // A local copy, so that planned departures and arrivals can be played through without touching
    // the real slots.
    Unit* places[2] = {passenger, towedUnit};
    if (!atHand) {
        // For an order the vehicle is judged as it will be: a team with a
        // real move order is on its way out, teams on their way in take
        // places, the asking team not against itself.
        for (Unit*& place : places)
            if (place != nullptr && HasRealMoveOrder(*place))
                place = nullptr;
        if (HandleList* units = Context().CurrentUnitList()) {
            for (int32_t i = 0; i < units->Count() && (places[0] == nullptr || places[1] == nullptr); ++i) {
                auto* coming = dynamic_cast<Infantry*>(static_cast<Unit*>(units->Get(i)));
                if (coming == nullptr || coming == team || coming == places[0] || coming == places[1] ||
                    !coming->inPlay || coming->boardingTarget != this)
                    continue;
                (places[0] == nullptr ? places[0] : places[1]) = coming;
            }
        }
    }
    const int32_t occupied = (places[0] != nullptr ? 1 : 0) + (places[1] != nullptr ? 1 : 0);
    const int32_t men = team->MenRemaining();
    const bool twoPlaces = t.passengerPlaces >= 2;
    // Seven men or more need a two-place vehicle and at most one companion of no more than two
    // men: 8 beside 2 fits, 8 beside 3 does not.
    if (men >= kLargeTeam) {
        if (!twoPlaces || occupied > 1)
            return false;
        for (Unit* place : places)
            if (place != nullptr && place->MenRemaining() > kSmallTeam)
                return false;
    } else if (!twoPlaces) {
        if (occupied > 0)
            return false;
    } else {
        if (occupied == 2)
            return false;
        for (Unit* place : places) {
            if (place == nullptr)
                continue;
            // The same limit seen from the smaller team: 3 men cannot join 7, but 2 can. Two teams
            // of class 4 or higher never share in this branch.
            if (men > kSmallTeam && place->MenRemaining() >= kLargeTeam)
                return false;
            if (teamClass >= kBulkyClass && TransportClassOf(place) >= kBulkyClass)
                return false;
        }
    }
    if (!atHand)
        return true;
    // Boarding right now needs a vehicle that is not under way; one whose orders still wait out a
    // command delay counts as standing.
    if (waypointCount > 0 && !(commandDelay > 0.0f))
        return false;
    return DistanceToUnit(team) <= kBoardingReach;
}

bool Vehicle::AddPassenger(Unit* unit)
{
    // Takes the first empty slot. After RemovePassenger the first may be empty while the second is
    // filled, so both are tested.
    Unit** place = passenger == nullptr ? &passenger : towedUnit == nullptr ? &towedUnit : nullptr;
    if (place == nullptr)
        return false;
    *place = unit;
    if (!Context().InSetupPhase())
        stateChanged = true;
    return true;
}

void Vehicle::RemovePassenger(Unit* unit)
{
    if (passenger == unit)
        passenger = nullptr;
    else if (towedUnit == unit)
        towedUnit = nullptr;
    stateChanged = true;
}

void Vehicle::SaveCarrierLinks(BattleEvent& event)
{
    event.state.carrierLinks[0] = passenger;
    event.state.carrierLinks[1] = towedUnit;
}

// Must read the slots in the order SaveCarrierLinks wrote them, or the two teams would change
// places.
void Vehicle::LoadCarrierLinks(const BattleEvent& event)
{
    passenger = event.state.carrierLinks[0];
    towedUnit = event.state.carrierLinks[1];
}

// --- Hatches, digging in and the main gun

void Vehicle::ToggleButtonedUp()
{
    // Without hatches nothing changes, so a caller that needs them closed must test buttonedUp
    // afterwards, as FireCloseDefence does.
    if (!HasHatches(nullptr))
        return;
    if (IsArmoured(0)) {
        const int32_t roof = RoofOpenness(2);
        const VehicleModelInfo* model = FindVehicleModelInfo(Type().modelId);
        const bool standingCrew = model != nullptr && (model->crewFigurePose[0] == kStandingCrewPose ||
                                                       model->crewFigurePose[1] == kStandingCrewPose);
        if (roof == 0 || (roof == 1 && HasTurret() && standingCrew)) {
            UnitServices& services = Context();
            // During the action phase the sound becomes a recorded event; otherwise it is played
            // directly. The flag still holds the old state here, so buttoned up means the hatch is
            // about to open.
            if (services.ActionPhaseRunning())
                RecordSoundEvent(kSoundHatch);
            else
                services.PlayUnitSound(buttonedUp ? kSoundHatchOpens : kSoundHatchCloses, kSoundHatch, this, x, y,
                                         Elevation());
        }
    }
    buttonedUp = !buttonedUp;
    gUnitStateChanged = true;
}

void Vehicle::ToggleDugIn()
{
    if (!IsArmoured(0) || !HasGun(false))
        return;
    dugIn = !dugIn;
    // Leaving the dug-in state returns here, since there is nobody to put out.
    if (!dugIn)
        return;
    // A dug-in vehicle carries nobody.
    for (Unit** place : {&passenger, &towedUnit}) {
        // Both ends of the link are cut; a team still naming this vehicle as its carrier would
        // believe itself aboard.
        if (auto* team = dynamic_cast<Infantry*>(*place))
            team->carrier = nullptr;
        *place = nullptr;
    }
}

// FireMainGun refuses to fire while this is false.
void Vehicle::SetMainGunFlag(bool flag) { useMainGun = flag; }

void Vehicle::MoveCarriedUnits()
{
    // Empty slots fail the cast and are skipped.
    for (Unit* carried : {passenger, towedUnit})
        if (auto* team = dynamic_cast<Infantry*>(carried))
            team->SyncWithTransport(false);
}
