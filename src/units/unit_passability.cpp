/*
 * Decides where a unit may stand, where it may be put during set-up, and on which level it is.
 * IsPassableAt is the basic test; CanPlaceAt adds zones, crowding and carried units, and
 * SetupMoveOrFace carries out a move that passes. The remaining methods read the height level:
 * negative is beneath a bridge deck, zero is the ground or the deck, and positive is an upper
 * floor. Terrain and speed on bridges depend on that level.
 */
#include "map/battle_map.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

bool IsUpperFloorBuilding(int32_t type)
{
    return type == 33 || type == 34;
}

// Intact bridge cells, where a unit may stand on the deck or under it.
bool IsDeckBridge(int32_t type)
{
    return type >= 36 && type <= 39;
}

// Covers the deck bridges 36 to 39 as well as 40 to 44.
bool IsAnyBridge(int32_t type)
{
    return type >= 36 && type <= 44;
}

// The far edges are outside, so a position always falls in an existing cell.
bool IsInsideMap(const BattleMap& map, float px, float py)
{
    return px >= 0.0f && px < map.SizeX() && py >= 0.0f && py < map.SizeY();
}

}  // namespace

bool Unit::IsPassableAt(float px, float py, bool fullCheck)
{
    // The speed rule is asked at the point with the position marked as
    // provisional.
    const float oldX = x;
    const float oldY = y;
    // Speed takes no coordinates, so the unit itself is moved for the length of the call and then
    // put back. Nothing may return between these steps, or the unit would stay at the tested
    // point.
    x = px;
    y = py;
    positionValid = false;
    const float s = Speed(nullptr);
    x = oldX;
    y = oldY;
    positionValid = true;
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    bool passable = s != 0.0f;
    // Fire matters only in the full check; the speed rule applies in both.
    if (passable && fullCheck && map != nullptr && map->FireLevelAt(px, py, nullptr))
        passable = false;
    if (!passable)
        return false;
    if (map == nullptr || (!services.BattleExists() && !services.OperationExists()))
        return true;
    if (IsInsideMap(*map, px, py))
        return true;
    // Outside the map only the operation's attacker is held back, and only
    // past the edge its operation closes.
    if (!services.OperationExists() || services.EditorOpen() ||
        services.AttackerSide() != static_cast<int32_t>(SideIndexOf(side)))
        return true;
    const float w = map->SizeX();
    const float h = map->SizeY();
    // Each direction closes one edge and leaves the others open. On a map 800 wide, direction 0
    // refuses an x of 801 but lets the unit pass the other three sides.
    switch (services.OperationExitDirection()) {
    case 0:
        return !(px > w);
    case 1:
        return !(py < 0.0f);
    case 2:
        return !(px < 0.0f);
    case 3:
        return !(py > h);
    default:
        return true;
    }
}

bool Unit::IsMovable()
{
    UnitServices& services = Context();
    // Outside an operation, and up to turn counter 1, anything may be moved. Later only artillery
    // reference points and units able to move may be.
    if (!services.OperationExists() || services.OperationTurnCounter() <= 1)
        return true;
    if (services.IsArtilleryReferencePoint(*this))
        return true;
    return CanMove();
}

bool Unit::CanPlaceAt(float px, float py, Unit* carrier)
{
    if (!IsMovable())
        return false;
    // Infantry about to board is judged by where its carrier stands; the point asked for plays no
    // part, nor do ground and crowding.
    if (kind == kUnitKindInfantry && carrier != nullptr)
        return IsInSetupZone(carrier->x, carrier->y);
    UnitServices& services = Context();
    if (!IsPassableAt(px, py, true))
        return false;
    BattleMap* map = services.CurrentMap();
    if (map == nullptr || !IsInsideMap(*map, px, py) || !IsInSetupZone(px, py))
        return false;
    if (IsCrowdedAt(px, py, 0.0f) != nullptr) {
        // A full ground floor still leaves the upper floor to a team on foot.
        const bool upperFloor = IsUpperFloorBuilding(services.TerrainTypeAt(px, py)) && IsFootInfantry() &&
                                !services.QuietPlacement();
        // The place is refused when the upper floor cannot be used or is full too. Quiet placement
        // does not try the upper floor.
        if (!upperFloor || IsCrowdedAt(px, py, 1.0f) != nullptr)
            return false;
    }
    if (auto* vehicle = AsVehicle()) {
        // A passenger and a towed unit come along, so the point must also lie in their own set-up
        // zones.
        if (vehicle->passenger != nullptr && !vehicle->passenger->IsInSetupZone(px, py))
            return false;
        if (vehicle->towedUnit != nullptr && !vehicle->towedUnit->IsInSetupZone(px, py))
            return false;
    }
    return true;
}

bool Unit::SetupMoveOrFace(float px, float py, bool move, Unit* carrier)
{
    UnitServices& services = Context();
    if (!move) {
        const float oldHeading = heading;
        // The new heading is tried on the unit itself and taken back when its own place would
        // become impassable with it.
        heading = AngleOfVector(px - x, py - y);
        if (!IsPassableAt(x, y, true)) {
            heading = oldHeading;
            if (!services.QuietPlacement())
                services.Beep();
        }
        MoveCarriedUnits();
        return true;
    }
    if (!CanPlaceAt(px, py, carrier)) {
        if (!services.QuietPlacement())
            services.Beep();
        return false;
    }
    const bool infantry = kind == kUnitKindInfantry;
    if (infantry && carrier != nullptr) {
        // The unit leaves its old carrier before the new one is set as target, and it has to stand
        // at the new carrier before TryBoard is called.
        LeaveUpperFloorAndCarrier();
        if (auto* team = AsInfantry())
            team->boardingTarget = carrier;
        x = carrier->x;
        y = carrier->y;
        TryBoard();
    } else {
        if (infantry)
            LeaveUpperFloorAndCarrier();
        x = px;
        y = py;
        if (IsUpperFloorBuilding(services.TerrainTypeAt(px, py)) && IsFootInfantry() && !services.QuietPlacement()) {
            // CanPlaceAt has already refused a building with both floors full. If one floor is
            // full the unit takes the other; if both have room the player chooses.
            if (IsCrowdedAt(px, py, 0.0f) != nullptr)
                heightAboveGround = 1.0f;
            else if (IsCrowdedAt(px, py, 1.0f) != nullptr)
                heightAboveGround = 0.0f;
            else
                GetUnitViewHooks().OpenFloorChoiceMenu(*this);
        }
    }
    // Carried units follow only now, when the final position is known, and the command links are
    // worked out after that.
    MoveCarriedUnits();
    services.UpdateCommandLinks();
    if (auto* vehicle = AsVehicle())
        vehicle->dugIn = false;
    return true;
}

void Unit::LeaveUpperFloorAndCarrier()
{
    heightAboveGround = 0.0f;
    if (auto* infantry = AsInfantry(); infantry != nullptr && infantry->carrier != nullptr)
        infantry->Dismount();
}

void Unit::NormaliseHeightLevel()
{
    UnitServices& services = Context();
    // Level 0 is valid on any terrain, so there is nothing to correct.
    if (heightAboveGround == 0.0f || services.CurrentMap() == nullptr)
        return;
    const int32_t type = services.TerrainTypeAt(x, y);
    // A deck bridge allows only levels below zero and a building only levels above it. A unit at
    // level 1 that has left its building therefore drops to 0.
    if (IsDeckBridge(type)) {
        if (heightAboveGround > 0.0f)
            heightAboveGround = 0.0f;
    } else if (heightAboveGround < 0.0f || !IsUpperFloorBuilding(type)) {
        heightAboveGround = 0.0f;
    }
}

int32_t Unit::EffectiveTerrainType(int32_t type)
{
    if (!IsDeckBridge(type))
        return type;
    UnitServices& services = Context();
    // The bridge counts as a bridge only for a unit on bridge level. One beneath the deck, or
    // still off the bridge, gets the terrain below: 9 for type 39, otherwise 27 or 25 by ground
    // condition.
    if (heightAboveGround >= 0.0f && IsAnyBridge(services.TerrainTypeAt(x, y)))
        return type;
    if (type == 39)
        return 9;
    const int32_t ground = services.GroundCondition();
    return ground >= 6 && ground <= 8 ? 27 : 25;
}

// Returns 0 to block the step and otherwise the speed unchanged. The level change goes to out,
// which is written only when the level changes, so the caller has to set it beforehand.
float Unit::BridgeSpeedFactor(float moveSpeed, int32_t nextType, int32_t& out)
{
    UnitServices& services = Context();
    const int32_t here = services.TerrainTypeAt(x, y);
    if (IsDeckBridge(here)) {
        if (heightAboveGround >= 0.0f) {
            // From the deck a unit can only go on to another bridge cell; it cannot step off the
            // side.
            if (!IsAnyBridge(nextType))
                return 0.0f;
        } else if (nextType >= 40 && nextType <= 42) {
            return 0.0f;
        } else if (!IsAnyBridge(nextType)) {
            // Leaving the space beneath the bridge brings the unit back to ground level.
            out = 0;
        }
        return moveSpeed;
    }
    if (!IsAnyBridge(here) && IsDeckBridge(nextType)) {
        // A unit that comes from the side passes beneath the deck at level -1. If its first
        // waypoint lies on a deck bridge it is blocked instead.
        if (waypointCount > 0 && IsDeckBridge(services.TerrainTypeAt(waypoints[0].x, waypoints[0].y)))
            return 0.0f;
        out = -1;
    }
    return moveSpeed;
}
