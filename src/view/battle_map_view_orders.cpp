// Orders given from the view: the menus and the command modes in which the
// player points out where an order goes.
#include <cmath>

#include "battle/battle.h"
#include "battle/objective_point.h"
#include "game/game_session.h"
#include "shell/application.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_enums.h"
#include "units/unit_orders.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_map_view.h"
#include "view/orders_menu.h"
#include "view/orders_view.h"

namespace {

// The setup zone that kOrderSetupConceal switches on and off. Switching off returns the unit to
// zone 0, whatever zone it had before.
constexpr int32_t kConcealedZone = 7;
// The number of values pauseCount can take, so the highest is 3 and the next pause order goes back
// to 0.
constexpr int32_t kPauseLevels = 4;

void Beep()
{
    if (gApplication != nullptr)
        gApplication->Beep();
}

}  // namespace

// --- Menus

void BattleMapView::CloseOrdersMenu()
{
    if (ordersMenu_ == nullptr)
        return;
    if (gApplication != nullptr)
        DeletePaneAndNull(ordersMenu_);
    else
        DeleteAndNull(ordersMenu_);
}

// Drops the pointer without deleting the menu, and does so just for a menu held by the view pane.
// A menu lying elsewhere stays in ordersMenu_ and still has to go through CloseOrdersMenu.
void BattleMapView::ForgetMenuInViewPane()
{
    if (ordersMenu_ != nullptr && viewPane_ != nullptr && viewPane_->Contains(ordersMenu_))
        ordersMenu_ = nullptr;
}

// Works as a toggle: with a menu already open, the call closes it and opens nothing. The unit is
// checked first, so a call without a visible selected unit beeps and leaves an open menu as it is.
void BattleMapView::OpenOrdersMenu(bool forUnit)
{
    Unit* unit = battle_.selectedUnit;
    if (unit == nullptr || unit->SpotLevelForViewer(false) == 0) {
        Beep();
        return;
    }
    // An order for the whole unit or for a group concerns no single waypoint, so the selection is
    // dropped (-1) before it is read below. This happens even when the call then just closes an
    // open menu.
    if (forUnit || battle_.groupSelected != 0)
        battle_.selectedWaypoint = -1;
    if (ordersMenu_ != nullptr) {
        CloseOrdersMenu();
        return;
    }
    if (!unit->inPlay)
        return;
    const int32_t waypoint = battle_.selectedWaypoint;
    // A facing waypoint gets no menu. The index is checked against waypointCount first because the
    // selection is kept in the battle, apart from the unit's own path.
    if (waypoint >= 0 && waypoint < unit->waypointCount && unit->waypoints[waypoint].moveKind == kMoveFace)
        return;
    ordersMenu_ = new UnitOrdersMenu(*this);
    ordersMenu_->Open(*unit, cursor_.dragX, cursor_.dragY, viewPane_);
}

// Replaces an open menu instead of toggling it as OpenOrdersMenu does. The old menu must be closed
// before ordersMenu_ is assigned, or its pointer would be lost. A unit that is no vehicle changes
// nothing, so an open menu then stays.
void BattleMapView::OpenYesNoMenu(Unit& vehicle)
{
    if (vehicle.AsVehicle() == nullptr)
        return;
    CloseOrdersMenu();
    ordersMenu_ = new YesNoMenu(*this);
    ordersMenu_->Open(vehicle, cursor_.screenX, cursor_.screenY, viewPane_);
}

// The infantry counterpart of OpenYesNoMenu, with the same order of steps: check the unit's type,
// close the old menu, then store the new one.
void BattleMapView::OpenFloorChoiceMenu(Unit& infantry)
{
    if (infantry.AsInfantry() == nullptr)
        return;
    CloseOrdersMenu();
    ordersMenu_ = new FloorChoiceMenu(*this);
    ordersMenu_->Open(infantry, cursor_.screenX, cursor_.screenY, viewPane_);
}

void BattleMapView::ChooseOrdersMenuRow(int32_t order)
{
    if (ordersMenu_ != nullptr)
        ordersMenu_->Choose(order);
}

void BattleMapView::SendKeyToOrdersMenu(uint8_t key)
{
    // A key also works with no menu showing, since one is opened for it. OpenOrdersMenu may
    // decline, for example for a unit out of play or a facing waypoint, hence the second test.
    if (ordersMenu_ == nullptr)
        OpenOrdersMenu(false);
    if (ordersMenu_ == nullptr)
        return;
    // A key the menu does not take closes it too, even if it was opened just now for this key.
    if (!ordersMenu_->ChooseByKey(key)) {
        Beep();
        CloseOrdersMenu();
    }
}

// Drops the view's references to this unit, so that neither the hover pointer nor a menu goes on
// using it. A menu that belongs to another unit stays open.
void BattleMapView::ForgetOrdersUnit(Unit& unit)
{
    if (hoveredUnit_ == &unit)
        hoveredUnit_ = nullptr;
    if (ordersMenu_ != nullptr && ordersMenu_->MenuUnit() == &unit)
        CloseOrdersMenu();
}

// --- Execution

void BattleMapView::ExecuteUnitOrder(int32_t order, bool forWaypoint)
{
    Unit* unit = battle_.selectedUnit;
    if (unit == nullptr)
        return;
    const GameSession* session = battle_.Session();
    // Read once, before setMode can change it. Without a session the plain orders mode is assumed,
    // so a cancel order then acts on the unit's fire.
    const int32_t mode = session != nullptr ? session->screenMode : kScreenModeOrders;
    BattleHost* host = battle_.Host();
    auto setMode = [&](int32_t newMode) {
        if (host != nullptr)
            host->SetScreenMode(newMode);
    };
    if (forWaypoint) {
        // The range test relies on the movement orders from kOrderMoveFast to kOrderRun being
        // numbered without a gap. While a waypoint is being dragged its selection is kept, because
        // the drag still refers to it; otherwise changing the kind ends the selection.
        if (order >= kOrderMoveFast && order <= kOrderRun) {
            unit->SetSelectedWaypointKind(order);
            if (mode != kScreenModeDragWaypoint)
                battle_.selectedWaypoint = -1;
        } else {
            Beep();
        }
        return;
    }
    // Swallows one facing order after a kOrderSetupPlace, which sets the flag. The flag is cleared
    // here, so the next kOrderSetupFace reaches the switch and starts its mode as usual.
    if (battle_.setupPhase && skipSetupFacing && order == kOrderSetupFace) {
        skipSetupFacing = false;
        if (battle_.groupSelected == 0)
            setMode(kScreenModeOrders);
        return;
    }
    switch (order) {
    case kOrderMoveFast:
    case kOrderReverse:
    case kOrderMove:
    case kOrderHunt:
    case kOrderSneak:
    case kOrderCrawl:
    case kOrderRun:
    case kOrderWithdraw:
    case kOrderFace: {
        const bool withdraw = order == kOrderWithdraw;
        // Withdrawal is no kind of movement of its own: its points are plotted with the unit's
        // default move order, and the withdrawing flag carries the difference.
        const int32_t plotted = withdraw ? unit->DefaultMoveOrder() : order;
        // Withdrawal points and ordinary ones must not mix, so the old path goes both on starting
        // a withdrawal and on giving another move to a withdrawing unit. In the other cases the
        // path stays and just its facing point is taken off. The test needs the old flag, so it
        // has to come before the assignment below.
        if (unit->withdrawing || withdraw)
            unit->ClearWaypoints();
        else
            unit->RemoveFacingWaypoint();
        unit->withdrawing = withdraw;
        // Kept until the player clicks, when PlotWaypointAtCursor gives it to the unit.
        pendingMoveOrder = plotted;
        setMode(kScreenModePlotMove);
        if (viewPane_ != nullptr)
            viewPane_->BeginDrag();
        return;
    }
    case kOrderClearPath:
        unit->ClearWaypoints();
        return;
    case kOrderPause:
        unit->hiding = false;
        // Repeated orders step through 0, 1, 2, 3 and back to 0. A negative count or one above 3
        // also becomes 0.
        unit->pauseCount = unit->pauseCount >= 0 && unit->pauseCount < kPauseLevels - 1 ? unit->pauseCount + 1 : 0;
        unit->RefreshMoveState();
        battle_.RedrawPanel();
        return;
    case kOrderHide:
        unit->GiveOrder(0.0f, 0.0f, kOrderHide, nullptr, false, false, false, true);
        battle_.RedrawPanel();
        return;
    case kOrderTarget:
    case kOrderObserverTarget:
    case kOrderSmoke:
    case kOrderAmbush:
        // The three marks are written for each of these four orders, so choosing one clears what
        // another left behind: an ambush after a smoke order sets pendingSmokeTarget back to
        // false.
        pendingSmokeTarget = order == kOrderSmoke;
        unit->ambushMarker = order == kOrderAmbush;
        unit->observerFire = order == kOrderObserverTarget;
        BeginCommandMode(kScreenModeTarget);
        return;
    case kOrderNextTarget:
        unit->CycleTarget();
        return;
    case kOrderCancelTarget:
        // While a target is still being chosen, cancelling leaves the mode and does not touch the
        // fire the unit already has. In other modes it cancels that fire.
        if (mode == kScreenModeTarget) {
            setMode(kScreenModeOrders);
            pendingSmokeTarget = false;
        } else {
            unit->CancelFire(true);
            battle_.RedrawPanel();
        }
        return;
    case kOrderLineOfSight:
        BeginCommandMode(kScreenModeLineOfSight);
        return;
    case kOrderNone:
        Beep();
        return;
    case kOrderHatches:
        if (Vehicle* vehicle = unit->AsVehicle()) {
            vehicle->ToggleButtonedUp();
            battle_.RedrawPanel();
        }
        return;
    case kOrderSplit:
        if (Infantry* infantry = unit->AsInfantry()) {
            infantry->SplitSquad();
            battle_.RedrawPanel();
        }
        return;
    case kOrderSetupPlace:
        // Lets the facing order that follows the placement be skipped once. kOrderSetupMove enters
        // the same mode without this.
        skipSetupFacing = true;
        BeginCommandMode(kScreenModeSetupPlace);
        return;
    case kOrderSetupMove:
        BeginCommandMode(kScreenModeSetupPlace);
        return;
    case kOrderSetupFace:
        BeginCommandMode(kScreenModeSetupFace);
        return;
    case kOrderDigIn:
        if (Vehicle* vehicle = unit->AsVehicle(); vehicle != nullptr && unit->IsArmoured(0))
            vehicle->ToggleDugIn();
        return;
    case kOrderSetupConceal:
        unit->setupZone = unit->setupZone == kConcealedZone ? 0 : kConcealedZone;
        return;
    case kOrderSetupObjective:
        BeginCommandMode(kScreenModePickObjective);
        return;
    default:
        // The questions' answers belong to their menus; other numbers are
        // no orders.
        return;
    }
}

void BattleMapView::BeginCommandMode(int32_t mode)
{
    Unit* unit = battle_.selectedUnit;
    if (viewPane_ != nullptr)
        viewPane_->SetViewport();
    if (unit != nullptr) {
        // The line to the cursor starts at the unit, so both its screen point and its map point
        // are stored. Without a selected unit the earlier values stay, and the mode is entered all
        // the same.
        UnitScreenPosition(*unit, cursor_.dragX, cursor_.dragY);
        cursor_.lineStartX = unit->x;
        cursor_.lineStartY = unit->y;
        cursor_.lineStartZ = unit->Elevation();
    }
    if (BattleHost* host = battle_.Host())
        host->SetScreenMode(mode);
    if (viewPane_ != nullptr)
        viewPane_->BeginDrag();
}

// --- Clicks in the command modes

bool BattleMapView::PlotWaypointAtCursor(bool last)
{
    Unit* unit = battle_.selectedUnit;
    if (unit == nullptr)
        return false;
    // The vehicle under the cursor is the one to board; a facing names none.
    Unit* carrier = pendingMoveOrder == kOrderFace ? nullptr : hoveredUnit_;
    // Every point but the last is passed with true here, the last with false.
    unit->GiveOrder(cursor_.x, cursor_.y, pendingMoveOrder, carrier, !last, false, true, true);
    battle_.RedrawPanel();
    // Tells the caller whether the unit has a facing order once this point is in; without a
    // selected unit the answer is false.
    return unit->HasFacingOrder();
}

void BattleMapView::FinishTargeting()
{
    Unit* unit = battle_.selectedUnit;
    if (unit == nullptr)
        return;
    unit->SetTarget(hoveredUnit_, cursor_.x, cursor_.y, pendingSmokeTarget, false);
    // A hiding unit is given its hide order again after targeting, unless the target is a
    // fortification. The test reads unit->target after SetTarget, so it goes by what the unit
    // accepted and not by what lay under the cursor.
    if (unit->hiding && (unit->target == nullptr || unit->target->kind != kUnitKindFortification))
        ExecuteUnitOrder(kOrderHide, false);
    // Cleared after SetTarget has used it, so that the smoke choice does not carry over to the
    // next target.
    pendingSmokeTarget = false;
    battle_.RedrawPanel();
}

bool BattleMapView::ApplySetupPointAtCursor(bool placement)
{
    Unit* unit = battle_.selectedUnit;
    if (unit == nullptr)
        return false;
    // A unit put down onto a vehicle boards it.
    Unit* carrier = placement && hoveredUnit_ != nullptr && hoveredUnit_->AsVehicle() != nullptr ? hoveredUnit_ : nullptr;
    const bool done = unit->SetupMoveOrFace(cursor_.x, cursor_.y, placement, carrier);
    battle_.RedrawPanel();
    return done;
}

// Leaves at most one objective active: each point is switched off as the loop passes it, and the
// nearest is switched on at the end. Distance is measured on the ground, without height. Returns
// null when the list holds no objective point near enough.
ObjectivePoint* BattleMapView::MarkNearestObjective()
{
    ObjectivePoint* nearest = nullptr;
    float best = 999999.0f;
    for (int32_t i = 0; i < battle_.objectives.Count(); ++i) {
        auto* point = dynamic_cast<ObjectivePoint*>(battle_.objectives.Get(i));
        if (point == nullptr)
            continue;
        point->active = false;
        const float dx = point->x - cursor_.x;
        const float dy = point->y - cursor_.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Strictly less, so the earlier of two equally near points wins: distances 5, 3, 3 select
        // the second point.
        if (distance < best) {
            best = distance;
            nearest = point;
        }
    }
    if (nearest != nullptr)
        nearest->active = true;
    return nearest;
}
