#include <gtest/gtest.h>

#include "ai/area_fire.h"
#include "opponent_test_support.h"

namespace aitest {
namespace {

TEST(AreaFireRules, BudgetAndThresholdsFollowTheBattlesCourse)
{
    struct Case {
        int32_t observers, turn, lastTurn, ammunition;
        bool casualties;
        int32_t budget, threshold;
    };
    const Case cases[] = {
        // p = 0.87: trunc(50 x 0.87^2) = 37; (40 - 20) / 2 + 37 = 47.
        {2, 1, 10, 20, false, 37, 47},
        {2, 1, 10, 20, true, 37, 5},          // casualties: at most 5
        {2, 1, 10, 100, false, 37, 18},       // never below half the budget
        {8, 1, 10, 20, false, 22, 32},        // six or more observers share 30
        {2, 8, 10, 20, false, 0, 1},          // the last quarter: anything counts
        {2, 10, 10, 0, true, 0, 1},
    };
    for (const Case& c : cases) {
        float p = 0.0f;
        const int32_t budget = AreaFireBudget(c.observers, c.turn, c.lastTurn, &p);
        EXPECT_EQ(budget, c.budget) << c.observers << " observers, turn " << c.turn;
        EXPECT_EQ(AreaFireThreshold(budget, p, c.ammunition, c.casualties), c.threshold)
            << c.observers << " observers, turn " << c.turn << ", ammunition " << c.ammunition;
    }
}

TEST(AreaFireRules, VisibilityScalesTargetValues)
{
    EXPECT_EQ(VisibleTargetValue(100, 100.0f), 0);
    EXPECT_EQ(VisibleTargetValue(100, 50.0f), 0);
    EXPECT_EQ(VisibleTargetValue(100, 300.0f), 25);  // (300 - 100) x 0.0025 x 50
    EXPECT_EQ(VisibleTargetValue(100, 499.0f), 49);
    EXPECT_EQ(VisibleTargetValue(100, 500.0f), 50);
}

TEST(AreaFireRules, CrowdingLimitsOfExposedAndCoveredSpots)
{
    EXPECT_NEAR(CrowdingLimit(1.0f), 0.118f, 0.001f);
    EXPECT_NEAR(CrowdingLimit(0.0f), 5.27f, 0.01f);
}

class ThreatCheckTest : public OpponentFixture {};

// A squad that counts its reactions.
class CountingSquad : public Infantry {
public:
    bool React(bool, bool) override
    {
        ++reactions;
        return false;
    }
    int32_t reactions = 0;
};

TEST_F(ThreatCheckTest, BunchedInfantryOnOpenGroundStops)
{
    Battle& battle = NewBattle(20, 20);
    SetPlannedSide(0, false);
    CountingSquad* squads[2] = {};
    for (CountingSquad*& squad : squads) {
        squad = new CountingSquad;
        squad->InitFromType(kGermanSquad, battletest::kForceGermanArmy, 2, 200.0f, 200.0f, 0.0f);
        squad->inPlay = true;
        battle.units.Append(squad);
    }
    // A third one walks to the same spot.
    Infantry* walker = AddSquad(battle, 0, 210.0f, 200.0f);
    walker->waypointCount = 1;
    walker->waypoints[0].x = 200.0f;
    walker->waypoints[0].y = 200.0f;
    walker->waypoints[0].moveKind = kMoveFast;
    ASSERT_GE(squads[0]->ExposureNear(200.0f, 200.0f, false, true), 0.5f);
    CheckInfantryThreats(battle);
    EXPECT_EQ(walker->waypointCount, 0);
    EXPECT_EQ(squads[0]->reactions, 1);
    EXPECT_EQ(squads[1]->reactions, 1);
}

}  // namespace
}  // namespace aitest
