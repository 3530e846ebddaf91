/*
 * Checks the opponent's fire rules from plain functions up to whole battles. The rule tests feed
 * numbers to functions that need no battle; the threat test runs one check over bunched squads and
 * looks at their orders and reactions. The last test compares a presence field, built once per
 * side, with the direct count at each point and demands the same random draws from both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/area_fire.h"
#include "foundation/random.h"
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
        // The call also hands back p, which the threshold below needs, so the budget must come
        // first. With 8 observers 30 x 0.87^2 = 22.7 gives 22, and (40 - 20) / 2 + 22 = 32; with
        // ammunition 100, (40 - 100) / 2 + 37 = 7 is lifted to half the budget, 18.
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
    // 399 x 0.0025 x 50 = 49.875 is cut, not rounded, to 49.
    EXPECT_EQ(VisibleTargetValue(100, 499.0f), 49);
    EXPECT_EQ(VisibleTargetValue(100, 500.0f), 50);
}

TEST(AreaFireRules, CrowdingLimitsOfExposedAndCoveredSpots)
{
    // The limit falls as exposure grows: fully exposed ground takes about a forty-fifth of the
    // crowding that full cover does.
    EXPECT_NEAR(CrowdingLimit(1.0f), 0.118f, 0.001f);
    EXPECT_NEAR(CrowdingLimit(0.0f), 5.27f, 0.01f);
}

class ThreatCheckTest : public OpponentFixture {};

// A squad that counts its reactions.
class CountingSquad : public Infantry {
public:
    // Does not call Infantry's own React, so the squad only counts and the base class's reaction
    // cannot disturb the test.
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
    // Built by hand because AddSquad would not give a CountingSquad; both stand on exactly the
    // same spot.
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
    // The premise of the test: in better cover the crowding limit would be higher and the results
    // below would prove nothing.
    ASSERT_GE(squads[0]->ExposureNear(200.0f, 200.0f, false, true), 0.5f);
    CheckInfantryThreats(battle);
    // The walker, 10 short of the spot, loses its only waypoint; the two already there react
    // exactly once each.
    EXPECT_EQ(walker->waypointCount, 0);
    EXPECT_EQ(squads[0]->reactions, 1);
    EXPECT_EQ(squads[1]->reactions, 1);
}

class PresenceFieldTest : public OpponentFixture {};

// The plan's presence field gives the plain count's answers at every point,
// and the generator ends where the plain count leaves it: a gun crew's and a
// tank's values draw from it.
TEST_F(PresenceFieldTest, SameAnswersAndGeneratorStepsAsThePlainCount)
{
    Battle& battle = NewBattle(30, 30);
    // Order matters: the German squads take list places 0 to 4 and the allied ones 5 to 8, so the
    // exceptions below hit the squads at (310, 300) and (300, 330).
    const float german[][2] = {{100, 120}, {310, 300}, {320, 305}, {480, 90}, {560, 560}};
    const float allied[][2] = {{90, 500}, {300, 330}, {450, 420}, {20, 20}};
    for (const auto& p : german)
        AddSquad(battle, 0, p[0], p[1]);
    for (const auto& p : allied)
        AddSquad(battle, 1, p[0], p[1]);
    Infantry* pak = Squad(battle.units, 156, battletest::kForceGermanArmy, 250.0f, 260.0f);
    pak->inPlay = true;
    Vehicle* panzer = Tank(battle.units, battletest::kPanzerIvH, battletest::kForceGermanArmy, 400.0f, 200.0f);
    panzer->inPlay = true;
    panzer->speed = 3.0f;
    Vehicle* sherman = Tank(battle.units, battletest::kShermanM4, battletest::kForceUsArmy, 200.0f, 420.0f);
    sherman->inPlay = true;
    for (int32_t i = 0; i < battle.units.Count(); ++i)
        UnitOf(battle.units, i)->spotLevel = kSpotIdentified;
    UnitOf(battle.units, 1)->spotLevel = kSpotContact;  // not counted
    UnitOf(battle.units, 6)->hiddenFlag = true;         // seen, not spotted: half strength
    struct Layout {
        const char* name;
        int32_t owners[4];  // west, north, east, south
    };
    const Layout layouts[] = {{"west against east", {0, 2, 1, 2}}, {"south against north", {2, 1, 2, 0}}};
    for (const Layout& layout : layouts) {
        std::copy(std::begin(layout.owners), std::end(layout.owners), std::begin(battle.edgeOwner));
        for (int32_t side = 0; side < 2; ++side) {
            SCOPED_TRACE(std::string(layout.name) + ", side " + std::to_string(side));
            std::vector<int32_t> plain, field;
            // Both runs start from the same seed, without which their draws and values could not
            // be compared.
            SetRandomSeed(77);
            uint64_t before = RandomStepCount();
            for (int32_t i = 0; i < 30; ++i) {
                for (int32_t j = 0; j < 30; ++j) {
                    int32_t value = 0;
                    plain.push_back(EnemyPresenceAt(battle, 10.0f + 20.0f * i, 10.0f + 20.0f * j, side, value));
                    plain.push_back(value);
                }
            }
            // Taken before RawRandom, whose own draw would count as a step; the next raw number
            // then shows that the generator is in the same state, not just equally far.
            const uint64_t plainSteps = RandomStepCount() - before;
            const int32_t plainNext = RawRandom();
            SetRandomSeed(77);
            before = RandomStepCount();
            // Built inside the counted span, so draws made by the constructor would count as well.
            EnemyPresenceField presence(battle, side);
            for (int32_t i = 0; i < 30; ++i) {
                for (int32_t j = 0; j < 30; ++j) {
                    int32_t value = 0;
                    field.push_back(presence.At(10.0f + 20.0f * i, 10.0f + 20.0f * j, value));
                    field.push_back(value);
                }
            }
            EXPECT_EQ(RandomStepCount() - before, plainSteps);
            EXPECT_EQ(RawRandom(), plainNext);
            EXPECT_EQ(field, plain);
            // The test means something: points differ, and values are found.
            EXPECT_NE(*std::min_element(plain.begin(), plain.end()), *std::max_element(plain.begin(), plain.end()));
        }
    }
}

}  // namespace
}  // namespace aitest
