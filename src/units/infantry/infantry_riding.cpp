/*
 * Brings a team to the vehicle it was told to board, carries it along and sets it down again. An
 * order naming a vehicle sets boardingTarget; the approach step keeps the single waypoint on that
 * vehicle, and boarding turns boardingTarget into carrier. While carrier is set, the team's
 * position and heading are copied from it, until dismounting clears the link on both sides. The
 * set-up turn and the editor skip the battle conditions for getting off and the delays that
 * follow.
 */
#include <cmath>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_detail.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

using namespace infantry_detail;

// Metres per tick from which nobody gets off.
constexpr float kDismountSpeed = 0.11f;
constexpr int32_t kWater = 25;

// Neither the editor nor the set-up turn.
bool InBattleProper(UnitServices& services)
{
    return !services.EditorOpen() && !services.InSetupPhase();
}

}  // namespace

void Infantry::GiveOrder(float px, float py, int32_t order, Unit* targetUnit, bool noFloorMenu, bool replace,
                         bool applyDelay, bool append)
{
    // With several units selected, a team that cannot run gets a fast move in place of the run
    // order.
    if (Context().MultiSelect() && order == kOrderRun && !CanTakeOrder(kOrderRun))
        order = kOrderMoveFast;
    // Only a move names a vehicle to board; the team then goes straight to
    // it. Only a vehicle carries, and the team's file holds only a vehicle
    // there.
    const bool boardingOrder =
        order == kOrderMoveFast || order == kOrderSneak || order == kOrderCrawl || order == kOrderRun;
    if (!boardingOrder || targetUnit == nullptr || targetUnit->AsVehicle() == nullptr)
        targetUnit = nullptr;
    if (targetUnit != nullptr) {
        // The path is cut to one waypoint and the vehicle's own position replaces the point passed
        // in, so older legs cannot come before the boarding move.
        if (waypointCount > 1)
            waypointCount = 1;
        px = targetUnit->x;
        py = targetUnit->y;
        replace = true;
    }
    // The base class may leave no path behind, so boardingTarget is set only afterwards and only
    // if a waypoint exists.
    Unit::GiveOrder(px, py, order, targetUnit, noFloorMenu, replace, applyDelay, append);
    // Any order given this way ends an earlier boarding unless it names a
    // vehicle again.
    boardingTarget = waypointCount > 0 ? targetUnit : nullptr;
}

// Keeps the one waypoint on the target vehicle. The result is true only while that vehicle is in
// motion and is not a boat; a lost or unusable target gives false and ends the boarding.
bool Infantry::ApproachVehicleToBoard()
{
    auto* vehicle = dynamic_cast<Vehicle*>(boardingTarget);
    if (vehicle == nullptr) {
        boardingTarget = nullptr;
        return false;
    }
    // A vehicle that is out of play or cannot move also costs the team its path, since the path
    // led only to that vehicle.
    if (!vehicle->inPlay || !vehicle->CanMove()) {
        boardingTarget = nullptr;
        waypointCount = 0;
        return false;
    }
    // The waypoint holds an exact copy of the vehicle's coordinates, so plain comparison tells
    // whether the vehicle has moved since.
    if (waypointCount == 0 || waypoints[0].x != vehicle->x || waypoints[0].y != vehicle->y) {
        // Read before the waypoint is reset below, which wipes moveKind. Running survives only for
        // mobility class 4; a sneaking or crawling approach becomes a fast move once the vehicle
        // shifts.
        const bool running = waypointCount > 0 && waypoints[0].moveKind == kMoveRun && MobilityClass() == 4;
        BattleMap* map = Context().CurrentMap();
        waypointCount = 1;
        Waypoint& w = waypoints[0];
        w = Waypoint{};
        w.x = vehicle->x;
        w.y = vehicle->y;
        w.groundHeight = map != nullptr ? map->GroundHeightAt(w.x, w.y) : 0.0f;
        w.moveKind = running ? kMoveRun : kMoveFast;
        w.secondKind = 1;
    }
    return IsInMotion(*vehicle) && !vehicle->IsBoat();
}

// Puts the team into the target vehicle. A refusal by CanCarry or by morale keeps boardingTarget,
// so a later call can try again, while a vehicle without a free place clears it.
bool Infantry::TryBoard()
{
    auto* vehicle = dynamic_cast<Vehicle*>(boardingTarget);
    if (vehicle == nullptr || !vehicle->CanCarry(this, true, Context().InSetupPhase()) ||
        MoraleLevel() > kMoralePanicked)
        return false;
    // A team already in one of the places must not take the other too.
    if (vehicle->passenger == this || vehicle->towedUnit == this)
        return false;
    // A vehicle whose places are all taken (a damaged file) is not boarded.
    if (!vehicle->AddPassenger(this)) {
        boardingTarget = nullptr;
        return false;
    }
    heightAboveGround = 0.0f;
    waypointCount = 0;
    speed = 0.0f;
    turnRate = 0.0f;
    hiding = false;
    moveMode = kMoveNone;
    // Must be set before SyncWithTransport, which does nothing without a carrier.
    carrier = vehicle;
    boardingTarget = nullptr;
    SyncWithTransport(false);
    // Units aiming at a team that is now behind armour lose their target. The callback returns
    // false each time so that no unit counts as a match and ends the walk.
    if (vehicle->IsArmoured(0)) {
        FirstUnitWhere(Context(), [&](Unit* u) {
            if (u->target == this)
                u->target = nullptr;
            return false;
        });
    }
    gUnitStateChanged = true;
    return true;
}

// False means only that there is no carrier. The result is still true when the dismount at the end
// has just cleared it.
bool Infantry::SyncWithTransport(bool dismountAfter)
{
    if (carrier == nullptr)
        return false;
    x = carrier->x;
    y = carrier->y;
    heightAboveGround = carrier->heightAboveGround;
    heading = FacesRearWhenCarried() ? NormaliseHeading(carrier->heading + 180.0f) : carrier->heading;
    if (dismountAfter)
        Dismount();
    return true;
}

// Decides in stages whether the team may get off, then places it and breaks the link. An early
// return leaves the team aboard with nothing changed.
void Infantry::Dismount()
{
    Unit* c = carrier;
    if (c == nullptr)
        return;
    auto* vehicle = dynamic_cast<Vehicle*>(c);
    const bool battle = InBattleProper(Context());
    if (battle && vehicle != nullptr && vehicle->IsBoat() && TerrainTypeHere() == kWater)
        return;
    // A reversing carrier has a negative speed; only its size counts.
    const float v = std::fabs(c->speed);
    const bool wreck = vehicle != nullptr && vehicle->burningWreck;
    // At a speed of 0.05 a team of mobility class 4 may still jump off, others only from a burning
    // wreck. At 0 the speed bars nobody, and from 0.11 upwards it bars everyone.
    if (!(v < kDismountSpeed && (v == 0.0f || MobilityClass() == 4 || wreck)))
        return;

    bool leave;
    if (!battle) {
        leave = true;
    } else if (HasPath(*this)) {
        const float d = DistanceToPoint(waypoints[0].x, waypoints[0].y);
        // More than 30 from its waypoint, the team stays aboard as long as the carrier still has a
        // path of its own.
        if (d > 30.0f && HasPath(*c)) {
            leave = false;
        } else if (v == 0.0f) {
            leave = true;
        } else {
            // On a creeping carrier the team leaves once its waypoint lies behind the direction of
            // travel. A bearing of 120 means leave when driving forward, but stay when reversing.
            const bool behind = c->BearingToPoint(waypoints[0].x, waypoints[0].y, false, true) >= 90.0f;
            leave = c->IsReversing() ? !behind : behind;
        }
    } else {
        leave = false;
    }
    if (!leave) {
        // Without a wish to leave, a disabled carrier or shaken morale still puts the team out. A
        // shaken team with a gun counts as leaving by choice, so the carrier is halted below; one
        // without a gun drops off without stopping it.
        const bool disabled = !c->inPlay || !c->CanMoveIgnoringBog();
        bool shaken = !disabled && MoraleLevel() >= kMoraleShaken;
        if (shaken && HasGun(true)) {
            leave = true;
            shaken = false;
        }
        if (!leave && !disabled && !shaken)
            return;
    }
    if (leave && battle) {
        c->StopMoving();
        c->StopTurning();
        if (c->inPlay)
            c->commandDelay += HasGun(true) ? 45.0f : 10.0f;
        c->stateChanged = true;
    }

    // Picks a spot 5 away within an arc centred on the carrier's rear: heading 0 gives an angle
    // from 140 to 220. If that spot is off the map or impassable, the team is set down at the
    // carrier's position.
    const float a = (c->heading + 140.0f + RandomFloat(80.0f)) * kRadiansPerDegreeF;
    const float px = c->x + 5.0f * std::cos(a);
    const float py = c->y + 5.0f * std::sin(a);
    BattleMap* map = Context().CurrentMap();
    if (map != nullptr && px >= 0.0f && py >= 0.0f && px < map->SizeX() && py < map->SizeY() &&
        IsPassableAt(px, py, true)) {
        x = px;
        y = py;
    } else {
        x = c->x;
        y = c->y;
    }
    if (vehicle != nullptr)
        vehicle->RemovePassenger(this);
    carrier = nullptr;
    if (!battle)
        return;
    gUnitStateChanged = true;
    stateChanged = true;
    if (inPlay) {
        // A team of mobility class 0, or one too heavy to embark, drops its path; another team
        // without a path moves off to a random spot nearby.
        if (MobilityClass() == 0 || IsTooHeavyToEmbark())
            waypointCount = 0;
        else if (!HasPath(*this))
            MoveToRandomNearbySpot();
        if (HasGun(true))
            StartSetUpDelay();
        // The team inherits the concealment of an unspotted carrier. The local pointer is used
        // because the member is already cleared.
        if (!c->IsSpotted()) {
            shownElsewhere = false;
            hiddenFlag = true;
        }
    }
}

// Stores the set-up time as a negative reloadCountdown, 60 per minute. Transport class 8 with
// movement flag 2 gives 4 * 0.6 = 2.4 minutes, so -144; a team without a record gets -30.
void Infantry::StartSetUpDelay()
{
    const InfantryType* record = Type();
    const int32_t transportClass = record != nullptr ? record->transportClass : 0;
    float minutes;
    switch (transportClass) {
    case 4:
        minutes = 1.0f;
        break;
    case 5:
        minutes = 1.5f;
        break;
    case 6:
    case 7:
        minutes = 2.0f;
        break;
    case 8:
        minutes = 4.0f;
        break;
    case 9:
        minutes = 8.0f;
        break;
    case 10:
        minutes = 20.0f;
        break;
    default:
        minutes = 0.5f;
        break;
    }
    if (record != nullptr && (record->movementFlags & 2) != 0)
        minutes *= 0.6f;
    reloadCountdown = -60.0f * minutes;
}

bool Infantry::CanManhandle()
{
    const InfantryType* record = Type();
    return MobilityClass() == 1 && record != nullptr && record->transportClass < 9;
}

void Infantry::SaveCarrierLinks(BattleEvent& event)
{
    event.state.carrierLinks[0] = carrier;
    event.state.carrierLinks[1] = boardingTarget;
    event.state.thirdLink = commander;
}

// The slots must match SaveCarrierLinks: 0 is the carrier, 1 the boarding target. Neither is
// checked for kind here; the methods that need a Vehicle cast at the point of use.
void Infantry::LoadCarrierLinks(const BattleEvent& event)
{
    carrier = event.state.carrierLinks[0];
    boardingTarget = event.state.carrierLinks[1];
    // A link of another kind than the rule expects counts as none.
    commander = dynamic_cast<Infantry*>(event.state.thirdLink);
}
