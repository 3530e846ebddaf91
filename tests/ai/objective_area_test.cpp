#include <gtest/gtest.h>

#include "battle/operation.h"
#include "opponent_test_support.h"

namespace aitest {
namespace {

class ObjectiveAnalysisTest : public OpponentFixture {
protected:
    // A battle of 20 x 20 cells (400 units square) planned for side 0.
    Battle& Plain(int32_t plannedSide = 0, bool defends = false)
    {
        Battle& battle = NewBattle(20, 20);
        SetPlannedSide(plannedSide, defends);
        return battle;
    }
};

TEST_F(ObjectiveAnalysisTest, CloseAreasMergeAtTheirValueWeightedCentre)
{
    struct Case {
        float gap;
        int32_t areas;
        float centreX;
    };
    // A large flag (300) and a small one (100).
    for (const Case& c : {Case{124.0f, 1, (300.0f * 100.0f + 100.0f * 224.0f) / 400.0f}, Case{125.0f, 2, 100.0f}}) {
        Battle& battle = Plain();
        AddPoint(battle, 100.0f, 100.0f, 1);
        AddPoint(battle, 100.0f + c.gap, 100.0f, 0);
        AnalyseObjectives(battle);
        ASSERT_EQ(AreaCount(battle), c.areas) << c.gap;
        EXPECT_NEAR(AreaAt(battle, 0)->centreX, c.centreX, 1e-3f) << c.gap;
        EXPECT_FLOAT_EQ(AreaAt(battle, 0)->centreY, 100.0f);
    }
}

TEST_F(ObjectiveAnalysisTest, SpecialAreasNeverMergeAndRowsMergeTheirFirstPair)
{
    Battle& battle = Plain();
    AddPoint(battle, 50.0f, 300.0f, 3);  // the side's own exit point
    AddPoint(battle, 60.0f, 300.0f, 0);
    AddPoint(battle, 100.0f, 100.0f, 0);
    AddPoint(battle, 200.0f, 100.0f, 0);
    AddPoint(battle, 300.0f, 100.0f, 0);
    AnalyseObjectives(battle);
    ASSERT_EQ(AreaCount(battle), 4);
    EXPECT_TRUE(AreaAt(battle, 0)->special);
    EXPECT_EQ(AreaAt(battle, 0)->Count(), 1);
    EXPECT_EQ(AreaAt(battle, 1)->Count(), 1);
    // 100 and 200 merge first; the new centre at 150 lies 150 from 300.
    EXPECT_EQ(AreaAt(battle, 2)->Count(), 2);
    EXPECT_FLOAT_EQ(AreaAt(battle, 2)->centreX, 150.0f);
    EXPECT_FLOAT_EQ(AreaAt(battle, 3)->centreX, 300.0f);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(AreaAt(battle, i)->index, i);
}

TEST_F(ObjectiveAnalysisTest, WorthlessObjectivesGiveZeroValues)
{
    Battle& battle = Plain();
    battle.objectiveValue = 0;
    for (int32_t i = 0; i < 12; ++i) {
        ObjectivePoint* point = AddPoint(battle, 30.0f * static_cast<float>(i) + 20.0f, 200.0f, 1);
        point->dynamic = true;
        point->active = true;
    }
    AnalyseObjectives(battle);
    // One draw of four per point; on the fixture's seed they come out
    // 2 2 0 1 1 3 0 1 2 1 1 2, so only the third and the seventh points
    // (x 80 and 200) are kept. 120 apart, they merge, and with no weight
    // anywhere their centre falls to the origin.
    ASSERT_EQ(AreaCount(battle), 1);
    ObjectiveArea& area = *AreaAt(battle, 0);
    ASSERT_EQ(area.Count(), 2);
    EXPECT_EQ(area.PointAt(0)->x, 80.0f);
    EXPECT_EQ(area.PointAt(1)->x, 200.0f);
    EXPECT_EQ(area.centreX, 0.0f);
    EXPECT_EQ(area.centreY, 0.0f);
    EXPECT_EQ(area.value, 0.0f);
}

TEST_F(ObjectiveAnalysisTest, ExitProbeWithoutRouteTakesTheEdgeMiddle)
{
    struct Case {
        int32_t planned;
        int32_t kind;
        float x;
    };
    // Side 0 leaves by the east edge, a row of buildings no tank enters;
    // side 1 guards that way out inside the map.
    for (const Case& c : {Case{0, 3, 400.0f}, Case{1, 2, 400.0f * 0.65f}}) {
        Battle& battle = Plain(c.planned);
        PaintBuilder paint(20, 20);
        for (int32_t y = 0; y < 20; ++y)
            paint.Code(19, y, 28);
        delete battle.map;
        battle.map = new BattleMap;
        ASSERT_TRUE(battle.map->LoadPaint(paint.Take()));
        battle.exitAllowed[0] = true;
        battle.exitEdge[0] = 2;
        AddPoint(battle, 100.0f, 100.0f, 0);
        Vehicle* probe = Tank(battle.units, c.planned == 0 ? battletest::kPanzerIvH : battletest::kShermanM4,
                              c.planned == 0 ? battletest::kForceGermanArmy : battletest::kForceUsArmy, 100.0f, 200.0f);
        probe->inPlay = true;
        probe->countsForScore = true;
        AnalyseObjectives(battle);
        ASSERT_EQ(battle.objectives.Count(), 2) << c.planned;
        auto* point = battle.objectives.GetAs<ObjectivePoint>(1);
        EXPECT_EQ(point->kind, c.kind);
        EXPECT_FLOAT_EQ(point->x, c.x);
        EXPECT_NEAR(point->y, 200.0f, 1e-3f);
        ASSERT_EQ(AreaCount(battle), 2);
        EXPECT_EQ(AreaAt(battle, 1)->special, c.kind == 3);
    }
}

TEST_F(ObjectiveAnalysisTest, OperationPointsLieInsideTheMap)
{
    // An operation of 40 x 40 cells, its battle window from column 12, the
    // front near the far side of the window, no man's land wide.
    Operation operation;
    operation.entryEdge = 0;
    operation.noMansLand = 300;
    operation.frontPosition = 30;
    operation.windowColumn = 12;
    operation.windowRow = 0;
    operation.map = new BattleMap;
    PaintBuilder paint(40, 40);
    ASSERT_TRUE(operation.map->LoadPaint(paint.Take()));
    for (bool defends : {false, true}) {
        Battle& battle = Plain(0, defends);
        battle.operation = &operation;
        AnalyseObjectives(battle);
        EXPECT_EQ(battle.objectives.Count(), defends ? 3 : AreaCount(battle));
        ASSERT_GE(AreaCount(battle), 2);
        for (int32_t i = 0; i < battle.objectives.Count(); ++i) {
            auto* point = battle.objectives.GetAs<ObjectivePoint>(i);
            EXPECT_GE(point->x, 10.0f);
            EXPECT_LE(point->x, 390.0f);
            EXPECT_GE(point->y, 10.0f);
            EXPECT_LE(point->y, 390.0f);
        }
        // Loaded after the set-up: built from the points alone.
        battle.setupPhase = false;
        const int32_t points = battle.objectives.Count();
        DeleteAndNull(battle.objectiveAreas);
        AnalyseObjectives(battle);
        EXPECT_EQ(battle.objectives.Count(), points);
    }
}

TEST_F(ObjectiveAnalysisTest, RebuildAfterLoadingKeepsPointsObjectiveAndAreas)
{
    Battle& battle = Plain(0, false);
    battle.autoObjective = false;
    battle.exitAllowed[0] = true;
    AddSquad(battle, 0, 100.0f, 200.0f)->countsForScore = true;
    for (int32_t i = 0; i < 4; ++i) {
        ObjectivePoint* point = AddPoint(battle, 60.0f + 90.0f * static_cast<float>(i), 300.0f, 1);
        point->dynamic = true;
        point->active = i == 2;
    }
    AiGroup* sent = AddGroup(battle, 0, kAiModeTakeArea + 9);
    AiGroup* odd = AddGroup(battle, 0, -7);
    AiGroup* holding = AddGroup(battle, 0, kAiModeHoldArea);
    AnalyseObjectives(battle);
    EXPECT_EQ(battle.objectives.Count(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(battle.objectives.GetAs<ObjectivePoint>(i)->active, i == 2);
    ASSERT_GE(AreaCount(battle), 1);
    EXPECT_EQ(sent->mode, kAiModeUnassigned);
    EXPECT_EQ(odd->mode, kAiModeUnassigned);
    EXPECT_EQ(holding->mode, kAiModeHoldArea);

    DeleteAndNull(battle.objectiveAreas);
    SetPlannedSide(0, true);
    sent->mode = kAiModeTakeArea + 9;
    AnalyseObjectives(battle);
    EXPECT_EQ(sent->mode, kAiModeReserve);
}

TEST_F(ObjectiveAnalysisTest, PositionFactorFavoursTheEnemyHalf)
{
    Battle& battle = Plain(0);
    // Side 0 owns the west edge, side 1 the east one.
    battle.edgeOwner[0] = 0;
    battle.edgeOwner[2] = 1;
    battle.edgeOwner[1] = battle.edgeOwner[3] = 2;
    ObjectiveArea area;
    for (auto [x, factor] : {std::pair{100.0f, 1.0f}, std::pair{300.0f, 1.5f}, std::pair{400.0f, 2.0f}}) {
        area.centreX = x;
        area.centreY = 200.0f;
        EXPECT_FLOAT_EQ(area.PositionFactor(battle), factor) << x;
    }
}

}  // namespace
}  // namespace aitest
