/*
 * Checks how a battle is scored and how it ends, from victory levels and losses to surrender and
 * cease-fire. The tests set a battle's fields by hand and call one step of it, so no turn is
 * played. Remaining strength is computed into the same field that the surrender and automatic-end
 * tests fill in directly. In the arrays kept per side, 0 is German and 1 is Allied. An ended
 * battle is recognised by its turn, which becomes lastTurn + 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/objective_point.h"
#include "battle/operation.h"
#include "battle/reinforcement_group.h"
#include "battle_test_support.h"
#include "units/unit_test_support.h"

namespace battletest {
namespace {

using BattleEndTest = BattleFixture;

// Puts a unit with chosen worth and losses on the battle's list. The pointer is returned so that a
// test can still change the unit before it calls the computation.
TestUnit* ResultUnit(Battle& battle, SideByte side, int32_t kind, float estimate, int32_t men, int32_t casualties)
{
    auto* unit = new TestUnit(kind);
    unit->side = side;
    // The balance test puts its flag on this same spot, so a German unit made here holds it
    // uncontested.
    unit->x = unit->y = 100.0f;
    unit->inPlay = true;
    unit->spotLevel = kSpotIdentified;
    unit->estimate = estimate;
    unit->men = men;
    unit->casualties = casualties;
    unit->armed = true;
    unit->forceCode = side == SideByte::kGerman ? kForceGermanArmy : kForceUsArmy;
    battle.units.Append(unit);
    return unit;
}

TEST_F(BattleEndTest, VictoryLevelByTheRatioOfRatios)
{
    struct Case {
        float german, allied;
        int32_t level;
    };
    // Levels run from 0, best for the German side, to 8, best for the Allied; 4 is the middle. The
    // rows pin the bounds: 1.24 is still 4 and 1.2401 is 3, while 0.81 is 4 and 0.8 already 5. An
    // Allied ratio of zero must not break the division: 0 / 0 gives 4 and 0.3 / 0 gives 0.
    const Case cases[] = {
        {0.81f, 1.0f, 4},  {1.24f, 1.0f, 4}, {1.2401f, 1.0f, 3}, {0.8f, 1.0f, 5},   {0.1f, 1.0f, 8},
        {0.0f, 0.5f, 8},   {0.3f, 1.0f, 7},  {0.5f, 1.0f, 6},    {1.75f, 1.0f, 3},  {2.5f, 1.0f, 2},
        {5.0f, 1.0f, 1},   {5.1f, 1.0f, 0},  {0.0f, 0.0f, 4},    {0.3f, 0.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Battle::VictoryLevel(c.german, c.allied), c.level) << c.german << " / " << c.allied;
}

TEST_F(BattleEndTest, KilledInActionShownForABattle)
{
    // K = trunc(0.5 x 100 x 181) mod 130 = 80; trunc(0.28 x 40 + 0.49) = 11.
    EXPECT_EQ(Battle::KilledInActionShown(0.5f, 180, 40), 11);
    // Without casualties only the rounding term is left: trunc(0.28 x 0 + 0.49) = 0.
    EXPECT_EQ(Battle::KilledInActionShown(0.5f, 180, 0), 0);
    EXPECT_EQ(Battle::KilledInActionShown(0.0f, 0, 10), 2);
}

TEST_F(BattleEndTest, RemainingStrengthByValueAndMenLeft)
{
    Battle& battle = NewBattle();
    ResultUnit(battle, SideByte::kGerman, kUnitKindInfantry, 100.0f, 10, 5);  // half its men
    ResultUnit(battle, SideByte::kGerman, kUnitKindInfantry, 50.0f, 0, 0);     // no men at all: adds nothing left
    TestUnit* unarmed = ResultUnit(battle, SideByte::kGerman, kUnitKindInfantry, 10.0f, 4, 0);
    unarmed->armed = false;  // counts three times
    unarmed->inPlay = false;
    ResultUnit(battle, SideByte::kAllied, kUnitKindVehicle, 100.0f, 4, 0);    // 40
    TestUnit* left = ResultUnit(battle, SideByte::kAllied, kUnitKindVehicle, 100.0f, 4, 0);
    left->offMapState = 2;  // left by its exit edge: half, still counted as left
    battle.ComputeRemainingStrength();
    // 50.01 / 180, about 0.28. The unarmed unit adds 3 x 10 = 30 to the total but, being out of
    // play, nothing to what is left.
    EXPECT_FLOAT_EQ(battle.remainingStrength[0], (50.0f + 0.01f) / (100.0f + 50.0f + 30.0f));
    // The tank that left counts 20 above and below the line, so its exit costs no strength. The
    // added 0.01 takes the result just past 1.
    EXPECT_FLOAT_EQ(battle.remainingStrength[1], (40.0f + 20.0f + 0.01f) / 60.0f);

    // Nothing to count: the total is taken as 1.
    Battle& empty = NewBattle();
    empty.ComputeRemainingStrength();
    EXPECT_FLOAT_EQ(empty.remainingStrength[0], 0.01f);
}

TEST_F(BattleEndTest, VictoryBalanceFromObjectivesAndBonus)
{
    Battle& battle = NewBattle();
    ResultUnit(battle, SideByte::kGerman, kUnitKindInfantry, 40.0f, 10, 0);
    auto* flag = new ObjectivePoint;
    flag->x = flag->y = 100.0f;
    flag->kind = 1;
    battle.objectives.Append(flag);
    battle.bonusPoints[1] = 50;
    // Starting values no share can have, so a result that was not written would show.
    float german = -1.0f, allied = -1.0f;
    battle.ComputeVictoryBalance(false, &german, &allied);
    EXPECT_FALSE(flag->contested);
    EXPECT_FLOAT_EQ(german, 300.0f / 350.0f);
    EXPECT_FLOAT_EQ(allied, 50.0f / 350.0f);
    // A loss scores for the enemy, scaled by the enemy's multiplier.
    battle.crewLost[0] = 10;
    // Ten lost German crewmen x 2.0 give 20 points, which join both the Allied score and the
    // total: 70 / 370. The bonus of 50 is not multiplied.
    battle.scoreMultiplier[1] = 2.0f;
    battle.ComputeVictoryBalance(false, &german, &allied);
    EXPECT_FLOAT_EQ(allied, (50.0f + 20.0f) / (350.0f + 20.0f));
}

TEST_F(BattleEndTest, SurrenderOfTheWeakSide)
{
    struct Case {
        float own, other;
        bool waitingGroup;
        bool surrenders;
    };
    // The second bound is a quarter of the other side's strength: 0.6 / 4 = 0.15, 0.5 / 4 = 0.125.
    // The last row meets it (0.9 / 4 = 0.225) but fails the first, as 0.15 is not below 0.15.
    const Case cases[] = {
        {0.14f, 0.6f, false, true},   // 0.14 < 0.15 and 0.14 <= 0.15
        {0.14f, 0.5f, false, false},  // 0.14 > 0.125
        {0.14f, 0.6f, true, false},   // reinforcements still to come
        {0.15f, 0.9f, false, false},
    };
    for (const Case& c : cases) {
        // NewBattle deletes the battle before it, so no row sees another's state, and a reference
        // to an earlier battle must not be used after this call.
        Battle& battle = NewBattle();
        battle.lastTurn = 20;
        battle.turn = 5;
        battle.remainingStrength[0] = c.own;
        battle.remainingStrength[1] = c.other;
        if (c.waitingGroup) {
            // The group has no units; its place on the list is enough to hold off the surrender.
            auto* group = new ReinforcementGroup;
            group->Init();
            battle.reinforcementGroups[0].Append(group);
        }
        EXPECT_EQ(battle.CheckSurrender(0), c.surrenders) << c.own << " " << c.other << " " << c.waitingGroup;
        EXPECT_EQ(battle.surrenderState[0], c.surrenders ? kEndStateSurrendered : kEndStateNone);
        EXPECT_EQ(battle.IsOver(), c.surrenders);
        EXPECT_EQ(battle.turn, c.surrenders ? 21 : 5);
    }
}

TEST_F(BattleEndTest, SurrenderHandsOverTroopsAndFreesPrisoners)
{
    Battle& battle = NewBattle();
    Infantry* squad = Squad(battle.units, kPlatoonHeadquarters, kForceGermanArmy, 50.0f, 50.0f);
    Vehicle* tank = Tank(battle.units, kPanzerIvH, kForceGermanArmy, 60.0f, 60.0f);
    Infantry* prisoner = Squad(battle.units, kPlatoonHeadquarters, kForceUsArmy, 80.0f, 80.0f);
    prisoner->surrendered = true;
    prisoner->stress = 120.0f;
    // Taken before the surrender, since the tank is out of play afterwards and both crewLost and
    // the prisoner tally are compared with this number.
    const int32_t crew = tank->MenRemaining();
    ASSERT_GT(crew, 0);
    battle.EndBySurrender(0);
    EXPECT_TRUE(squad->HasSurrendered());
    EXPECT_FALSE(tank->inPlay);
    EXPECT_EQ(battle.crewLost[0], crew);
    EXPECT_FALSE(prisoner->HasSurrendered());
    EXPECT_TRUE(prisoner->IsCaptured());
    EXPECT_EQ(prisoner->spotLevel, kSpotIdentified);
    EXPECT_EQ(prisoner->stress, 0.0f);
    // The results count the abandoned crew as prisoners, not casualties.
    EXPECT_EQ(battle.results.counts[0][Battle::kTallyPrisoners] - squad->MenRemaining(), crew);
    EXPECT_TRUE(battle.IsReportPaneOpen());
}

TEST_F(BattleEndTest, AutomaticEnd)
{
    Battle& battle = NewBattle();
    battle.lastTurn = 30;
    battle.turn = 3;
    // Equal strengths of 0.2 are not below the 0.15 that surrender needs, so both sides get a
    // cease-fire instead.
    battle.remainingStrength[0] = battle.remainingStrength[1] = 0.2f;
    battle.CheckAutomaticEnd();
    EXPECT_EQ(battle.surrenderState[0], kEndStateCeaseFire);
    EXPECT_EQ(battle.surrenderState[1], kEndStateCeaseFire);
    EXPECT_EQ(battle.turn, 31);

    // Quiet turns end a one-player battle only after turn 15 and only when
    // the player proposed a cease-fire.
    Battle& quiet = NewBattle();
    quiet.lastTurn = 30;
    quiet.quietTurns[0] = quiet.quietTurns[1] = 5;
    // One condition is missing at a time: turn 14 is too early despite the proposal, then turn 15
    // has no proposal. With both met, turn 15 itself is enough and the turn becomes 30 + 1.
    quiet.turn = 14;
    quiet.surrenderState[0] = kEndStateCeaseFire;
    quiet.CheckAutomaticEnd();
    EXPECT_EQ(quiet.turn, 14);
    quiet.turn = 15;
    quiet.surrenderState[0] = kEndStateNone;
    quiet.CheckAutomaticEnd();
    EXPECT_EQ(quiet.turn, 15);
    quiet.surrenderState[0] = kEndStateCeaseFire;
    quiet.CheckAutomaticEnd();
    EXPECT_EQ(quiet.turn, 31);
}

TEST_F(BattleEndTest, ComputerProposesACeaseFireWhenThePlayerAttacks)
{
    Battle& battle = NewBattle();
    battle.attacker = 0;  // the player's German side attacks
    battle.remainingStrength[0] = battle.remainingStrength[1] = 0.9f;
    // False means only that the battle goes on. The call still has an effect, as it leaves side
    // 1's proposal in surrenderState.
    EXPECT_FALSE(battle.CheckSurrender(1));
    EXPECT_EQ(battle.surrenderState[1], kEndStateCeaseFire);
    // The player agrees: the next test ends the battle.
    battle.surrenderState[0] = kEndStateCeaseFire;
    // True here comes from the agreed cease-fire, not from weakness: both strengths are still 0.9.
    EXPECT_TRUE(battle.CheckSurrender(1));
    EXPECT_TRUE(battle.IsOver());
    // Withdrawn when nothing speaks for it.
    Battle& other = NewBattle();
    // With side 1 itself attacking at the same strengths, its standing proposal is taken back.
    other.attacker = 1;
    other.surrenderState[1] = kEndStateCeaseFire;
    other.remainingStrength[0] = other.remainingStrength[1] = 0.9f;
    EXPECT_FALSE(other.CheckSurrender(1));
    EXPECT_EQ(other.surrenderState[1], kEndStateNone);
}

}  // namespace
}  // namespace battletest
