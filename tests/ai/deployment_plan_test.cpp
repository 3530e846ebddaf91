/*
 * Checks how the AI sets up one side before a battle, from the choice of groups down to the spot
 * where a unit stands. The fixture paints a small map, names side 0 as the planned side and hands
 * back a battle; a test then adds flags and squads, runs the objective analysis and after it the
 * plan, and reads unit positions and group modes. The later tests skip the plan and call the spot
 * rating and zone placement directly, so they create the group list and view grid themselves. The
 * last one replays the same random seed through an exhaustive search and through the real
 * placement, and expects the same end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/deployment_plan.h"
#include "foundation/random.h"
#include "battle/recording_battle_host.h"
#include "map/map_test_support.h"
#include "opponent_test_support.h"
#include "units/vehicle/vehicle.h"

namespace aitest {
namespace {

// Side 0 sets up in zone 4 on the west fifth of a 400 x 400 map, side 1 in
// zone 1 on the east fifth; side 0 owns the west edge, side 1 the east one.
class DeploymentTest : public OpponentFixture {
protected:
    // A marshColumn of 0 or more paints terrain code 12 down that whole column, and -1 leaves it
    // out. The battle belongs to the fixture, and each call starts a new one.
    Battle& Planned(bool defends, int32_t marshColumn = -1, BattleHost* game = nullptr)
    {
        Battle& battle = NewBattle(20, 20, game);
        PaintBuilder paint(20, 20);
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t x = 0; x < 5; ++x)
                paint.Zone(x, y, 4);
            for (int32_t x = 15; x < 20; ++x)
                paint.Zone(x, y, 1);
            if (marshColumn >= 0)
                paint.Code(marshColumn, y, 12);
        }
        // The battle holds its map by plain pointer, so the map it came with is freed before the
        // painted one takes its place. This happens before any unit or flag is added.
        delete battle.map;
        battle.map = new BattleMap;
        EXPECT_TRUE(battle.map->LoadPaint(paint.Take()));
        battle.edgeOwner[0] = 0;
        battle.edgeOwner[2] = 1;
        // 2 is neither side, so the two remaining edges belong to nobody.
        battle.edgeOwner[1] = battle.edgeOwner[3] = 2;
        // The attacker and the planned side must agree: when side 0 defends, side 1 is the
        // attacker.
        battle.attacker = defends ? 1 : 0;
        SetPlannedSide(0, defends);
        return battle;
    }

    // The squads stand in a row at y 30, 10 apart from x 30, so six of them end at x 80, still
    // inside the zone's 100. The zone argument only sets where they may be deployed, not where
    // they start.
    std::vector<Infantry*> Squads(Battle& battle, int32_t n, int32_t zone)
    {
        std::vector<Infantry*> squads;
        for (int32_t i = 0; i < n; ++i) {
            Infantry* unit = AddSquad(battle, 0, 30.0f + 10.0f * static_cast<float>(i), 30.0f);
            unit->setupZone = zone;
            squads.push_back(unit);
        }
        return squads;
    }

    // Reads side 0's group list without creating it, so the plan or the test must have made one
    // first.
    static int32_t GroupsWithMode(Battle& battle, int32_t mode)
    {
        int32_t n = 0;
        for (int32_t g = 0; g < battle.aiGroups[0]->Count(); ++g)
            n += GroupAt(*battle.aiGroups[0], g)->mode == mode ? 1 : 0;
        return n;
    }
};

TEST_F(DeploymentTest, PlacedUnitsStandInTheirZoneAndOthersWhereTheyStood)
{
    for (bool defends : {true, false}) {
        Battle& battle = Planned(defends);
        AddPoint(battle, 200.0f, 200.0f, 1);
        std::vector<Infantry*> squads = Squads(battle, 5, 4);
        // Zone 5 has no cell on this map.
        Infantry* stranded = AddSquad(battle, 0, 150.0f, 150.0f);
        stranded->setupZone = 5;
        // The flags and units have to be in the battle before the analysis, and the analysis comes
        // before the plan.
        AnalyseObjectives(battle);
        PlanDeployment(battle);
        for (Infantry* unit : squads) {
            EXPECT_EQ(battle.map->SetupZoneAt(unit->x, unit->y), 4) << defends;
            // Five columns of 20 make the zone 100 wide.
            EXPECT_LT(unit->x, 100.0f);
        }
        EXPECT_FLOAT_EQ(stranded->x, 150.0f);
        EXPECT_FLOAT_EQ(stranded->y, 150.0f);
    }
}

// "Conforme au scénario" without purchase points: the defender keeps the
// scenario's places, yet the units near a flag still garrison it. Purchase
// points or free deployment let the plan move them.
TEST_F(DeploymentTest, ScenarioPlacesKeptWithoutPurchasePoints)
{
    // Declared outside the loop so that it outlives the battles that use it; the option is set
    // anew before each battle is made.
    battletest::RecordingBattleHost game;
    struct Case {
        int8_t free;
        int16_t points;
        bool kept;
    };
    for (const Case& c : {Case{0, 0, true}, Case{0, 500, false}, Case{1, 0, false}}) {
        game.session.options[kOptionFreeDeployment] = c.free;
        Battle& battle = Planned(true, -1, &game);
        battle.purchasePoints[0] = c.points;
        // The squads start at x 30 to 60 on y 30, so the nearest is 10 from this flag and the
        // farthest about 32.
        AddPoint(battle, 60.0f, 40.0f, 1);
        std::vector<Infantry*> squads = Squads(battle, 4, 4);
        std::vector<std::pair<float, float>> places;
        for (Infantry* unit : squads)
            places.emplace_back(unit->x, unit->y);
        AnalyseObjectives(battle);
        PlanDeployment(battle);
        int32_t stayed = 0;
        for (size_t i = 0; i < squads.size(); ++i)
            stayed += squads[i]->x == places[i].first && squads[i]->y == places[i].second ? 1 : 0;
        // Places count as kept only if all four squads stayed exactly where they were; one moved
        // squad is enough for the other two cases.
        EXPECT_EQ(stayed == 4, c.kept) << c.free << " " << c.points << ": " << stayed << " stayed";
        // A garrison's mode is this constant plus the index of its area, so with one flag the
        // plain constant is the one to look for.
        EXPECT_EQ(GroupsWithMode(battle, kAiModeHoldArea), 1) << c.free << " " << c.points;
        AiGroup* garrison = FindGroupWithMode(*battle.aiGroups[0], kAiModeHoldArea);
        ASSERT_NE(garrison, nullptr);
        EXPECT_GT(garrison->Count(), 0) << c.free << " " << c.points;
    }
}

TEST_F(DeploymentTest, AttackerGroupsFollowTheNumberOfAreas)
{
    struct Case {
        int32_t areas;
        int32_t fewest, most;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{7, 2, 3}}) {
        Battle& battle = Planned(false);
        // Flags fill rows of three, 140 apart: the seventh has i = 6 and lands at (30, 310). The
        // assertion on the area count confirms that each flag became an area of its own.
        for (int32_t i = 0; i < c.areas; ++i)
            AddPoint(battle, 30.0f + 140.0f * static_cast<float>(i % 3), 30.0f + 140.0f * static_cast<float>(i / 3), 0);
        Squads(battle, 6, 4);
        AnalyseObjectives(battle);
        ASSERT_EQ(AreaCount(battle), c.areas);
        PlanDeployment(battle);
        const int32_t groups = GroupsWithMode(battle, kAiModeUnassigned);
        EXPECT_GE(groups, c.fewest) << c.areas;
        EXPECT_LE(groups, c.most) << c.areas;
    }
}

TEST_F(DeploymentTest, DefenderMergesWhatTheGarrisonsLeave)
{
    struct Case {
        int32_t areas;
        int32_t mode;
        int32_t groups;
    };
    // With one area the units left over form a single group sent to take it; with three they form
    // two reserves.
    for (const Case& c : {Case{1, kAiModeTakeArea, 1}, Case{3, kAiModeReserve, 2}}) {
        Battle& battle = Planned(true);
        // A single flag goes to y 200, the middle of the map; three go to y 60, 200 and 340.
        for (int32_t i = 0; i < c.areas; ++i)
            AddPoint(battle, 100.0f, 60.0f + 140.0f * static_cast<float>(i) + (c.areas == 1 ? 140.0f : 0.0f), 0);
        Squads(battle, 6, 4);
        AnalyseObjectives(battle);
        ASSERT_EQ(AreaCount(battle), c.areas);
        PlanDeployment(battle);
        EXPECT_EQ(GroupsWithMode(battle, c.mode), c.groups) << c.areas;
        int32_t garrisons = 0;
        // Adding the index to the mode visits the garrison mode of each area in turn.
        for (int32_t i = 0; i < c.areas; ++i)
            garrisons += GroupsWithMode(battle, kAiModeHoldArea + i);
        EXPECT_EQ(garrisons, c.areas);
    }
}

TEST_F(DeploymentTest, MarshAndCrowdingLowerASpot)
{
    Battle& battle = Planned(true, 3);
    // No plan runs here, so the group list is made by hand. The group stays empty at first, which
    // keeps crowding out of the first two ratings.
    battle.aiGroups[0] = NewAiGroupList();
    AiGroup* group = AddGroup(battle, 0, kAiModeUnassigned);
    Infantry* unit = Squads(battle, 1, 4)[0];
    ViewGrid grid;
    BuildViewGrid(battle, grid);
    // A rifle squad rates a spot by its view, 2/3 far and 1/3 near, and its
    // cover; the marsh takes nine tenths off.
    auto expected = [&](float x, float y) {
        const float e = unit->ExposureNear(x, y, false, true);
        const float k = 7.569f * e * e - 15.95f * e + 9.189f;
        const uint16_t view = grid.At(static_cast<int32_t>(x / 20.0f), static_cast<int32_t>(y / 20.0f));
        return (0.667f * static_cast<float>(view >> 8) + 0.333f * static_cast<float>(view & 0xFF) + 10.0f) * k;
    };
    // Column 3 spans x 60 to 80, so this spot is in the marsh while x 50 is in the open column
    // beside it.
    ASSERT_EQ(battle.map->TerrainTypeAt(70.0f, 210.0f), 12);
    const float open = RateDeploymentSpot(battle, *unit, grid, 50.0f, 210.0f, false, false, true);
    // Shows that the zero expected at this same spot further down comes from the crowding alone.
    EXPECT_GT(open, 0.0f);
    EXPECT_NEAR(open, expected(50.0f, 210.0f), 1e-3f);
    const float marsh = RateDeploymentSpot(battle, *unit, grid, 70.0f, 210.0f, false, false, true);
    EXPECT_NEAR(marsh, expected(70.0f, 210.0f) * 0.1f, 1e-3f);
    // A friend of the side's groups on the spot: (30 - 0)^3 passes 16000.
    Infantry* friendOnSpot = AddSquad(battle, 0, 50.0f, 210.0f);
    // Only now does the group hold anyone. At distance 0 the cube is 27000, which is capped at
    // 16000, and that is enough to bring the rating to nothing.
    group->Append(friendOnSpot);
    EXPECT_FLOAT_EQ(CrowdingSum(battle, *unit, 50.0f, 210.0f), 16000.0f);
    EXPECT_EQ(RateDeploymentSpot(battle, *unit, grid, 50.0f, 210.0f, false, false, true), 0.0f);
}

// The zone placement as defined: both spots of every cell rated in visiting
// order, with the draws of each cell in their places. The plan may leave out
// what cannot win, but must end where this ends.
struct Placed {
    // Where the unit should end, which is its starting place if no spot qualifies.
    float x, y;
    // Random steps used on the way; a placement that skipped or added a draw would shift every
    // later one.
    uint64_t draws;
};

// Leaves the unit where it found it and only reports the result, but does advance the random
// stream, so the caller must seed again before running the real placement.
Placed PlaceByRatingEverySpot(Battle& battle, Unit& unit, const ViewGrid& grid, bool noCentre)
{
    BattleMap& map = *battle.map;
    const uint64_t drawsBefore = RandomStepCount();
    const float startX = unit.x, startY = unit.y;
    const bool defends = PlannedSideDefends();
    const bool mobileArmouredGun = unit.IsArmoured(0) && unit.HasGun(false) && unit.CanMove();
    const bool edgeBound = unit.IsVehicle() || unit.HasGun(true);
    const bool observer = unit.IsArtilleryObserver();
    const bool hasGun = unit.HasGun(true), standard = unit.HasStandardWeapon(false);
    auto rate = [&](float x, float y) {
        return RateDeploymentSpot(battle, unit, grid, x, y, hasGun, observer, standard);
    };
    // Weighs a spot by its distance from the map's middle: 1 there, 0.5 in a corner. On a 400 x
    // 400 map, (50, 200) is 150 away out of about 283, giving 0.735.
    auto centre = [&](float x, float y) {
        const float hw = map.SizeX() * 0.5f, hh = map.SizeY() * 0.5f;
        const float dx = hw - x, dy = hh - y;
        return 1.0f - 0.5f * std::sqrt((dx * dx + dy * dy) / (hw * hw + hh * hh));
    };
    // Finds the best view among the neighbouring cells the unit could enter and fire its main
    // weapon from, within 3 cells for a defender and 2 for an attacker. A view of 100 gives 1, and
    // the result never drops below 0.05.
    auto cover = [&](int32_t cx, int32_t cy) {
        const int32_t reach = defends ? 3 : 2;
        const float sx = unit.x, sy = unit.y;
        float m = 0.0f;
        for (int32_t x = cx - reach; x <= cx + reach; ++x) {
            for (int32_t y = cy - reach; y <= cy + reach; ++y) {
                if ((x == cx && y == cy) || !grid.Contains(x, y))
                    continue;
                const float px = 20.0f * (static_cast<float>(x) + 0.5f);
                const float py = 20.0f * (static_cast<float>(y) + 0.5f);
                if (px < 0.0f || py < 0.0f || px >= map.SizeX() || py >= map.SizeY())
                    continue;
                if (!unit.IsPassableAt(px, py, true))
                    continue;
                // The firing check takes no position, so the unit itself is moved to each
                // neighbour to ask it.
                unit.SetPosition(px, py);
                if (!unit.CanFireMainWeapon())
                    continue;
                const uint16_t view = grid.At(x, y);
                const float far = static_cast<float>(view >> 8), near = static_cast<float>(view & 0xFF);
                m = std::max(m, 0.01f * (0.667f * far + 0.333f * near));
            }
        }
        // Undoes the probing, so that the cells rated later see the unit at its starting place.
        unit.SetPosition(sx, sy);
        return std::max(m, 0.05f);
    };
    float best = -9e20f, bx = 0.0f, by = 0.0f;
    // The order matters twice: each cell of the zone draws from the random stream, and between
    // equal scores the cell visited first wins.
    for (int32_t cx = map.Width() - 1; cx >= 0; --cx) {
        for (int32_t cy = map.Height() - 1; cy >= 0; --cy) {
            if (map.Cell(cx, cy).setupZone != unit.setupZone)
                continue;
            const float mx = 20.0f * (static_cast<float>(cx) + 0.5f), my = 20.0f * (static_cast<float>(cy) + 0.5f);
            // The second spot is drawn first and lies within 3 of the cell's middle, the first
            // within 9, so both stay inside the 20-wide cell. An attacker draws both too, though
            // it rates only one.
            const float p2x = mx + (RandomFloat(6.0f) - 3.0f);
            const float p2y = my + (RandomFloat(6.0f) - 3.0f);
            const float p1x = mx + (RandomFloat(18.0f) - 9.0f);
            const float p1y = my + (RandomFloat(18.0f) - 9.0f);
            float s1 = rate(p1x, p1y);
            // An attacker does not rate the second spot, and a large negative value takes its
            // place.
            float s2 = defends ? rate(p2x, p2y) : -900000.0f;
            if (defends) {
                // The factors are measured at the first spot and applied to both, even though the
                // second lies elsewhere in the cell.
                float f = 1.0f;
                if (!noCentre)
                    f *= centre(p1x, p1y);
                if (edgeBound)
                    f *= EdgeFactor(battle, p1x, p1y, PlannedSide(), true);
                s1 *= f;
                s2 *= f;
            } else if (!observer) {
                // An attacker is weighed against the enemy's edge rather than its own; an
                // artillery observer skips this.
                const float f = EdgeFactor(battle, p1x, p1y, 1 - PlannedSide(), false);
                s1 *= f;
                s2 *= f;
            }
            // Varies each score by up to a fifth either way. Both draws are made even when the
            // second spot was not rated, so the stream stays in step.
            s1 *= RandomFloat(0.4f) + 0.8f;
            s2 *= RandomFloat(0.4f) + 0.8f;
            // Only cells that could still match the best are weighed. As the weight can exceed 1
            // (200 in both view bytes gives 2), this test shapes the result and does more than
            // save work.
            if (mobileArmouredGun && (s1 > 0.0f || s2 > 0.0f) && std::max(s1, s2) >= best) {
                const float m = cover(cx, cy);
                // Only positive scores are weighed, since a small weight would improve a negative
                // one: -10 times 0.05 is -0.5, which would pass the limit of -1 below.
                if (s1 > 0.0f)
                    s1 *= m;
                if (s2 > 0.0f)
                    s2 *= m;
            }
            // Equal scores within a cell go to the second spot.
            if (s1 > s2) {
                if (s1 > best) {
                    best = s1;
                    bx = p1x;
                    by = p1y;
                }
            } else if (s2 > best) {
                best = s2;
                bx = p2x;
                by = p2y;
            }
        }
    }
    Placed placed{startX, startY, RandomStepCount() - drawsBefore};
    // With no cell in the unit's zone the best is still -9e20, so the unit keeps its start. A best
    // score of 0 still moves it.
    if (best >= -1.0f) {
        placed.x = bx;
        placed.y = by;
    }
    unit.SetPosition(startX, startY);
    return placed;
}

// Hills, woods, marsh, fields and buildings in both zones, friends crowding
// part of the defender's: a squad, a tank and a half-track of either side
// stand where rating every spot puts them, after the same draws.
TEST_F(DeploymentTest, ZonePlacementEndsWhereRatingEverySpotEnds)
{
    // Code 0 appears twice, so plain ground is twice as common as each other kind.
    constexpr int32_t kCodes[] = {0, 0, 4, 12, 13, 14, 21, 26, 31, 6};
    for (bool defends : {true, false}) {
        Battle& battle = NewBattle(20, 20);
        PaintBuilder paint(20, 20);
        for (int32_t x = 0; x < 20; ++x) {
            for (int32_t y = 0; y < 20; ++y) {
                // Levels run from 0 to 4 and change from cell to cell, which gives the views and
                // exposures something to differ by.
                paint.Level(x, y, (x * 7 + y * 3) % 5);
                // The middle columns keep the builder's default terrain, since only the two zones
                // get codes.
                if (x < 6 || x >= 14)
                    paint.Code(x, y, kCodes[(x * 3 + y * 7) % 10]);
                paint.Zone(x, y, x < 6 ? 4 : x >= 14 ? 1 : 0);
            }
        }
        delete battle.map;
        battle.map = new BattleMap;
        ASSERT_TRUE(battle.map->LoadPaint(paint.Take()));
        battle.edgeOwner[0] = 0;
        battle.edgeOwner[2] = 1;
        battle.edgeOwner[1] = battle.edgeOwner[3] = 2;
        battle.attacker = defends ? 1 : 0;
        SetPlannedSide(0, defends);
        // The placement is called without a plan, so the groups that crowding looks at are filled
        // here. The six friends stand at x 30 to 60 and y 100 to 300, all inside zone 4.
        battle.aiGroups[0] = NewAiGroupList();
        AiGroup* group = AddGroup(battle, 0, kAiModeUnassigned);
        for (int32_t i = 0; i < 6; ++i) {
            const auto n = static_cast<float>(i);
            group->Append(AddSquad(battle, 0, 30.0f + 15.0f * static_cast<float>(i % 3), 100.0f + 40.0f * n));
        }
        // A rifle squad, a Panzer IV and a half-track.
        std::vector<Unit*> units = {AddSquad(battle, 0, 50.0f, 50.0f),
                                    Tank(battle.units, 145, battletest::kForceGermanArmy, 60.0f, 60.0f),
                                    Tank(battle.units, 192, battletest::kForceGermanArmy, 70.0f, 70.0f)};
        ViewGrid grid;
        BuildViewGrid(battle, grid);
        // Makes sure the tank takes the branch that weighs neighbouring cells; without it that
        // part would go untested.
        ASSERT_TRUE(units[1]->IsArmoured(0) && units[1]->HasGun(false) && units[1]->CanMove());
        for (Unit* unit : units) {
            unit->inPlay = true;
            unit->setupZone = 4;
            for (bool noCentre : {false, true}) {
                const float x = unit->x, y = unit->y;
                // Both runs start from the same seed and the same position, so any difference
                // comes from the placement itself.
                SetRandomSeed(77);
                const Placed expected = PlaceByRatingEverySpot(battle, *unit, grid, noCentre);
                SetRandomSeed(77);
                const uint64_t drawsBefore = RandomStepCount();
                DeployUnitInZone(battle, *unit, grid, noCentre);
                EXPECT_EQ(RandomStepCount() - drawsBefore, expected.draws);
                // Compared exactly rather than within a tolerance: the same draws must lead to the
                // very same spot.
                EXPECT_EQ(unit->x, expected.x) << defends << " " << unit->kind << " " << noCentre;
                EXPECT_EQ(unit->y, expected.y) << defends << " " << unit->kind << " " << noCentre;
                // The real placement moved the unit, so it goes back to give the next run the same
                // start.
                unit->SetPosition(x, y);
            }
        }
    }
}

}  // namespace
}  // namespace aitest
