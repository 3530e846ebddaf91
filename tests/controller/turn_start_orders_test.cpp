#include <gtest/gtest.h>

#include <cmath>

#include "ai/unit_ai.h"
#include "controller/battle_controller_fixture.h"

namespace battletest {
namespace {

constexpr int32_t kGermanSquad = 185;
constexpr int32_t kGermanObserver = 169;  // 10.5 cm leFH
constexpr int32_t kCommandGo = 9;
constexpr int32_t kCommandEndTurn = 10;

// The orders as they stand when a turn's action phase starts, in a game of
// one player against the computer.
class TurnStartOrdersTest : public BattleInGameTest {
protected:
    void SetUp() override
    {
        BattleInGameTest::SetUp();
        // The units find their targets and react as in the game.
        InstallUnitAiHooks();
    }
    void TearDown() override
    {
        BattleInGameTest::TearDown();
        SetUnitAiHooks(nullptr);
    }
    Battle& Scene(int32_t cells)
    {
        Battle& battle = NewBattle(cells);
        battle.lastTurn = 5;
        return battle;
    }
    static Unit* Add(Battle& battle, Unit* unit, float x, float y)
    {
        unit->x = x;
        unit->y = y;
        battle.units.Append(unit);
        return unit;
    }
    static Unit* Squad(Battle& battle, int32_t type, int32_t force, float x, float y)
    {
        return Add(battle, CreateUnitOfKind(kUnitKindInfantry, type, force, 2), x, y);
    }
    // GO, then the end of the playback: the next orders phase.
    void PlayTurn(Battle& battle)
    {
        battle.HandleCommand(kCommandGo);
        controller->screenMode = kScreenModePlayback;
        battle.HandleCommand(kCommandEndTurn);
    }
};

// A path plotted in the orders phase may be dragged anywhere until the turn
// runs; from then on its points move only within the drag radius of where
// they stood when the turn started.
TEST_F(TurnStartOrdersTest, AWaypointOfAnEarlierTurnIsDraggedAroundItsOrderedPoint)
{
    Battle& battle = Scene(32);
    Unit* squad = Squad(battle, kGermanSquad, kForceGermanArmy, 40.0f, 40.0f);
    Squad(battle, kRifleSquad, kForceUsArmy, 600.0f, 600.0f);
    battle.HandleCommand(kCommandGo);  // the end of the set-up
    ASSERT_FALSE(battle.setupPhase);

    // As the map plots it: a pending end of the order, free to move.
    squad->GiveOrder(300.0f, 300.0f, kOrderCrawl, 0, true, false, true, true);
    ASSERT_EQ(squad->waypointCount, 1);
    EXPECT_EQ(squad->waypoints[0].secondKind, 3);

    PlayTurn(battle);
    ASSERT_EQ(battle.turn, 2);
    ASSERT_EQ(squad->waypointCount, 1);
    ASSERT_EQ(squad->waypoints[0].x, 300.0f);
    EXPECT_EQ(squad->waypoints[0].secondKind, 1);

    // Inside the radius the point goes where it is dragged.
    squad->DragWaypoint(0, 305.0f, 300.0f);
    EXPECT_FLOAT_EQ(squad->waypoints[0].x, 305.0f);
    EXPECT_FLOAT_EQ(squad->waypoints[0].y, 300.0f);
    EXPECT_EQ(squad->waypoints[0].secondKind, 1);
    // Beyond it, onto the circle around the ordered point.
    const float r = squad->WaypointDragRadius();
    squad->DragWaypoint(0, 300.0f, 400.0f);
    EXPECT_NEAR(squad->waypoints[0].x, 300.0f, 1e-3f);
    EXPECT_NEAR(squad->waypoints[0].y, 300.0f + r, 1e-3f);
}

// The computer's rules for an observer read the point it was ordered to
// fire at, which the turn's start keeps.
TEST_F(TurnStartOrdersTest, TheOrderedAreaFirePointIsKeptAtTheTurnsStart)
{
    Battle& battle = Scene(32);
    Unit* observer = Squad(battle, kGermanObserver, kForceGermanArmy, 60.0f, 160.0f);
    Squad(battle, kRifleSquad, kForceUsArmy, 600.0f, 600.0f);
    battle.HandleCommand(kCommandGo);
    ASSERT_FALSE(battle.setupPhase);
    ASSERT_TRUE(observer->IsArtilleryObserver());

    observer->SetTarget(nullptr, 250.0f, 170.0f, false, false);
    ASSERT_TRUE(observer->areaFire);
    EXPECT_FALSE(observer->orderedAreaFire);

    battle.HandleCommand(kCommandGo);
    EXPECT_TRUE(observer->orderedAreaFire);
    EXPECT_EQ(observer->orderedAreaX, 250.0f);
    EXPECT_EQ(observer->orderedAreaY, 170.0f);
}

// A target a unit took up by itself in one turn is its ordered target from
// the start of the next.
TEST_F(TurnStartOrdersTest, ATargetTakenUpInATurnIsOrderedFromTheNext)
{
    Battle& battle = Scene(16);
    Unit* squad = Squad(battle, kGermanSquad, kForceGermanArmy, 60.0f, 160.0f);
    Squad(battle, kRifleSquad, kForceUsArmy, 140.0f, 160.0f);
    battle.HandleCommand(kCommandGo);
    ASSERT_FALSE(battle.setupPhase);
    ASSERT_EQ(squad->target, nullptr);

    PlayTurn(battle);
    Unit* taken = squad->target;
    ASSERT_NE(taken, nullptr);
    ASSERT_TRUE(taken->inPlay);
    EXPECT_EQ(squad->orderedTarget, nullptr);

    // The next turn's start, as GO runs it.
    battle.PrepareActionPhase();
    battle.BeginActionPhase(false);
    EXPECT_EQ(squad->orderedTarget, taken);
    battle.FinishActionPhase();
}

}  // namespace
}  // namespace battletest
