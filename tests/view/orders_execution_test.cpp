/*
 * Gives orders to a map view directly and checks what they do to the screen mode, the unit and its
 * path. ExecuteUnitOrder takes the order and whether it is meant for the selected waypoint. Some
 * orders act at once; others enter a mode that waits for a click, which the tests supply by
 * setting the cursor and the hovered unit and then calling the click functions. Boarding in a turn
 * goes further: the click leaves a target on the squad, and ComputeActionPhase carries it out.
 * Orders go to the battle's selected unit, so it has to be set first.
 */
#include "view/orders_test_support.h"

#include <cmath>

#include "battle/objective_point.h"
#include "platform/backend.h"

namespace viewtest {
namespace {

using OrdersExecutionTest = OrdersTest;

TEST_F(OrdersExecutionTest, EveryOrderEntersItsModeOrChangesTheUnit)
{
    // One row per order, given to a fresh rifle squad with one waypoint. For example, 27 expects
    // -2, meaning whatever DefaultMoveOrder returns, and 39 is the one row that stays in the
    // orders mode with a beep.
    struct Case {
        int32_t order;
        bool setup;          // given in the deployment phase
        int32_t mode;        // the screen mode afterwards
        int32_t plotted;     // pendingMoveOrder afterwards; -1: not set, -2: the default move
        int32_t beeps;
    } const cases[] = {
        {20, false, kScreenModePlotMove, 20, 0},  {21, false, kScreenModePlotMove, 21, 0},
        {22, false, kScreenModePlotMove, 22, 0},  {23, false, kScreenModePlotMove, 23, 0},
        {24, false, kScreenModePlotMove, 24, 0},  {25, false, kScreenModePlotMove, 25, 0},
        {26, false, kScreenModePlotMove, 26, 0},  {27, false, kScreenModePlotMove, -2, 0},
        {28, false, kScreenModeOrders, -1, 0},    {29, false, kScreenModeOrders, -1, 0},
        {30, false, kScreenModeOrders, -1, 0},    {31, false, kScreenModePlotMove, 31, 0},
        {32, false, kScreenModeTarget, -1, 0},    {33, false, kScreenModeOrders, -1, 0},
        {34, false, kScreenModeTarget, -1, 0},    {35, false, kScreenModeOrders, -1, 0},
        {36, false, kScreenModeTarget, -1, 0},    {37, false, kScreenModeTarget, -1, 0},
        {38, false, kScreenModeLineOfSight, -1, 0}, {39, false, kScreenModeOrders, -1, 1},
        {40, false, kScreenModeOrders, -1, 0},    {41, false, kScreenModeOrders, -1, 0},
        {42, false, kScreenModeOrders, -1, 0},    {45, false, kScreenModeOrders, -1, 0},
        {46, true, kScreenModeSetupPlace, -1, 0}, {47, true, kScreenModeSetupPlace, -1, 0},
        {48, true, kScreenModeSetupFace, -1, 0},  {49, true, kScreenModeOrders, -1, 0},
        {50, true, kScreenModeOrders, -1, 0},     {51, true, kScreenModePickObjective, -1, 0},
        {19, false, kScreenModeOrders, -1, 0},    {52, false, kScreenModeOrders, -1, 0},
    };
    for (const Case& c : cases) {
        // The selection is dropped before the units are cleared, so it never points at one that is
        // gone.
        battle->selectedUnit = nullptr;
        battle->units.Clear(true);
        Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
        // The waypoint gives hiding a path to end, and clearing and withdrawing something to drop.
        squad->GiveOrder(70.0f, 70.0f, kOrderMove, nullptr, true, false, false, true);
        battle->selectedUnit = squad;
        battle->setupPhase = c.setup;
        controller->SetScreenMode(kScreenModeOrders);
        // The pending fields belong to the view, which lives on from row to row, so they are put
        // back; otherwise an order that sets nothing would show the last row's value.
        mapView->pendingMoveOrder = -1;
        mapView->pendingSmokeTarget = false;
        mapView->skipSetupFacing = false;
        const int beeps = backend->BeepCount();
        mapView->ExecuteUnitOrder(c.order, false);
        EXPECT_EQ(controller->screenMode, c.mode) << c.order;
        EXPECT_EQ(mapView->pendingMoveOrder, c.plotted == -2 ? squad->DefaultMoveOrder() : c.plotted) << c.order;
        EXPECT_EQ(backend->BeepCount() - beeps, c.beeps) << c.order;
        // From here on each flag is compared with "is this its order", so a row also proves that
        // the other orders leave the flag alone.
        EXPECT_EQ(mapView->pendingSmokeTarget, c.order == kOrderSmoke) << c.order;
        EXPECT_EQ(squad->ambushMarker, c.order == kOrderAmbush) << c.order;
        EXPECT_EQ(squad->observerFire, c.order == kOrderObserverTarget) << c.order;
        EXPECT_EQ(squad->withdrawing, c.order == kOrderWithdraw) << c.order;
        EXPECT_EQ(mapView->skipSetupFacing, c.order == kOrderSetupPlace) << c.order;
        EXPECT_EQ(squad->pauseCount, c.order == kOrderPause ? 1 : 0) << c.order;
        // Hiding with a path: at its end.
        EXPECT_EQ(squad->waypoints[0].hideAtEnd, c.order == kOrderHide) << c.order;
        EXPECT_EQ(squad->setupZone, c.order == kOrderSetupConceal ? 7 : 0) << c.order;
        // Withdrawing and clearing drop the path; a split squad has a partner.
        const bool cleared = c.order == kOrderClearPath || c.order == kOrderWithdraw;
        // Entering the plot mode doesn't shorten this path: its one waypoint is a move, and a move
        // order drops a final facing only.
        EXPECT_EQ(squad->waypointCount, cleared ? 0 : 1) << c.order;
        EXPECT_EQ(squad->splitPartner != nullptr, c.order == kOrderSplit) << c.order;
        if (c.mode != kScreenModeOrders && c.mode != kScreenModePlotMove) {
            // A command line starts at the unit.
            EXPECT_EQ(mapView->Cursor().lineStartX, squad->x) << c.order;
            EXPECT_EQ(mapView->Cursor().lineStartZ, squad->Elevation()) << c.order;
        }
    }
}

TEST_F(OrdersExecutionTest, OrdersForOneClassLeaveTheOthersAlone)
{
    Vehicle* tank = AddVehicle(kShermanType, kViewUsForce);
    battle->selectedUnit = tank;
    // HasHatches writes the hatch state through its argument, so the order shows as a change
    // between two readings.
    uint8_t before = 0;
    tank->HasHatches(&before);
    mapView->ExecuteUnitOrder(kOrderHatches, false);
    uint8_t after = 0;
    tank->HasHatches(&after);
    EXPECT_NE(after, before);
    const int32_t count = battle->units.Count();
    mapView->ExecuteUnitOrder(kOrderSplit, false);
    EXPECT_EQ(battle->units.Count(), count);

    mapView->ExecuteUnitOrder(kOrderNone, true);  // any order but a move beeps for a waypoint
    battle->selectedUnit = nullptr;
    const int beeps = backend->BeepCount();
    mapView->ExecuteUnitOrder(kOrderNone, false);
    EXPECT_EQ(backend->BeepCount(), beeps);  // no selected unit: nothing at all
}

TEST_F(OrdersExecutionTest, PathsAreClearedOrExtendedAsTheWithdrawalDemands)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    battle->selectedUnit = squad;
    squad->GiveOrder(70.0f, 70.0f, kOrderMove, nullptr, true, false, false, true);
    squad->GiveOrder(75.0f, 70.0f, kOrderMove, nullptr, true, false, false, true);
    // The third waypoint is a facing and thus the one a new move takes off: three become two, and
    // the path ends at x 75.
    squad->GiveOrder(80.0f, 80.0f, kOrderFace, nullptr, true, false, false, true);
    ASSERT_EQ(squad->waypointCount, 3);
    // A move drops only the final facing waypoint.
    mapView->ExecuteUnitOrder(kOrderMove, false);
    EXPECT_EQ(squad->waypointCount, 2);
    EXPECT_EQ(squad->waypoints[1].x, 75.0f);

    mapView->ExecuteUnitOrder(kOrderWithdraw, false);
    EXPECT_EQ(squad->waypointCount, 0);
    EXPECT_TRUE(squad->withdrawing);
    // Withdrawing emptied the path, so a waypoint is put in by hand; without it the count of 0
    // after the next move would prove nothing.
    squad->waypointCount = 1;
    squad->waypoints[0] = {60.0f, 60.0f};
    // The next move starts again: the unit was withdrawing.
    mapView->ExecuteUnitOrder(kOrderMove, false);
    EXPECT_EQ(squad->waypointCount, 0);
    EXPECT_FALSE(squad->withdrawing);
}

TEST_F(OrdersExecutionTest, PauseCyclesAndCancelWhileTargetingKeepsTheTarget)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    Infantry* enemy = AddSquad(*battle, kViewGermanSquad, kViewGermanForce);
    battle->selectedUnit = squad;
    squad->hiding = true;
    std::vector<int32_t> levels;
    // Four orders go once round: 1, 2, 3 and back to 0. Pausing also ends the hiding.
    for (int i = 0; i < 4; ++i) {
        mapView->ExecuteUnitOrder(kOrderPause, false);
        levels.push_back(squad->pauseCount);
    }
    EXPECT_EQ(levels, (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_FALSE(squad->hiding);

    squad->target = enemy;
    // Smoke opens the target mode with its own flag, while the target already set stays.
    // Cancelling then only leaves the mode and drops the flag.
    mapView->ExecuteUnitOrder(kOrderSmoke, false);
    ASSERT_EQ(controller->screenMode, kScreenModeTarget);
    mapView->ExecuteUnitOrder(kOrderCancelTarget, false);
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
    EXPECT_FALSE(mapView->pendingSmokeTarget);
    EXPECT_EQ(squad->target, enemy);
}

TEST_F(OrdersExecutionTest, APlacementWithoutFacingEndsAtTheNextFacingStep)
{
    battle->setupPhase = true;
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    battle->selectedUnit = squad;
    mapView->ExecuteUnitOrder(kOrderSetupPlace, false);
    EXPECT_TRUE(mapView->skipSetupFacing);
    // The flag works once: this facing step uses it up and goes back to the orders mode, so the
    // next step asks for a direction as usual.
    mapView->ExecuteUnitOrder(kOrderSetupFace, false);
    EXPECT_FALSE(mapView->skipSetupFacing);
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
    // The next one turns the unit again.
    mapView->ExecuteUnitOrder(kOrderSetupFace, false);
    EXPECT_EQ(controller->screenMode, kScreenModeSetupFace);
}

// A group turned in the set-up faces the ground point under the cursor,
// each member by its offset from the leader.
TEST_F(OrdersExecutionTest, AGroupTurnedInTheSetUpFacesTheCursor)
{
    battle->setupPhase = true;
    Infantry* leader = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    Infantry* member = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    // 20 east of the leader, who stands at x 60. The cursor at (60, 160) moved by that offset
    // gives (80, 160), straight above the member, hence 90 degrees.
    member->x = 80.0f;
    mapView->SetGroupMark(*member, 1);
    battle->SelectUnit(leader);
    battle->groupOrder = kOrderSetupFace;
    // The leader's position is the origin from which the members' offsets are taken.
    battle->groupOrderX = leader->x;
    battle->groupOrderY = leader->y;
    mapView->Cursor().x = 60.0f;
    mapView->Cursor().y = 160.0f;
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(view.CursorPoint(x, y));
    EXPECT_EQ(x, 60.0f);
    EXPECT_EQ(y, 160.0f);
    battle->ApplyOrderToGroup();
    // Toward (80, 160): due north of it.
    EXPECT_NEAR(member->heading, 90.0f, 0.01f);
}

TEST_F(OrdersExecutionTest, AnOrderForAWaypointChangesOnlyThatWaypoint)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    battle->selectedUnit = squad;
    squad->GiveOrder(70.0f, 70.0f, kOrderMove, nullptr, true, false, false, true);
    squad->GiveOrder(75.0f, 70.0f, kOrderMove, nullptr, true, false, false, true);
    // The index counts from 0, so this is the second waypoint; once the order is given, the
    // selection goes back to -1.
    battle->selectedWaypoint = 1;
    mapView->ExecuteUnitOrder(kOrderRun, true);
    EXPECT_EQ(squad->waypoints[1].moveKind, kMoveRun);
    EXPECT_EQ(squad->waypoints[0].moveKind, kMoveMove);
    EXPECT_EQ(battle->selectedWaypoint, -1);
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);

    // While the waypoint is dragged it stays selected.
    battle->selectedWaypoint = 0;
    controller->SetScreenMode(kScreenModeDragWaypoint);
    mapView->ExecuteUnitOrder(kOrderCrawl, true);
    EXPECT_EQ(squad->waypoints[0].moveKind, kMoveCrawl);
    EXPECT_EQ(battle->selectedWaypoint, 0);

    // A pause isn't a way of moving, so for a waypoint it is refused with a beep and the unit's
    // own pauseCount stays 0.
    const int beeps = backend->BeepCount();
    mapView->ExecuteUnitOrder(kOrderPause, true);
    EXPECT_EQ(backend->BeepCount(), beeps + 1);
    EXPECT_EQ(squad->pauseCount, 0);
}

TEST_F(OrdersExecutionTest, ClicksInTheCommandModesReachTheUnit)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    Infantry* enemy = AddSquad(*battle, kViewGermanSquad, kViewGermanForce);
    enemy->x = 120.0f;
    battle->selectedUnit = squad;

    mapView->ExecuteUnitOrder(kOrderMove, false);
    mapView->Cursor().x = 90.0f;
    mapView->Cursor().y = 100.0f;
    // The two clicks, at x 90 and x 100, add one waypoint each and return false; the facing click
    // further down returns true.
    EXPECT_FALSE(mapView->PlotWaypointAtCursor(false));
    mapView->Cursor().x = 100.0f;
    EXPECT_FALSE(mapView->PlotWaypointAtCursor(true));
    ASSERT_EQ(squad->waypointCount, 2);
    EXPECT_EQ(squad->waypoints[1].x, 100.0f);
    EXPECT_EQ(squad->waypoints[1].moveKind, kMoveMove);
    mapView->ExecuteUnitOrder(kOrderFace, false);
    mapView->SetHoveredUnit(enemy);  // ignored for a facing
    EXPECT_TRUE(mapView->PlotWaypointAtCursor(true));

    // A hiding unit given a target stops hiding.
    squad->hiding = true;
    squad->waypointCount = 0;
    mapView->ExecuteUnitOrder(kOrderTarget, false);
    // The target is the hovered unit, not the cursor's point, so it must be set before
    // FinishTargeting.
    mapView->SetHoveredUnit(enemy);
    mapView->FinishTargeting();
    EXPECT_EQ(squad->target, enemy);
    EXPECT_FALSE(squad->hiding);
}

TEST_F(OrdersExecutionTest, APlacementOntoAVehicleBoardsIt)
{
    battle->setupPhase = true;
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    Vehicle* halftrack = AddVehicle(0, kViewUsForce);
    battle->selectedUnit = squad;
    // Gives the whole map set-up zone 1, so that the zone can't stand in the way of the placement.
    for (int32_t i = 0; i < battle->map->Width(); ++i) {
        for (int32_t j = 0; j < battle->map->Height(); ++j)
            battle->map->Cell(i, j).setupZone = 1;
    }
    mapView->ExecuteUnitOrder(kOrderSetupMove, false);
    mapView->SetHoveredUnit(halftrack);
    mapView->Cursor().x = halftrack->x;
    mapView->Cursor().y = halftrack->y;
    EXPECT_TRUE(mapView->ApplySetupPointAtCursor(true));
    EXPECT_EQ(squad->carrier, halftrack);
}

// A squad plotted onto a half-track of its side with room walks up to it in
// the turn and rides; plotted on foot from there, it gets off in the next.
TEST_F(OrdersExecutionTest, ASquadPlottedOntoACarrierBoardsInTheTurnAndGetsOffOnItsOrder)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    Vehicle* halftrack = AddVehicle(kViewHalfTrack, kViewUsForce);
    battle->selectedUnit = squad;
    mapView->ExecuteUnitOrder(kOrderMoveFast, false);
    mapView->Cursor().x = 90.0f;
    mapView->Cursor().y = 100.0f;
    mapView->PlotWaypointAtCursor(false);
    // The view's tracking leaves the carrier hovered; the cursor is on its
    // side, not at its centre.
    mapView->SetHoveredUnit(halftrack);
    mapView->Cursor().x = 81.5f;
    mapView->Cursor().y = 79.0f;
    mapView->PlotWaypointAtCursor(true);
    EXPECT_EQ(squad->boardingTarget, halftrack);
    // Two points were clicked but one waypoint is left, at the carrier's centre and not at the
    // (81.5, 79) clicked.
    ASSERT_EQ(squad->waypointCount, 1);
    EXPECT_EQ(squad->waypoints[0].x, halftrack->x);
    EXPECT_EQ(squad->waypoints[0].y, halftrack->y);

    battle->ComputeActionPhase(false);
    // Boarding is a link with two ends, carrier on the squad and passenger on the vehicle; both
    // are set here, and both are null after getting off.
    EXPECT_EQ(squad->carrier, halftrack);
    EXPECT_EQ(halftrack->passenger, squad);
    // The order is used up once the squad rides, and its position is then the vehicle's.
    EXPECT_EQ(squad->boardingTarget, nullptr);
    EXPECT_EQ(squad->x, halftrack->x);
    EXPECT_EQ(squad->y, halftrack->y);

    battle->selectedUnit = squad;
    mapView->ExecuteUnitOrder(kOrderMoveFast, false);
    // Were the half-track still hovered, the click would mean boarding again instead of a walk to
    // (60, 95).
    mapView->SetHoveredUnit(nullptr);
    mapView->Cursor().x = 60.0f;
    mapView->Cursor().y = 95.0f;
    mapView->PlotWaypointAtCursor(true);
    EXPECT_EQ(squad->boardingTarget, nullptr);
    battle->ComputeActionPhase(false);
    EXPECT_EQ(squad->carrier, nullptr);
    EXPECT_EQ(halftrack->passenger, nullptr);
    EXPECT_LT(std::hypot(squad->x - 60.0f, squad->y - 95.0f), 3.0f);
}

// A squad plotted onto a carrier is not taken aboard when the carrier is lost
// or can no longer move before the turn (the order ends where the squad
// stands), nor when another team fills it first.
TEST_F(OrdersExecutionTest, ACarrierLostOrFilledBeforeTheTurnTakesNobody)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing. ASSERT_TRUE can
        // be used in one because it returns void; on failure it leaves the lambda, not the test.
        void (*spoil)(Vehicle&, Infantry& other);
        bool orderStays;
    } const cases[] = {
        {"knocked out", [](Vehicle& v, Infantry&) { v.inPlay = false; }, false},
        {"immobilised", [](Vehicle& v, Infantry&) { v.immobilised = true; }, false},
        {"filled",
         [](Vehicle& v, Infantry& other) {
             // The other team is put on the vehicle's spot and boards at once, before the squad's
             // order is carried out, so the place is taken.
             other.x = v.x;
             other.y = v.y;
             other.boardingTarget = &v;
             ASSERT_TRUE(other.TryBoard());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        battle->selectedUnit = nullptr;
        // The last case's records name its units: they go first, as at a turn's end.
        battle->events.Clear(true);
        battle->units.Clear(true);
        Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
        Infantry* other = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
        other->x = 120.0f;
        Vehicle* halftrack = AddVehicle(kViewHalfTrack, kViewUsForce);
        battle->selectedUnit = squad;
        mapView->ExecuteUnitOrder(kOrderMoveFast, false);
        mapView->SetHoveredUnit(halftrack);
        mapView->PlotWaypointAtCursor(true);
        ASSERT_EQ(squad->boardingTarget, halftrack);
        // Applied between the order and the turn, so the plotting itself succeeds and the turn has
        // to notice the change.
        c.spoil(*halftrack, *other);

        battle->ComputeActionPhase(false);
        EXPECT_EQ(squad->carrier, nullptr);
        EXPECT_NE(halftrack->passenger, squad);
        EXPECT_NE(halftrack->towedUnit, squad);
        EXPECT_EQ(squad->boardingTarget, c.orderStays ? halftrack : nullptr);
        // The squad starts at (60, 60); with its path dropped it must still be within 5 of that
        // point.
        if (!c.orderStays) {
            EXPECT_EQ(squad->waypointCount, 0);
            EXPECT_LT(std::hypot(squad->x - 60.0f, squad->y - 60.0f), 5.0f);
        }
    }
}

TEST_F(OrdersExecutionTest, TheNearestObjectiveBecomesActiveAndTiesKeepTheFirst)
{
    // Points are appended in the order of the calls, which decides ties. Each starts active, so
    // the test sees that marking one switches the others off.
    auto addPoint = [&](float x, float y) {
        auto* point = new ObjectivePoint;
        point->x = x;
        point->y = y;
        point->active = true;
        battle->objectives.Append(point);
        return point;
    };
    EXPECT_EQ(mapView->MarkNearestObjective(), nullptr);
    ObjectivePoint* west = addPoint(40.0f, 50.0f);
    ObjectivePoint* east = addPoint(60.0f, 50.0f);
    ObjectivePoint* far = addPoint(200.0f, 50.0f);
    // From x 50 both west and east are 10 away, and west was added first.
    mapView->Cursor().x = 50.0f;
    mapView->Cursor().y = 50.0f;
    EXPECT_EQ(mapView->MarkNearestObjective(), west);
    EXPECT_TRUE(west->active);
    EXPECT_FALSE(east->active);
    EXPECT_FALSE(far->active);
    // Now far is 10 away and east 130, so the mark moves and west loses it.
    mapView->Cursor().x = 190.0f;
    EXPECT_EQ(mapView->MarkNearestObjective(), far);
    EXPECT_FALSE(west->active);
}

}  // namespace
}  // namespace viewtest
