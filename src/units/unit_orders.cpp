/*
 * Turns orders into entries of a unit's waypoint list and answers questions about that list.
 * GiveOrder checks the target point, picks a slot, fills it and keeps the marks that tell ordered
 * legs from those still pending. The command delay can turn pending marks into ordered ones, and
 * dragging later holds a waypoint near its place in orderedPath. Ambush checks and flight sit
 * beside this; flight picks a point and sends it back through GiveOrder.
 */
#include "units/unit_orders.h"

#include <cmath>
#include <iterator>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Waypoint marks (the second kind): bit 0 ends an order, bit 1 was added
// while extending a path; other values come only from damaged files.
constexpr int32_t kMarkEnd = 1;
constexpr int32_t kMarkPending = 2;
constexpr int32_t kMarkPendingEnd = 3;

// Compares whole values, not bits: a damaged mark such as 6 has bit 1 set but counts as neither
// pending nor ordered.
bool IsPendingMark(int32_t mark)
{
    return mark == kMarkPending || mark == kMarkPendingEnd;
}

bool IsOrderedMark(int32_t mark)
{
    return mark == 0 || mark == kMarkEnd;
}

// Line styles by movement kind -1..9: of the leg being plotted, and of the
// legs already placed.
constexpr int32_t kFirstStyledKind = -1;
// Entry 0 belongs to kind -1 and entry 10 to kind 9, so a lookup adds one to the kind.
constexpr int32_t kPlottingStyles[] = {
    0, 14, 1, 2, 3, 2, 4, 14, 5, 6, 12,
};
constexpr int32_t kPlacedStyles[] = {
    7, 14, 8, 9, 28, 9, 10, 14, 11, 6, 12,
};
// OrderLineStyle checks its index against the placed table only, so the two tables must have the
// same length.
static_assert(std::size(kPlottingStyles) == 11 && std::size(kPlacedStyles) == 11);

// Seconds of command delay by command index.
constexpr float kCommandDelays[] = {100.0f, 70.0f, 50.0f, 33.0f, 20.0f, 13.0f, 8.0f, 5.0f, 3.0f, 1.0f, 1.0f, 1.0f};
constexpr int32_t kCommandDelaySlots = static_cast<int32_t>(std::size(kCommandDelays));

// Fortification subtypes the order rules know.
constexpr int32_t kMaxAmbushMarkers = 30;

// unit_passability.cpp has its own copy of this test; the two must agree, or waypoints and set-up
// placement would differ on which buildings have an upper floor.
bool IsUpperFloorBuilding(int32_t type)
{
    return type == 33 || type == 34;
}

// Gives null when the list entry is not a Unit, so a caller has to rule that out before it reads a
// field.
Unit* UnitInList(HandleList& list, int32_t index)
{
    return dynamic_cast<Unit*>(list.Get(index));
}

}  // namespace

// A fast move has no case of its own and lands in the default, as does a withdrawal.
int32_t MoveKindForOrder(int32_t order)
{
    switch (order) {
    case kOrderReverse:
        return kMoveReverse;
    case kOrderMove:
        return kMoveMove;
    case kOrderHunt:
        return kMoveHunt;
    case kOrderSneak:
        return kMoveSneak;
    case kOrderCrawl:
        return kMoveCrawl;
    case kOrderRun:
        return kMoveRun;
    case kOrderFace:
        return kMoveFace;
    default:
        return kMoveFast;
    }
}

int32_t OrderLineStyle(int32_t moveKind, bool plotting, bool vehicle)
{
    if (vehicle) {
        // Vehicles borrow other rows. A plain move becomes kind 4, which is entry 5: style 2 while
        // plotting and 9 once placed. The tests form one chain so that a kind just replaced is not
        // replaced again.
        if (moveKind == kMoveMove)
            moveKind = 4;
        else if (moveKind == kMoveHunt)
            moveKind = 3;
        else if (moveKind == kMoveFast)
            moveKind = 5;
    }
    const int32_t* styles = plotting ? kPlottingStyles : kPlacedStyles;
    int32_t i = moveKind - kFirstStyledKind;
    // A kind past the table draws as an ordinary move.
    if (i < 0 || i >= static_cast<int32_t>(std::size(kPlacedStyles)))
        i = kMoveMove - kFirstStyledKind;
    return styles[i];
}

int32_t MoveKindLabelText(int32_t moveKind, bool vehicle)
{
    constexpr int32_t kMovement = 9230;
    switch (moveKind) {
    case kMoveReverse:
        return 9231;
    case kMoveHunt:
        return 9232;
    case kMoveFast:
        return vehicle ? 9233 : kMovement;
    case kMoveSneak:
        return 9234;
    case kMoveRun:
        return 9235;
    case kMoveCrawl:
        return 9236;
    case kMoveFace:
        return 9237;
    default:
        return kMovement;
    }
}

void SelectOrderLineStyle(int32_t moveKind, bool plotting, bool vehicle)
{
    GetUnitViewHooks().SelectLineStyle(OrderLineStyle(moveKind, plotting, vehicle));
}

// --- Orders

void Unit::GiveOrder(float px, float py, int32_t order, Unit* targetUnit, bool noFloorMenu, bool replace,
                     bool applyDelay, bool append)
{
    (void)targetUnit;
    UnitServices& services = Context();
    // Hiding is a toggle that ignores the point, so it is settled before any check of the ground.
    // Without a path it flips the unit's own state; with one it flips the flag on the last
    // waypoint.
    if (order == kOrderHide) {
        if (waypointCount == 0) {
            hiding = !hiding;
            pauseCount = 0;
        } else {
            Waypoint& last = waypoints[waypointCount - 1];
            last.hideAtEnd = !last.hideAtEnd;
        }
        RefreshMoveState();
        return;
    }
    // A facing order uses the point only as a direction, so it may lie on impassable ground. A
    // withdrawing unit accepts movement only toward its own edge.
    if (order != kOrderFace &&
        (!IsPassableAt(px, py, true) || (withdrawing && !IsTowardOwnEdge(px, py)))) {
        RefreshMoveState();
        return;
    }
    const bool infantry = kind == kUnitKindInfantry;
    // Infantry that cannot move may still turn on the spot; a vehicle that cannot move is refused
    // facing as well.
    const bool refused = (!CanMoveIgnoringBog() && !(infantry && order == kOrderFace)) ||
                         (infantry && order != kOrderFace && MobilityClass() == 0);
    if (refused) {
        CopyOrderedPath();
        return;
    }

    int32_t index;
    // Replacing rewrites the first waypoint and leaves later ones in the list. An empty path is
    // first given a count of one so that the slot is valid.
    if (replace) {
        index = 0;
        if (waypointCount < 1)
            waypointCount = 1;
    } else if (waypointCount >= kMaxWaypoints) {
        // A full path does not grow; the new order overwrites its last waypoint.
        index = kMaxWaypoints - 1;
    } else if (waypointCount > 0 && waypoints[waypointCount - 1].moveKind == kMoveFace) {
        // A rotation at the end gives up its slot to the new order, so a further leg does not
        // start behind it.
        index = waypointCount - 1;
    } else {
        index = waypointCount++;
    }
    Waypoint& w = waypoints[index];
    Waypoint* previous = index > 0 ? &waypoints[index - 1] : nullptr;
    BattleMap* map = services.CurrentMap();
    w.x = px;
    w.y = py;
    w.groundHeight = map != nullptr ? map->GroundHeightAt(px, py) : 0.0f;

    if (order == kOrderFace) {
        w.moveKind = kMoveFace;
        if (previous == nullptr) {
            // With no earlier waypoint the rotation takes its floor and hiding state from the unit
            // itself. Floor heights are 0 and 1, so 0.5 divides them.
            w.upperLevel = heightAboveGround > 0.5f;
            w.hideAtEnd = hiding;
            w.secondKind = kMarkEnd;
        } else {
            // The rotation stays in the same group as the leg before it and takes over its end
            // mark. A previous mark of 1 becomes 0 and the rotation gets 1; a previous 3 becomes 2
            // and the rotation gets 3.
            w.secondKind = IsOrderedMark(previous->secondKind) ? kMarkEnd : kMarkPendingEnd;
            w.upperLevel = previous->upperLevel;
            w.hideAtEnd = previous->hideAtEnd;
            // The rotation now ends the order.
            if (previous->secondKind == kMarkEnd)
                previous->secondKind = 0;
            else if (previous->secondKind == kMarkPendingEnd)
                previous->secondKind = kMarkPending;
            previous->hideAtEnd = false;
        }
        RefreshMoveState();
        return;
    }

    w.moveKind = MoveKindForOrder(order);
    w.upperLevel = false;
    w.hideAtEnd = false;
    if (!append) {
        // Without append the path up to this slot becomes one ordered path. For slot 2 the marks
        // end as 0, 0, 1.
        for (int32_t i = 0; i < index; ++i)
            waypoints[i].secondKind = 0;
        w.secondKind = kMarkEnd;
    } else {
        // Appended legs stay pending behind the ordered ones. Marks 0, 1 become 0, 1, 3 with one
        // new leg and 0, 1, 2, 3 with a second.
        w.secondKind = kMarkPendingEnd;
        if (previous != nullptr && previous->secondKind == kMarkPendingEnd)
            previous->secondKind = kMarkPending;
    }
    if (previous != nullptr)
        previous->hideAtEnd = false;
    // The first waypoint is pending only when nothing ahead of it was ordered, so extending an
    // ordered path costs no new delay. The marks must be set before this test.
    if (applyDelay && IsPendingMark(waypoints[0].secondKind))
        ApplyCommandDelay(false);
    if (!noFloorMenu && !services.QuietPlacement() && IsUpperFloorBuilding(services.TerrainTypeAt(px, py)) &&
        IsFootInfantry())
        GetUnitViewHooks().OpenFloorChoiceMenu(*this);
    // A movement order ends hiding. A facing order has returned earlier and leaves it as it was.
    hiding = false;
    RefreshMoveState();
}

bool Unit::IsTowardOwnEdge(float px, float py)
{
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    // Without a map the answer is no, so GiveOrder then refuses movement to a withdrawing unit.
    if (map == nullptr)
        return false;
    const int32_t edge = map->MapEdgeAlongHeading(x, y, AngleOfVector(px - x, py - y));
    return services.EdgeOwner(edge) == static_cast<int32_t>(SideIndexOf(side));
}

void Unit::ClearWaypoints()
{
    UnitServices& services = Context();
    // Only the count is reset; the old entries stay in the array and must not be read past it.
    waypointCount = 0;
    withdrawing = false;
    if (IsOwnUnitOf(SideIndexFromLocal(services.LocalSide())) && !services.ActionPhaseRunning())
        RefreshMoveState();
    pauseCount = 0;
    commandDelay = 0.0f;
    services.RedrawPanel();
    services.ClearSelectedWaypoint();
}

// --- Waypoint queries

void Unit::FinalWaypoint(float* outX, float* outY, bool* outUpper)
{
    // Without a path the outputs are left untouched, so the caller has to set them beforehand.
    if (waypointCount <= 0)
        return;
    const Waypoint& last = waypoints[waypointCount - 1];
    *outX = last.x;
    *outY = last.y;
    *outUpper = last.upperLevel;
}

bool Unit::HasFacingOrder()
{
    return waypointCount > 0 && waypoints[waypointCount - 1].moveKind == kMoveFace;
}

// Answers only whether hiding can be switched on. A path that already ends in hiding gives false,
// and CanHideNow covers switching it off with a separate test.
bool Unit::CanHide()
{
    if (hiding || HasSurrendered() || (areaFire && IsArtilleryObserver()))
        return false;
    return waypointCount == 0 || !waypoints[waypointCount - 1].hideAtEnd;
}

void Unit::RemoveFacingWaypoint()
{
    if (!HasFacingOrder())
        return;
    if (waypointCount >= 2) {
        Waypoint& previous = waypoints[waypointCount - 2];
        // The leg before the rotation becomes the end of its group again: a mark of 0 turns into
        // 1, and 2 turns into 3.
        previous.secondKind = IsOrderedMark(previous.secondKind) ? kMarkEnd : kMarkPendingEnd;
    }
    --waypointCount;
}

// Subtracting the pending value keeps the end bit, so 2 becomes 0 and 3 becomes 1.
void Unit::ClearPendingWaypointMarks()
{
    for (int32_t i = 0; i < waypointCount; ++i)
        if (IsPendingMark(waypoints[i].secondKind))
            waypoints[i].secondKind -= kMarkPending;
}

// --- Command delay

void Unit::ApplyCommandDelay(bool stop)
{
    if (withdrawing)
        return;
    // A higher row means a shorter delay. With a skill level of 2 the row is 3, or 33 seconds; a
    // vehicle moves on to row 5, or 13 seconds. Stress adds one percent per point, so at 50 the
    // vehicle waits 19.5 seconds.
    int32_t i = SkillLevel(3) + 1;
    if (kind == kUnitKindVehicle) {
        i += 2;
    } else if (kind == kUnitKindInfantry && !IsInCommand()) {
        auto* infantry = dynamic_cast<Infantry*>(this);
        if (infantry == nullptr || !infantry->IsSquad())
            i += 1;
    }
    // A class may report any skill level; the table has twelve rows.
    if (i < 0)
        i = 0;
    if (i >= kCommandDelaySlots)
        i = kCommandDelaySlots - 1;
    const float delay = kCommandDelays[i] * (1.0f + 0.01f * stress);
    // Delays do not add up: a new one counts only when it is longer than what is left.
    if (delay > commandDelay)
        commandDelay = delay;
    Context().RedrawPanel();
    if (stop) {
        speed = 0.0f;
        // Once the unit has stopped, the pending legs become part of the ordered path.
        ClearPendingWaypointMarks();
    }
}

// --- Dragging waypoints in the orders phase

float Unit::WaypointDragRadius()
{
    // A skill level of 2 gives a radius of 20.
    return static_cast<float>(SkillLevel(3) + 2) * 5.0f;
}

bool Unit::IsWaypointWithinDragRadius(int32_t index, float px, float py)
{
    if (index < 0 || index >= waypointCount)
        return false;
    if (waypoints[index].moveKind == kMoveFace)
        return true;
    // The distance is measured from the ordered point, not from where the waypoint is now, so many
    // short drags cannot carry it farther than one long one.
    const float dx = px - orderedPath[index].x;
    const float dy = py - orderedPath[index].y;
    return std::sqrt(dx * dx + dy * dy) < WaypointDragRadius();
}

void Unit::DragWaypoint(int32_t index, float px, float py)
{
    if (index < 0 || index >= waypointCount || !AcceptsOrders())
        return;
    Waypoint& w = waypoints[index];
    const OrderedPathPoint& ordered = orderedPath[index];
    if (IsPassableAt(px, py, true)) {
        // A pending waypoint is not yet bound to an ordered point and may go to any passable
        // place. An ordered one that is dragged too far is set at exactly the drag radius from its
        // ordered point.
        if (!IsPendingMark(w.secondKind)) {
            w.upperLevel = ordered.flag;
            if (!IsWaypointWithinDragRadius(index, px, py)) {
                const double b = static_cast<double>(AngleOfVector(px - ordered.x, py - ordered.y)) * kRadiansPerDegree;
                const float r = WaypointDragRadius();
                px = ordered.x + r * static_cast<float>(std::cos(b));
                py = ordered.y + r * static_cast<float>(std::sin(b));
            }
        }
    } else {
        // Over impassable ground the waypoint goes back to its ordered point and floor.
        px = ordered.x;
        py = ordered.y;
        w.upperLevel = ordered.flag;
    }
    w.x = px;
    w.y = py;
    UnitServices& services = Context();
    // The floor is settled for the final point, after any pull back, because the height below
    // depends on it.
    if (!IsUpperFloorBuilding(services.TerrainTypeAt(px, py)))
        w.upperLevel = false;
    BattleMap* map = services.CurrentMap();
    if (map != nullptr)
        w.groundHeight = w.upperLevel ? map->SurfaceHeightAt(px, py) : map->GroundHeightAt(px, py);
    services.RedrawPanel();
}

void Unit::SetSelectedWaypointKind(int32_t order)
{
    const int32_t i = Context().SelectedWaypoint();
    // The selected index is negative when nothing is selected and may lie past this unit's path,
    // so both ends are checked.
    if (i >= 0 && i < waypointCount)
        waypoints[i].moveKind = MoveKindForOrder(order);
}

// --- Ambushes

bool Unit::CanOrderAmbush()
{
    if (!inPlay || MoraleLevel() >= kMoralePanicked || HasSurrendered() || IsArtilleryObserver() || IsRiding(false))
        return false;
    // An unarmed unit qualifies only as a headquarters.
    if (HasWeapon(0))
        return true;
    auto* infantry = dynamic_cast<Infantry*>(this);
    return infantry != nullptr && infantry->IsHeadquarters(nullptr);
}

bool Unit::CanPlaceAmbushAt(float px, float py)
{
    if (!CanOrderAmbush() || !TraceSightToPoint(px, py))
        return false;
    // A weapon other than a rocket launcher reaches 300. Otherwise skill decides: a level of 2
    // gives 50 + 60 = 110.
    const float range = HasWeapon(0) && MainWeaponClass() != kWeaponClassRocketLauncher
                            ? 300.0f
                            : 50.0f + 30.0f * static_cast<float>(SkillLevel(2));
    if (DistanceToPoint(px, py) > range)
        return false;
    HandleList* units = Context().CurrentUnitList();
    if (units == nullptr)
        return true;
    int32_t markers = 0;
    for (int32_t i = 0; i < units->Count(); ++i) {
        const Unit* u = UnitInList(*units, i);
        if (IsAmbushMarker(u) && u->side == side)
            ++markers;
    }
    // Only markers of the unit's own side count. With 29 on the map one more is allowed; with 30
    // it is refused.
    return markers < kMaxAmbushMarkers;
}

bool Unit::CoversAmbushMarker(Unit* marker)
{
    if (!IsAmbushMarker(marker))
        return false;
    if (!CanOrderAmbush() && !IsInCommand())
        return false;
    if (IsArtilleryObserver() || !TraceSightToUnit(marker, nullptr))
        return false;
    return IsInWeaponRange(DistanceToUnit(marker), false, 1.0f);
}

// --- Flight

void Unit::FleeOrAbandon()
{
    // A unit that can hardly move gives up its place and its crew gets out, since no path would
    // help it.
    if (MobilityClass() <= 1) {
        knockedOut = true;
        DismountCrew(true);
        gUnitStateChanged = true;
        return;
    }
    // One random bearing is drawn and followed outward in steps of 10, up to 1990, to the first
    // passable point. If there is none, the unit keeps its path and state.
    const double b = static_cast<double>(RandomFloat(360.0f)) * kRadiansPerDegree;
    const float c = static_cast<float>(std::cos(b));
    const float s = static_cast<float>(std::sin(b));
    for (int32_t r = 10; r < 2000; r += 10) {
        const float px = x + static_cast<float>(r) * c;
        const float py = y + static_cast<float>(r) * s;
        if (!IsPassableAt(px, py, true))
            continue;
        hiding = false;
        // The old path has to go first, so that GiveOrder puts the flight in slot 0 as an ordered
        // leg. The call also suppresses the floor menu and the command delay.
        waypointCount = 0;
        commandDelay = 0.0f;
        const int32_t order = kind == kUnitKindVehicle || MobilityClass() != 4 ? kOrderMoveFast : kOrderRun;
        GiveOrder(px, py, order, nullptr, true, false, false, false);
        return;
    }
}
