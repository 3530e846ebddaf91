#include "map/line_of_sight.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "map/ground_object.h"
#include "map/smoke_source.h"
#include "sight_test_support.h"

namespace {

// A flat open map 200 x 60 units. Traces run along y = 30, the fine row 15,
// from x = 1 to x = 101: their steps look at the fine cells 0 to 48 in turn,
// and the steps at cells 0..3 and 45..48 lie near an end.
class LineOfSight : public testing::Test {
protected:
    static constexpr int kRow = 15;
    static constexpr float kY = 30.0f;

    void SetUp() override
    {
        map_ = LoadMap(PaintBuilder(10, 3).Take());
        index_ = map_->FineGrid().At(20, kRow) & 0x3ff;
        ground_ = map_->DecodeFineHeight(static_cast<uint16_t>(index_));
    }

    void Paint(int i0, int i1, int type)
    {
        for (int i = i0; i <= i1; ++i)
            map_->SetFineCellType(i, kRow, type, type * 1024, index_);
    }
    void ClearRow() { Paint(0, 99, kTerrainOpen); }

    // The visibility from x1 to x2 along the row, both points the given
    // height above the ground.
    float Trace(float x1, float x2, float above = 0.2f, bool ignoreAtmosphere = false)
    {
        float visibility = -1.0f, distance = -1.0f;
        EXPECT_TRUE(map_->TraceLineOfSight(false, false, ignoreAtmosphere, x1, kY, ground_ + above, x2, kY,
                                           ground_ + above, &visibility, &distance));
        return visibility;
    }

    SightServices services_;
    std::unique_ptr<BattleMap> map_;
    int index_ = 0;
    float ground_ = 0.0f;
};

// Factors multiplied in the order the trace meets them.
float Product(std::initializer_list<float> factors)
{
    float v = 1.0f;
    for (float f : factors)
        v *= f;
    return v;
}

float Power(float factor, int steps)
{
    float v = 1.0f;
    for (int k = 0; k < steps; ++k)
        v *= factor;
    return v;
}

}  // namespace

TEST_F(LineOfSight, OpenGroundAndDistanceLimits)
{
    EXPECT_EQ(Trace(1.0f, 101.0f), 1.0f);

    // Points 2 units or less apart see each other whatever lies between.
    Paint(0, 3, kTerrainBuildingJoin);
    EXPECT_EQ(Trace(1.0f, 3.0f), 1.0f);
    EXPECT_EQ(Trace(1.0f, 3.5f), 0.0f);

    float visibility = -1.0f, distance = -1.0f;
    EXPECT_FALSE(map_->TraceLineOfSight(false, false, false, 0.0f, kY, 0.0f, 5000.0f, kY, 0.0f, &visibility, &distance));
    EXPECT_EQ(visibility, 0.0f);
    EXPECT_EQ(distance, 5000.0f);
    // Just short of the limit the trace runs, off the map without effect.
    EXPECT_TRUE(map_->TraceLineOfSight(false, false, false, 150.0f, kY, 50.0f, 4999.0f, kY, 50.0f, &visibility, &distance));
    EXPECT_EQ(visibility, 1.0f);

    // The lowered target is the point traced to.
    EXPECT_TRUE(map_->TraceLineOfSight(true, false, false, 1.0f, kY, 20.0f, 101.0f, kY, 20.0f, &visibility, &distance));
    EXPECT_FLOAT_EQ(distance, std::sqrt(100.0f * 100.0f + 1.36f * 1.36f));
}

TEST_F(LineOfSight, TerrainFactorPerStep)
{
    // The line 1.9 above the ground runs inside every obstacle; 6.7 above it
    // only inside forest.
    const struct {
        int type, steps;
        float above, factor;
    } cases[] = {
        {kTerrainWoods, 1, 0.2f, 0.91f},
        {kTerrainWoods, 5, 0.2f, 0.91f},
        {kTerrainForest, 5, 0.2f, 0.91f},
        {kTerrainTrees, 5, 0.2f, 0.955f},
        {kTerrainMarsh, 4, 0.2f, 0.99f},
        {kTerrainField, 5, 0.2f, 0.975f},
        {kTerrainBrush, 5, 0.2f, 0.985f},
        {kTerrainRough, 5, 0.2f, 0.99f},
        {kTerrainRubble, 5, 0.2f, 0.9f},
        {kTerrainTreesSlope, 3, 0.2f, 0.955f},
        {kTerrainWoodsSlope, 3, 0.2f, 0.91f},
        {kTerrainForestSlope, 3, 0.2f, 0.91f},
        // No obstacle: roads, water, slopes, walls and hedges, bridges, and
        // values past the last terrain type. Wire keeps the trees around it
        // from standing in the way.
        {kTerrainWireTrees, 3, 0.2f, 1.0f},
        {kTerrainWireWoods, 3, 0.2f, 1.0f},
        {kTerrainOpen, 5, 0.2f, 1.0f},
        {kTerrainRoadblock, 5, 0.2f, 1.0f},
        {kTerrainDirtRoad, 5, 0.2f, 1.0f},
        {kTerrainSlope, 5, 0.2f, 1.0f},
        {kTerrainWater, 5, 0.2f, 1.0f},
        {kTerrainWall, 5, 0.2f, 1.0f},
        {kTerrainHedge, 5, 0.2f, 1.0f},
        {kTerrainBridgeApproach, 5, 0.2f, 1.0f},
        {50, 5, 0.2f, 1.0f},
        // Above the obstacle height.
        {kTerrainWoods, 5, 5.0f, 1.0f},
        {kTerrainField, 5, 5.0f, 1.0f},
        {kTerrainMarsh, 5, 5.0f, 1.0f},
        {kTerrainForest, 5, 5.0f, 0.91f},
        {kTerrainForestSlope, 5, 5.0f, 0.91f},
    };
    for (const auto& c : cases) {
        ClearRow();
        Paint(20, 20 + c.steps - 1, c.type);
        EXPECT_FLOAT_EQ(Trace(1.0f, 101.0f, c.above), Power(c.factor, c.steps)) << c.type << " x " << c.steps;
    }
}

TEST_F(LineOfSight, SeasonsThinFieldsAndTrees)
{
    const struct {
        int season, type;
        float factor;
    } cases[] = {
        {1, kTerrainField, 0.975f}, {0, kTerrainField, 0.99f},  {2, kTerrainField, 0.99f},
        {3, kTerrainField, 0.99f},  {3, kTerrainTrees, 0.982f}, {3, kTerrainTreesSlope, 0.982f},
        {3, kTerrainWoods, 0.964f}, {3, kTerrainWoodsSlope, 0.964f},
        // Forest stays dense in winter; trees thin only in winter.
        {3, kTerrainForest, 0.91f}, {3, kTerrainForestSlope, 0.91f}, {0, kTerrainTrees, 0.955f},
        {2, kTerrainWoods, 0.91f},
    };
    for (const auto& c : cases) {
        services_.season = c.season;
        ClearRow();
        Paint(20, 20, c.type);
        EXPECT_FLOAT_EQ(Trace(1.0f, 101.0f), c.factor) << "season " << c.season << " type " << c.type;
    }
}

TEST_F(LineOfSight, Buildings)
{
    const struct {
        const char* what;
        int i0, i1, type;
        float above, visibility;
    } cases[] = {
        {"through a building onto open ground", 20, 22, kTerrainLightBuilding, 0.2f, 0.0f},
        {"through a heavy building", 20, 22, kTerrainHeavyBuilding, 0.2f, 0.0f},
        {"into a building far from the target", 40, 49, kTerrainLightBuilding, 0.2f,
         Product({0.45f, 0.88f, 0.88f, 0.88f, 0.88f, 0.88f, 0.88f, 0.88f, 0.88f})},
        {"into a building near the target", 46, 49, kTerrainLightBuilding, 0.2f, Product({0.95f, 0.88f, 0.88f})},
        {"out of the viewer's building near it", 0, 2, kTerrainLightBuilding, 0.2f,
         Product({0.88f, 0.88f, 0.88f, 0.95f})},
        {"out of the viewer's building far from it", 0, 5, kTerrainHeavyBuilding, 0.2f,
         Product({0.88f, 0.88f, 0.88f, 0.88f, 0.88f, 0.88f, 0.45f})},
        {"over the roof", 20, 22, kTerrainLightBuilding, 5.0f, 1.0f},
        {"into the upper floor", 20, 22, kTerrainLightBuildingUpper, 5.0f, 0.0f},
        {"the join between buildings near the target", 47, 49, kTerrainBuildingJoin, 0.2f, 0.0f},
        {"the join between buildings at the viewer", 0, 0, kTerrainBuildingJoin, 0.2f, 0.0f},
    };
    for (const auto& c : cases) {
        ClearRow();
        Paint(c.i0, c.i1, c.type);
        EXPECT_FLOAT_EQ(Trace(1.0f, 101.0f, c.above), c.visibility) << c.what;
    }
}

TEST_F(LineOfSight, BocageBlocksAwayFromTheEnds)
{
    const struct {
        const char* what;
        std::vector<int> cells;
        float above, visibility;
    } cases[] = {
        {"in the middle", {20, 21}, 0.2f, 0.0f},
        {"near the viewer, crossed once", {1, 2}, 0.2f, 0.37f},
        {"near the target", {46, 47}, 0.2f, 0.37f},
        {"near both ends", {1, 47}, 0.2f, 0.37f * 0.37f},
        {"twice near the viewer", {0, 2}, 0.2f, 0.0f},
        {"above it", {20, 21}, 3.0f, 1.0f},
    };
    for (const auto& c : cases) {
        ClearRow();
        for (int i : c.cells)
            Paint(i, i, kTerrainBocage);
        EXPECT_FLOAT_EQ(Trace(1.0f, 101.0f, c.above), c.visibility) << c.what;
    }
}

TEST_F(LineOfSight, BelowTheGroundExceptOnBridges)
{
    auto descending = [&] {
        float visibility = -1.0f;
        EXPECT_TRUE(map_->TraceLineOfSight(false, false, false, 1.0f, kY, ground_, 101.0f, kY, ground_ - 20.0f,
                                           &visibility, nullptr));
        return visibility;
    };
    EXPECT_EQ(descending(), 0.0f);
    for (int type : {36, 39, 42, 44}) {
        Paint(0, 50, type);
        EXPECT_EQ(descending(), 1.0f) << type;
    }
}

TEST_F(LineOfSight, SameBothWays)
{
    services_.stepFactor = 0.995f;
    services_.burning.push_back({61.0f, 30.5f, 2.0f});
    map_->FireGrid().At(4, 1) = 2;
    Paint(1, 3, kTerrainWoods);
    Paint(10, 14, kTerrainField);
    Paint(46, 46, kTerrainBocage);
    Paint(47, 49, kTerrainRubble);
    const float pairs[][4] = {{1.0f, 30.0f, 101.0f, 30.0f}, {1.5f, 24.0f, 103.0f, 35.0f}, {40.0f, 10.0f, 40.0f, 50.0f}};
    for (const auto& p : pairs) {
        float forward = -1.0f, backward = -1.0f;
        map_->TraceLineOfSight(false, false, false, p[0], p[1], ground_ + 0.3f, p[2], p[3], ground_ + 0.3f, &forward,
                               nullptr);
        map_->TraceLineOfSight(false, false, false, p[2], p[3], ground_ + 0.3f, p[0], p[1], ground_ + 0.3f, &backward,
                               nullptr);
        EXPECT_EQ(forward, backward) << p[0] << ", " << p[1];
        EXPECT_GT(forward, 0.0f);
        EXPECT_LT(forward, 1.0f);
    }
}

// A trace through the terrain alone keeps its answer for the same ends; the
// answer follows every change of the terrain, of the season and of the
// trace's flags. The same trace through a clear atmosphere, kept apart by
// its flags, must agree.
TEST_F(LineOfSight, KeptTerrainTraceFollowsTheTerrainAndTheSeason)
{
    const auto kept = [&](bool stopEarly) {
        float visibility = -1.0f, distance = -1.0f;
        EXPECT_TRUE(map_->TraceLineOfSight(false, stopEarly, true, 1.0f, kY, ground_ + 0.2f, 101.0f, kY,
                                           ground_ + 0.2f, &visibility, &distance));
        EXPECT_FLOAT_EQ(distance, 100.0f);
        return visibility;
    };
    // Cells i0..i1 painted (none where i0 > i1), then the season set.
    const struct {
        int i0, i1, type, season;
    } steps[] = {
        {20, 20, kTerrainOpen, 1}, {20, 24, kTerrainWoods, 1}, {1, 0, 0, 3},
        {20, 22, kTerrainOpen, 3}, {30, 30, kTerrainField, 3}, {1, 0, 0, 1},
        {23, 30, kTerrainOpen, 1}, {25, 25, kTerrainBuildingJoin, 1}, {25, 25, kTerrainOpen, 1},
    };
    float previous = -1.0f;
    int changes = 0;
    for (const auto& c : steps) {
        Paint(c.i0, c.i1, c.type);
        services_.season = c.season;
        const float fresh = Trace(1.0f, 101.0f);
        EXPECT_EQ(kept(false), fresh) << "type " << c.type << " season " << c.season;
        EXPECT_EQ(kept(false), fresh) << "asked again";
        // The early stop gives up on what is mostly lost.
        EXPECT_EQ(kept(true), fresh < 0.3f ? 0.0f : fresh);
        changes += fresh != previous ? 1 : 0;
        previous = fresh;
    }
    // Every step changed the answer.
    EXPECT_EQ(changes, 9);
}

// A trace that meets no blocker keeps its answer for the same ends, one
// for both ways. Each row changes what the trace reads and is asked again
// of the kept answer: the weather, a burning vehicle beside the line (which
// changes nothing) and on it (which must be traced), and the stop point,
// kept apart from the same trace without one.
TEST_F(LineOfSight, KeptTraceFollowsTheWeatherBlockersAndStopPoint)
{
    Paint(20, 24, kTerrainWoods);  // x = 40..49: steps at 41 .. 49
    const float woods = Power(0.91f, 5);
    // Each step's factor is the weather's times the terrain's.
    float hazy = 1.0f;
    for (int k = 0; k < 49; ++k)
        hazy *= k >= 19 && k <= 23 ? 0.99f * 0.91f : 0.99f;
    const struct {
        const char* what;
        float stepFactor;
        float vehicleY;  // a burning vehicle of radius 1.5 at x = 61; 0 none
        float visibility;
    } rows[] = {
        {"clear", 1.0f, 0.0f, woods},
        {"haze", 0.99f, 0.0f, hazy},
        {"clear again", 1.0f, 0.0f, woods},
        {"a burning vehicle beside the line", 1.0f, kY + 10.0f, woods},
        {"the vehicle on the line", 1.0f, kY, woods * Power(0.83f, 3)},
        {"the vehicle gone", 1.0f, 0.0f, woods},
    };
    for (const auto& r : rows) {
        services_.stepFactor = r.stepFactor;
        services_.burning.clear();
        if (r.vehicleY > 0.0f)
            services_.burning.push_back({61.0f, r.vehicleY, 1.5f});
        EXPECT_FLOAT_EQ(Trace(1.0f, 101.0f), r.visibility) << r.what;
        EXPECT_FLOAT_EQ(Trace(1.0f, 101.0f), r.visibility) << r.what << ", asked again";
        EXPECT_FLOAT_EQ(Trace(101.0f, 1.0f), r.visibility) << r.what << ", the other way";
    }

    // Woods from cell 20 on take the view below 0.3 at x = 65.
    services_.burning.clear();
    Paint(20, 49, kTerrainWoods);
    for (int ask = 0; ask < 3; ++ask) {
        float visibility = -1.0f, x = -1.0f, y = -1.0f, z = -1.0f;
        if (ask == 0) {
            EXPECT_TRUE(map_->TraceLineOfSight(false, true, false, 1.0f, kY, ground_ + 0.2f, 101.0f, kY,
                                               ground_ + 0.2f, &visibility, nullptr));
            EXPECT_EQ(visibility, 0.0f);
            continue;
        }
        EXPECT_TRUE(map_->TraceLineOfSight(false, true, false, 1.0f, kY, ground_ + 0.2f, 101.0f, kY, ground_ + 0.2f,
                                           &visibility, nullptr, &x, &y, &z));
        EXPECT_EQ(visibility, 0.0f) << "ask " << ask;
        EXPECT_FLOAT_EQ(x, 65.0f) << "ask " << ask;
        EXPECT_FLOAT_EQ(y, kY) << "ask " << ask;
        EXPECT_FLOAT_EQ(z, ground_ + 0.2f) << "ask " << ask;
    }
}

TEST_F(LineOfSight, AtmosphereStepByStep)
{
    services_.stepFactor = 0.99f;
    EXPECT_FLOAT_EQ(Trace(1.0f, 101.0f), Power(0.99f, 49));
    EXPECT_EQ(Trace(1.0f, 101.0f, 0.2f, true), 1.0f);
    // Inside a building the building's factor replaces the weather's.
    Paint(46, 49, kTerrainLightBuilding);
    EXPECT_FLOAT_EQ(Trace(1.0f, 101.0f), Power(0.99f, 46) * 0.95f * 0.88f * 0.88f);
}

TEST_F(LineOfSight, SmokeFireAndBurningVehicles)
{
    auto addSmoke = [&](float x, float y, float size, int32_t startTick) {
        auto* source = new SmokeSource;
        source->x = x;
        source->y = y;
        source->smokeSize = size;
        source->startTick = startTick;
        map_->SmokeSources().Append(source);
    };
    const float thick3 = Power(0.83f, 3);
    const struct {
        const char* what;
        float vehicleX;  // a burning vehicle of radius 1.5 on the line; 0 none
        float smokeY;  // a smoke source of size 3 at x = 41; 0 none
        int32_t smokeStart;
        bool actionPhase, lookAhead;
        uint8_t fireLevel;  // in the cell whose centre (50, 30) lies on the line
        bool ignoreAtmosphere;
        float visibility;
    } cases[] = {
        // The steps at x = 39, 41, 43 lie within reach.
        {"a burning vehicle", 41.0f, 0.0f, 0, false, false, 0, false, thick3},
        {"a burning vehicle on a line of fire", 41.0f, 0.0f, 0, false, false, 0, true, 1.0f},
        {"smoke", 0.0f, kY, 0, false, false, 0, false, thick3},
        {"smoke that has not risen yet", 0.0f, kY, 50, true, false, 0, false, 1.0f},
        {"smoke still to come for a route plan", 0.0f, kY, 50, true, true, 0, false, thick3},
        {"future smoke outside the action phase", 0.0f, kY, 50, false, false, 0, false, thick3},
        // Collected only within 30 units of the line's box, whatever its size.
        {"smoke far beside the line", 0.0f, 100.0f, 0, false, false, 0, false, 1.0f},
        // Level 1 burns within 4 units of the cell centre, higher levels 8.
        {"a small fire", 0.0f, 0.0f, 0, false, false, 1, false, Power(0.83f, 4)},
        {"a large fire", 0.0f, 0.0f, 0, false, false, 3, false, Power(0.83f, 8)},
        // At x = 39: smoke; 41: smoke and the vehicle; 43: smoke and fire;
        // 45 to 57: fire.
        {"all of them", 41.0f, kY, 0, false, false, 2, false, Power(0.83f, 1 + 4 + 2 + 7)},
    };
    for (const auto& c : cases) {
        services_.burning.clear();
        if (c.vehicleX > 0.0f)
            services_.burning.push_back({c.vehicleX, kY, 1.5f});
        map_->SmokeSources().Clear(true);
        if (c.smokeY > 0.0f)
            addSmoke(41.0f, c.smokeY, c.smokeY > kY ? 80.0f : 3.0f, c.smokeStart);
        services_.tick = 10;
        services_.actionPhase = c.actionPhase;
        services_.lookAhead = c.lookAhead;
        map_->FireGrid().At(2, 1) = c.fireLevel;
        EXPECT_NEAR(Trace(1.0f, 101.0f, 0.2f, c.ignoreAtmosphere), c.visibility, 1e-6) << c.what;
    }

    // The counts at single points.
    map_->SmokeSources().Clear(true);
    std::vector<const SmokeSource*> smoke;
    SmokeSource source;
    source.x = 10.0f;
    source.y = 10.0f;
    source.smokeSize = 5.0f;
    smoke.push_back(&source);
    smoke.push_back(&source);
    const std::vector<MapCircle> vehicles = {{20.0f, 20.0f, 3.0f}};
    map_->FireGrid().At(0, 0) = 1;
    EXPECT_EQ(map_->CountBlockersAt(15.0f, 15.0f, vehicles, smoke, false), 2);
    EXPECT_EQ(map_->CountBlockersAt(15.0f, 15.0f, vehicles, smoke, true), 2);  // 5 from the centre: past the fire
    EXPECT_EQ(map_->CountBlockersAt(14.0f, 14.0f, vehicles, smoke, true), 3);
    EXPECT_EQ(map_->CountBlockersAt(22.0f, 22.0f, vehicles, smoke, false), 3);
    EXPECT_EQ(map_->CountBlockersAt(22.2f, 22.2f, vehicles, smoke, false), 0);  // in the square, out of the circle
}

TEST_F(LineOfSight, StopEarly)
{
    // Woods from cell 20 to the target: the 13th step in them takes the
    // view below 0.3.
    Paint(20, 49, kTerrainWoods);
    float visibility = -1.0f, x = -1.0f, y = -1.0f, z = -1.0f;
    EXPECT_TRUE(map_->TraceLineOfSight(false, true, false, 1.0f, kY, ground_ + 0.2f, 101.0f, kY, ground_ + 0.2f,
                                       &visibility, nullptr, &x, &y, &z));
    EXPECT_EQ(visibility, 0.0f);
    EXPECT_FLOAT_EQ(x, 65.0f);
    EXPECT_FLOAT_EQ(y, kY);
    EXPECT_FLOAT_EQ(z, ground_ + 0.2f);
    EXPECT_FLOAT_EQ(Trace(1.0f, 101.0f), Power(0.91f, 29));

    // A line into the ground stops on the ground, not below it.
    ClearRow();
    EXPECT_TRUE(map_->TraceLineOfSight(false, true, false, 1.0f, kY, ground_, 101.0f, kY, ground_ - 20.0f, &visibility,
                                       nullptr, &x, &y, &z));
    EXPECT_EQ(visibility, 0.0f);
    EXPECT_LT(x, 20.0f);
    EXPECT_FLOAT_EQ(z, map_->GroundHeightAt(x, y));
}

TEST_F(LineOfSight, ReversePassTellsWhereTheViewerLosesTheView)
{
    // Seen from B (x = 1) the trace steps on the opaque cell at x = 2..4;
    // from A (x = 102) its steps fall on even x and pass it by. The fire, or
    // a burning vehicle, beside the line makes the blockers count.
    Paint(1, 1, kTerrainBuildingJoin);
    const float zA = ground_ + 0.4f, zB = ground_ + 0.2f;
    const struct {
        const char* what;
        bool fire, vehicle, fromA, stopEarly;
        bool reversed;
    } cases[] = {
        {"from A with blockers", true, false, true, false, true},
        {"from A, stopping early", true, false, true, true, true},
        {"from A without blockers", false, false, true, false, false},
        {"from A, a vehicle beside the line", false, true, true, false, true},
        {"from A without blockers again", false, false, true, false, false},
        {"from B", true, false, false, false, false},
    };
    for (const auto& c : cases) {
        map_->FireGrid().At(4, 1) = c.fire ? 1 : 0;
        services_.burning.clear();
        if (c.vehicle)
            services_.burning.push_back({50.0f, kY + 10.0f, 1.5f});
        float visibility = -1.0f, x = -1.0f, y = -1.0f, z = -1.0f;
        if (c.fromA)
            map_->TraceLineOfSight(false, c.stopEarly, false, 102.0f, kY, zA, 1.0f, kY, zB, &visibility, nullptr, &x, &y,
                                   &z);
        else
            map_->TraceLineOfSight(false, c.stopEarly, false, 1.0f, kY, zB, 102.0f, kY, zA, &visibility, nullptr, &x, &y,
                                   &z);
        EXPECT_EQ(visibility, 0.0f) << c.what;
        if (c.reversed) {
            EXPECT_FLOAT_EQ(x, (102.0f + 999.0f * 1.0f) / 1000.0f) << c.what;
            EXPECT_FLOAT_EQ(y, kY) << c.what;
            EXPECT_FLOAT_EQ(z, (zA + 999.0f * zB) / 1000.0f) << c.what;
        } else {
            EXPECT_EQ(x, -1.0f) << c.what;
        }
    }
}

TEST_F(LineOfSight, FirstHedgeOrWallNearTheTarget)
{
    // From the target at x = 101 toward the viewer the steps land in the
    // fine cells 49, 48, .. 43 (2 to 14 units).
    const struct {
        const char* what;
        int i0, i1, type;
        float above;
        int result;
    } cases[] = {
        {"a wall 6 units away", 47, 47, kTerrainWall, 0.2f, kTerrainWall},
        {"a hedge 12 units away", 44, 44, kTerrainHedge, 0.2f, kTerrainHedge},
        {"bocage", 46, 46, kTerrainBocage, 2.0f, kTerrainBocage},
        {"a wall 16 units away", 42, 42, kTerrainWall, 0.2f, -1},
        {"over a wall", 47, 47, kTerrainWall, 1.0f, -1},
        {"over bocage", 46, 46, kTerrainBocage, 3.0f, -1},
        {"woods", 44, 47, kTerrainWoods, 0.2f, -1},
        // The wall the target stands in counts from 5 units on.
        {"in a wall to 4 units", 48, 50, kTerrainWall, 0.2f, -1},
        {"in a wall to 6 units", 47, 50, kTerrainWall, 0.2f, kTerrainWall},
    };
    for (const auto& c : cases) {
        ClearRow();
        Paint(c.i0, c.i1, c.type);
        EXPECT_EQ(map_->FirstHedgeOrWallOnLine(1.0f, kY, ground_ + c.above, 101.0f, kY, ground_ + c.above), c.result)
            << c.what;
    }
    EXPECT_EQ(map_->FirstHedgeOrWallOnLine(101.0f, kY, ground_, 101.0f, kY, ground_), -1);
    EXPECT_EQ(map_->FirstHedgeOrWallOnLine(1.0f, kY, ground_, 5001.0f, kY, ground_), -1);
}

TEST_F(LineOfSight, ArcingShot)
{
    const struct {
        const char* what;
        int i0, i1, type;
        float n, x;  // arc factor; x where the shot stops
        float fraction;
    } cases[] = {
        {"over open ground to the aim point", 0, -1, 0, 1.0f, 101.0f, 1.0f},
        {"into a wall, stopped a step short", 25, 25, kTerrainBuildingJoin, 1.0f, 49.0f, 0.5f},
        {"high over the wall", 25, 25, kTerrainBuildingJoin, 200.0f, 101.0f, 1.0f},
        // 0.96 per step: the 30th step in the woods (cell 39) is one too many.
        {"through woods", 10, 49, kTerrainWoods, 1.0f, 77.0f, 0.78f},
        // Entered away from the ends at 0.88, then open ground stops it.
        {"through a building", 20, 22, kTerrainLightBuilding, 1.0f, 45.0f, 0.46f},
    };
    for (const auto& c : cases) {
        ClearRow();
        Paint(c.i0, c.i1, c.type);
        float x = 101.0f, y = kY, z = ground_;
        const float fraction = map_->TraceArcingShot(c.n, 1.0f, kY, ground_, x, y, z);
        EXPECT_NEAR(x, c.x, 1e-3) << c.what;
        EXPECT_FLOAT_EQ(y, kY) << c.what;
        EXPECT_NEAR(fraction, c.fraction, 1e-3) << c.what;
    }

    // Off the map the shot is followed down to the height of the ground
    // where it left.
    ClearRow();
    float x = 260.0f, y = kY, z = ground_ + 50.0f;
    map_->TraceArcingShot(100.0f, 101.0f, kY, ground_, x, y, z);
    EXPECT_GT(x, 260.0f);
    EXPECT_LT(x, 260.0f + 3000.0f);
    EXPECT_LE(z, map_->GroundHeightAt(200.0f, kY));
    EXPECT_GT(z, map_->GroundHeightAt(200.0f, kY) - 30.0f);
}

TEST(Concealment, ByTerrainType)
{
    for (int type = 0; type < 64; ++type) {
        const bool concealing = (type >= 1 && type <= 3) || type == 6 || type == 7 || (type >= 13 && type <= 19) ||
                                (type >= 21 && type <= 23) || (type >= 31 && type <= 35) || type >= 45;
        EXPECT_EQ(IsConcealingTerrain(type, false), concealing) << type;
        const bool fieldOrBrush = type == kTerrainField || type == kTerrainBrush;
        EXPECT_EQ(IsConcealingTerrain(type, true), concealing && !fieldOrBrush) << type;
    }
}

TEST_F(LineOfSight, ConcealingAtAPoint)
{
    Paint(20, 20, kTerrainField);
    EXPECT_TRUE(map_->IsConcealingAt(41.0f, kY, false));
    EXPECT_FALSE(map_->IsConcealingAt(41.0f, kY, true));
    EXPECT_FALSE(map_->IsConcealingAt(45.0f, kY, false));
    for (const auto& p : {MapPoint{-0.1f, kY}, MapPoint{200.0f, kY}, MapPoint{41.0f, -1.0f}, MapPoint{41.0f, 60.0f}})
        EXPECT_TRUE(map_->IsConcealingAt(p.x, p.y, true)) << p.x << ", " << p.y;
}

TEST_F(LineOfSight, HolesChangeTheTerrainUnderThem)
{
    auto* crater = new GroundObject;
    crater->Init(*map_, 41.0f, kY, 2.0f, true, 0.0f, 0.0f);
    map_->TerrainObjects().Append(crater);
    const int cases[][2] = {
        {kTerrainOpen, 1},     {kTerrainDirtRoad, 1},        {kTerrainPaved, 1},         {kTerrainWire, 1},
        {kTerrainField, 1},    {kTerrainSlope, 1},           {kTerrainTrees, 2},         {kTerrainTreesSlope, 2},
        {kTerrainWoods, 3},    {kTerrainForest, 3},          {kTerrainWoodsSlope, 3},    {kTerrainForestSlope, 3},
        // Ground that holds no hole keeps its type.
        {kTerrainMarsh, 12},   {kTerrainRoadblock, 4},       {kTerrainRubble, 19},       {kTerrainWater, 25},
        {kTerrainBocage, 28},  {kTerrainLightBuilding, 31},  {kTerrainBridge, 36},
    };
    for (const auto& c : cases) {
        ClearRow();
        Paint(20, 20, c[0]);
        EXPECT_EQ(map_->TerrainTypeAt(41.0f, kY), c[1]) << c[0];
    }
    EXPECT_EQ(map_->TerrainTypeAt(45.0f, kY), kTerrainOpen);
}
