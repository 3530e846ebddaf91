/*
 * Pins down the rules a battle applies before and between turns: its starting values, how far one
 * can see, which ambient sound plays and which objective is in force. Most checks are tables of
 * inputs with the expected result, so a changed constant or a changed order of precedence shows up
 * as a failing row.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle/objective_point.h"
#include "battle_test_support.h"

namespace battletest {
namespace {

using BattleObjectTest = BattleFixture;

TEST_F(BattleObjectTest, NewBattleHasItsDefaults)
{
    Battle battle;
    EXPECT_EQ(battle.turn, 1);
    EXPECT_EQ(battle.lastTurn, 30);
    EXPECT_EQ(battle.date, 4411);
    EXPECT_EQ(battle.season, 2);
    EXPECT_EQ(battle.attacker, 1);
    EXPECT_EQ(battle.groundCondition, 1);
    // The two arrays agree: exitEdge[0] is 2 and edgeOwner[2] is 0, while exitEdge[1] is 0 and
    // edgeOwner[0] is 1. Changing one array alone breaks that pairing.
    EXPECT_EQ(battle.exitEdge[0], 2);
    EXPECT_EQ(battle.exitEdge[1], 0);
    EXPECT_EQ(battle.edgeOwner[0], 1);
    EXPECT_EQ(battle.edgeOwner[1], 2);
    EXPECT_EQ(battle.edgeOwner[2], 0);
    EXPECT_EQ(battle.edgeOwner[3], 2);
    EXPECT_EQ(battle.objectiveValue, 900);
    EXPECT_FLOAT_EQ(battle.scoreMultiplier[0], 1.0f);
    EXPECT_FLOAT_EQ(battle.scoreMultiplier[1], 1.0f);
    EXPECT_TRUE(battle.setupPhase);
    EXPECT_TRUE(battle.autoObjective);
    EXPECT_EQ(battle.selectedWaypoint, -1);
    EXPECT_EQ(battle.handicap, 0);
}

TEST_F(BattleObjectTest, VisibilityFollowsWeatherAndLight)
{
    struct Case {
        int32_t weather;
        int32_t light;
        float range;
    };
    // Weather sets the range in full light; light 1 raises it to the power 0.8 and light 2 to 0.6,
    // so 6000 becomes about 1053 at light 1.
    for (Case c : {Case{0, 0, 6000.0f}, Case{1, 0, 4000.0f}, Case{2, 0, 2000.0f}, Case{3, 0, 750.0f},
                   Case{5, 0, 1000.0f}, Case{0, 1, std::pow(6000.0f, 0.8f)}, Case{4, 2, std::pow(250.0f, 0.6f)}}) {
        SCOPED_TRACE(testing::Message() << "weather " << c.weather << ", light " << c.light);
        Battle battle;
        battle.weather = c.weather;
        battle.timeOfDay = c.light;
        battle.ComputeVisibility();
        EXPECT_FLOAT_EQ(battle.visibilityRange, c.range);
        // 9 % of the visibility is left over the range.
        EXPECT_NEAR(std::pow(static_cast<double>(battle.visibilityFactor), static_cast<double>(c.range)), 0.09, 1e-4);
    }
    Battle fog;
    fog.weather = 4;
    fog.timeOfDay = 2;
    fog.ComputeVisibility();
    // A plain number checks the formula independently: 250 to the power 0.6 is about 27.46.
    EXPECT_NEAR(fog.visibilityRange, 27.5f, 0.1f);
}

TEST_F(BattleObjectTest, AmbientSoundByWeatherSeasonAndLight)
{
    struct Case {
        int32_t weather, season, ground, light;
        int32_t sound, kind;
    };
    // Neighbouring rows show what decides: in clear summer weather light 0 gives 5007 and light 2
    // gives 5005, and spring instead of summer turns that night into 5006.
    const Case cases[] = {
        {5, 1, 1, 0, 5000, 2},  // snow in summer
        {2, 1, 1, 0, 5001, 2},  // rain
        {4, 1, 1, 2, 5002, 1},  // thick fog
        {0, 3, 1, 0, 5002, 1},  // a clear winter day
        {1, 3, 1, 0, 5000, 2},  // winter overcast
        {1, 1, 7, 0, 5000, 2},  // snow on the ground
        {1, 2, 1, 0, 5003, 1},  // overcast autumn
        {0, 2, 1, 1, 5004, 1},  // dusk
        {0, 1, 1, 0, 5007, 1},  // a summer day
        {0, 1, 1, 2, 5005, 1},  // a clear summer night
        {0, 0, 1, 2, 5006, 1},  // a clear spring night
    };
    for (const Case& c : cases) {
        // No row expects 0, so an output left unwritten fails.
        int32_t sound = 0;
        int32_t kind = 0;
        Battle::AmbientSoundFor(c.weather, c.season, c.ground, c.light, sound, kind);
        EXPECT_EQ(sound, c.sound) << c.weather << " " << c.season << " " << c.ground << " " << c.light;
        EXPECT_EQ(kind, c.kind) << sound;
    }
}

TEST_F(BattleObjectTest, RandomObjectiveOnlyWhenTheFirstPointIsDynamic)
{
    Battle& battle = NewBattle();
    battle.PickRandomObjective();  // an empty list stays empty
    EXPECT_EQ(battle.objectives.Count(), 0);
    for (int32_t i = 0; i < 3; ++i)
        battle.objectives.Append(new ObjectivePoint);
    // New points are not dynamic, so the pick must leave them all inactive.
    battle.PickRandomObjective();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(battle.objectives.GetAs<ObjectivePoint>(i)->active);
    for (int32_t i = 0; i < 3; ++i)
        battle.objectives.GetAs<ObjectivePoint>(i)->dynamic = true;
    battle.PickRandomObjective();
    int32_t active = 0;
    for (int32_t i = 0; i < 3; ++i)
        active += battle.objectives.GetAs<ObjectivePoint>(i)->active ? 1 : 0;
    // The pick is random, so the test counts active points instead of naming one.
    EXPECT_EQ(active, 1);
}

}  // namespace
}  // namespace battletest
