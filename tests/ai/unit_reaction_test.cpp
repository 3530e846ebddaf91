// The computer's unit-level moves while it plans: the reaction to nearby
// enemies, the walk toward an objective and the route to a point.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ai/unit_reaction.h"
#include "ai/unit_situation.h"
#include "ai_test_support.h"
#include "foundation/handle_list.h"
#include "foundation/random.h"

using namespace aitest;

namespace {

constexpr float kMapWidth = 1200.0f;
constexpr int32_t kUsHeadquarters = 0;
constexpr int32_t kUsBazookaTeam = 13;

// An objective area with a fixed answer.
class FixedArea : public MoveGoalArea {
public:
    FixedArea(float x, float y) : x_(x), y_(y) {}
    // A pick always succeeds with the same point, yet it takes one random draw and throws it away,
    // so asking the area still advances the random sequence.
    bool PickOpenPoint(float* x, float* y) override
    {
        (void)RandomFraction();
        *x = x_;
        *y = y_;
        return true;
    }
    float CentreX() const override { return x_; }
    float CentreY() const override { return y_; }
    bool IsSpecialArea() const override { return false; }

private:
    float x_;
    float y_;
};

}  // namespace

class UnitReactionTest : public AiFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so the two globals below hold these values whatever it
        // leaves in them.
        AiFixture::SetUp();
        gOpponentSide = 1;
        gOpponentDefends = false;
    }
};

TEST_F(UnitReactionTest, LinePassableOnlyThroughConcealingGround)
{
    struct Case {
        float x0, y0, x1, y1;
        bool passable;
        const char* what;
    };
    // The woods cover x 810 to 890 on the tested lines, while 500 and 760 are open ground. One
    // open end is enough to fail a line, as from 850 to 760. The last line has both ends at a
    // negative x, so it meets no open ground on the map and passes.
    const Case cases[] = {
        {850.0f, 100.0f, 850.0f, 100.0f, true, "one point in the woods"},
        {500.0f, 100.0f, 500.0f, 100.0f, false, "one point in the open"},
        {810.0f, 100.0f, 890.0f, 180.0f, true, "across the woods"},
        {850.0f, 100.0f, 760.0f, 100.0f, false, "out of the woods into the open"},
        {-60.0f, 100.0f, -5.0f, 300.0f, true, "off the map"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLinePassable(c.x0, c.y0, c.x1, c.y1), c.passable) << c.what;
}

// Per quadrant three targets and, for an armoured unit, two threats more;
// nobody twice.
TEST_F(UnitReactionTest, ReactWeighsAFewEnemiesPerQuadrant)
{
    Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 300.0f, 200.0f, 0.0f);
    std::vector<Unit*> northEast;
    // With the tank at (300, 200), these five squads at x 400 to 560 and the panzer share the
    // quadrant of greater x and y. The two squads placed last fall in the opposite quadrant.
    for (int32_t i = 0; i < 5; ++i)
        northEast.push_back(Team(kGermanRifleSquad, kForceGermanArmy, 400.0f + 40.0f * i, 260.0f, 180.0f));
    Vehicle* panzer = Tank(kPanzerIvH, kForceGermanArmy, 700.0f, 300.0f, 180.0f);
    Team(kGermanRifleSquad, kForceGermanArmy, 200.0f, 120.0f, 0.0f);
    Team(kGermanRifleSquad, kForceGermanArmy, 150.0f, 150.0f, 0.0f);

    OrderedHandleList listed;
    listed.SetNotOwning();
    CollectReactCandidates(*sherman, listed);
    // The opposite quadrant gives both its squads. The crowded one holds six enemies but gives
    // only five: three targets and two threats.
    EXPECT_EQ(listed.Count(), 2 + 5);
    std::set<BaseObject*> once;
    for (int32_t i = 0; i < listed.Count(); ++i)
        EXPECT_TRUE(once.insert(listed.Get(i)).second) << "listed twice: " << i;
    EXPECT_TRUE(listed.Contains(panzer));

    // The rifles stand on the tank's own spot, so the quadrants hold the same enemies. Without
    // armour the two threats fall away and the crowded quadrant gives three.
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 300.0f, 200.0f, 0.0f);
    OrderedHandleList targets;
    targets.SetNotOwning();
    CollectReactCandidates(*rifles, targets);
    EXPECT_EQ(targets.Count(), 2 + 3);
}

// A tank that cannot fire finds no spot worth taking; everything is put back.
TEST_F(UnitReactionTest, UnitWithoutAUsableSpotStays)
{
    Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 300.0f, 200.0f, 0.0f);
    sherman->gunDestroyed = true;
    Team(kGermanRifleSquad, kForceGermanArmy, 500.0f, 260.0f, 180.0f);
    // Taken after the gun is destroyed and the enemy placed, so that any difference later comes
    // from the reaction alone.
    const auto before = Digest();
    const uint64_t draws = RandomStepCount();
    EXPECT_FALSE(sherman->React(true, true));
    EXPECT_EQ(sherman->waypointCount, 0);
    // Draws must have been taken: the unit stays because a search found nothing, not because the
    // call returned at once.
    EXPECT_GT(RandomStepCount(), draws);
    EXPECT_TRUE(Digest() == before);
}

// A move leaves the battle as it was but for the unit's target, route and
// order state.
TEST_F(UnitReactionTest, ReactMovesOnlyTheUnit)
{
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 740.0f, 100.0f, 0.0f);
    Team(kGermanRifleSquad, kForceGermanArmy, 1100.0f, 120.0f, 180.0f);
    Vehicle* panzer = Tank(kPanzerIvH, kForceGermanArmy, 1100.0f, 300.0f, 180.0f);
    // Set before the digest, so the panzer's aim belongs to the state that must survive the move.
    panzer->target = rifles;
    const auto before = Digest();
    const float x = rifles->x;
    const float y = rifles->y;
    const float aimTime = rifles->aimTime;
    ASSERT_TRUE(rifles->React(true, false));
    EXPECT_EQ(rifles->x, x);
    EXPECT_EQ(rifles->y, y);
    ASSERT_GT(rifles->waypointCount, 0);
    const Waypoint& end = rifles->waypoints[rifles->waypointCount - 1];
    // A route that ends almost where it began would not count as a move, so the offsets in x and y
    // must add up to more than 10.
    EXPECT_GT(std::abs(end.x - x) + std::abs(end.y - y), 10.0f);

    // The aim time goes with the target.
    rifles->target = nullptr;
    // Target, aim time, route and command delay are put back by hand. If the digest then matches,
    // the reaction changed nothing else that it covers.
    rifles->aimTime = aimTime;
    rifles->waypointCount = 0;
    rifles->commandDelay = 0.0f;
    EXPECT_TRUE(Digest() == before);
}

TEST_F(UnitReactionTest, ExitRouteEndsPastTheEdge)
{
    Infantry* rifles = Team(kUsRifleSquad, kForceUsArmy, 1100.0f, 200.0f, 0.0f);
    ASSERT_TRUE(rifles->countsForScore);
    services.exitEdges[1] = 2;
    FixedArea area(1150.0f, 200.0f);
    ASSERT_TRUE(ChooseMoveTarget(*rifles, area, nullptr));
    const int32_t n = rifles->waypointCount;
    // The checks below read the last two waypoints, so a shorter route must stop the test here.
    ASSERT_GE(n, 2);
    const Waypoint& last = rifles->waypoints[n - 1];
    // The route ends one unit outside the map, at x 1201 for a width of 1200. The y is that of the
    // point before, so the last leg runs straight out.
    EXPECT_EQ(last.x, kMapWidth + 1.0f);
    EXPECT_EQ(last.y, rifles->waypoints[n - 2].y);
    EXPECT_EQ(last.moveKind, kMoveFast);
    EXPECT_EQ(last.secondKind, 3);
    // Only the final waypoint carries the end mark 3. The point before it must hold 2, since the
    // route goes on over the edge.
    EXPECT_EQ(rifles->waypoints[n - 2].secondKind, 2);

    // Without the exit flag the unit near its goal stays.
    Infantry* other = Team(kUsRifleSquad, kForceUsArmy, 1140.0f, 200.0f, 0.0f);
    other->countsForScore = false;
    EXPECT_FALSE(ChooseMoveTarget(*other, area, nullptr));
    EXPECT_EQ(other->waypointCount, 0);
}

TEST_F(UnitReactionTest, RouteAndCommandDelay)
{
    struct Case {
        float speed;
        float heading;
        bool delayed;
        const char* what;
    };
    // The goal lies at x 500, straight ahead of a tank at x 300 with heading 0. Only a tank
    // already moving that way escapes the delay; speed alone does not help when it faces 180.
    const Case cases[] = {
        {0.0f, 0.0f, true, "standing"},
        {0.5f, 0.0f, false, "moving straight at it"},
        {0.5f, 180.0f, true, "moving away from it"},
    };
    for (const Case& c : cases) {
        Vehicle* sherman = Tank(kShermanM4, kForceUsArmy, 300.0f, 100.0f, c.heading);
        sherman->speed = c.speed;
        OrderMoveAlongPath(*sherman, 500.0f, 100.0f, false, false, nullptr);
        ASSERT_GT(sherman->waypointCount, 0) << c.what;
        EXPECT_EQ(sherman->waypoints[0].moveKind, kMoveHunt) << c.what;
        EXPECT_EQ(sherman->commandDelay > 0.0f, c.delayed) << c.what;
    }

    // No route into the building: the old route goes too.
    Vehicle* tank = Tank(kShermanM4, kForceUsArmy, 700.0f, 300.0f, 0.0f);
    // This first order must give the tank a route, or the empty list after the second order would
    // prove nothing.
    OrderMoveAlongPath(*tank, 760.0f, 300.0f, false, false, nullptr);
    ASSERT_GT(tank->waypointCount, 0);
    // The 7 is neither answer, so reading 0 afterwards shows that the flag is written even when no
    // route is found.
    uint8_t open = 7;
    OrderMoveAlongPath(*tank, 1010.0f, 310.0f, false, false, &open);
    EXPECT_EQ(tank->waypointCount, 0);
    EXPECT_EQ(open, 0);
}

// A headquarters likes its own teams within its command radius, and counts
// itself among the friends near it.
TEST_F(UnitReactionTest, HeadquartersRatesTheFriendsNearIt)
{
    Infantry* hq = Team(kUsHeadquarters, kForceUsArmy, kWoodsX, 100.0f, 0.0f);
    Infantry* squad = Team(kUsRifleSquad, kForceUsArmy, 1100.0f, 100.0f, 0.0f);
    // Out of play at first, so that the first rating sees the headquarters alone.
    squad->inPlay = false;
    // Divides the score by its cover part, leaving the factor for friends. With a cover of 0.5 the
    // divisor is 0.5 * 2 = 1; above 0.8 it is cut to 0.4 of itself, so 0.9 gives 0.1 * 2 * 0.4 =
    // 0.08.
    const auto friendFactor = [&]() {
        OrderedHandleList none;
        none.SetNotOwning();
        float x = 0.0f, y = 0.0f;
        Unit* target = nullptr;
        const float s = FindCoverPosition(*hq, kOwnPosition, kOwnPosition, none, &x, &y, &target);
        EXPECT_EQ(x, hq->x);
        EXPECT_EQ(target, nullptr);
        const float cover = std::max(hq->ExposureNear(hq->x, hq->y, false, true), 0.05f);
        // A cover of 1 would make the divisor below zero in size and the factor meaningless.
        EXPECT_LT(cover, 1.0f);
        return s / ((1.0f - cover) * 2.0f * (cover > 0.8f ? 0.4f : 1.0f));
    };
    EXPECT_NEAR(friendFactor(), 1.1f, 1e-4f) << "alone";
    squad->inPlay = true;
    squad->parentHeadquarters = hq;
    // 2 / 10001 is about 0.0002, so the factor is close to 0.3332, below the 1.1 of standing
    // alone. That small share is still larger than the tolerance of 0.0001.
    EXPECT_NEAR(friendFactor(), 2.0f / 10001.0f + 0.333f, 1e-4f) << "its squad far away";
    squad->x = kWoodsX + 20.0f;
    // At 20 units the share of the squad counts as a whole 2 on top of the same 0.333.
    EXPECT_NEAR(friendFactor(), 2.333f, 1e-4f) << "its squad beside it";
}

// Running teams walk the legs that stay in cover; a team that is not a
// squad hears when its first 60 of route lie in the open.
TEST_F(UnitReactionTest, InfantryRoutesThroughCover)
{
    struct Case {
        float fromX, fromY, toX, toY;
        int32_t firstKind;
        uint8_t open;
        const char* what;
    };
    // The second route is 120 long and open from its start, so its first 60 lie in the open and
    // the flag becomes 1.
    const Case cases[] = {
        {820.0f, 100.0f, 880.0f, 300.0f, kMoveFast, 0, "inside the woods"},
        {500.0f, 100.0f, 620.0f, 100.0f, kMoveRun, 1, "across the open"},
    };
    for (const Case& c : cases) {
        Infantry* bazooka = Team(kUsBazookaTeam, kForceUsArmy, c.fromX, c.fromY, 0.0f);
        ASSERT_EQ(bazooka->MobilityClass(), 4);
        uint8_t open = 7;
        OrderMoveAlongPath(*bazooka, c.toX, c.toY, false, false, &open);
        ASSERT_GT(bazooka->waypointCount, 0) << c.what;
        EXPECT_EQ(bazooka->waypoints[0].moveKind, c.firstKind) << c.what;
        EXPECT_EQ(open, c.open) << c.what;
        // Taken out of play so that the next case does not find this team on the field.
        bazooka->inPlay = false;
    }
}
