/*
 * Checks where units end up when they are scattered, placed near a point, set at a map edge,
 * brought onto the map or taken off it. A test paints a small map, installs it with UseMap, and
 * then Piece puts units at exact coordinates so that one call can be judged by the position,
 * heading or flags it leaves. Units added earlier in a test remain as obstacles for later calls
 * unless the test moves them away, so the order of steps matters. Tests that depend on random
 * choices repeat under fixed seeds, and the edge tests compare exact coordinates.
 */
#include <cmath>

#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace {

// 10 x 10 cells (200 x 200) of open ground with a dirt road along y = 5.
PaintBuilder RoadMap()
{
    PaintBuilder b(10, 10);
    b.AllLevels(2);
    for (int x = 0; x < 10; ++x)
        b.Overlay(x, 5, 46);
    return b;
}

bool IsRoadLike(int32_t type)
{
    // These are terrain types as the map reports them, a different numbering from the codes handed
    // to PaintBuilder: the road overlay is painted as 46, which this test would reject.
    return type == 8 || type == 9 || type == 11 || (type >= 36 && type <= 44);
}

}  // namespace

class PlacementTest : public UnitFixture {
protected:
    // Writes the position straight into the unit without any search, so a test can start a unit
    // off the map or on top of another one.
    TestUnit* Piece(int32_t kind, float px, float py)
    {
        auto* unit = Add(new TestUnit(kind));
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        return unit;
    }
};

TEST_F(PlacementTest, RingSearchOnRoadsKeepsToRoads)
{
    PaintBuilder b = RoadMap();
    UseMap(b);
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        SetRandomSeed(seed);
        // The start lies in cell (0, 0), outside the road row, which covers y from 100 to 120.
        // Vehicles from earlier seeds stay in play, so later seeds run on a fuller map.
        TestUnit* unit = Piece(kUnitKindVehicle, 0.0f, 0.0f);
        ASSERT_TRUE(ScatterPlace(*unit, false, 60.0f, 40.0f, 150.0f, 4.0f, 2));
        EXPECT_TRUE(IsRoadLike(unit->TerrainTypeHere())) << unit->x << ", " << unit->y;
    }
}

TEST_F(PlacementTest, SpacingIsASquare)
{
    PaintBuilder b = RoadMap();
    UseMap(b);
    TestUnit* first = Piece(kUnitKindInfantry, 100.0f, 60.0f);
    TestUnit* lost = Piece(kUnitKindInfantry, 60.0f, 60.0f);
    lost->inPlay = false;  // still lies there: RemainsWhenLost
    for (uint32_t seed : {7u, 8u, 9u}) {
        SCOPED_TRACE(seed);
        SetRandomSeed(seed);
        TestUnit* unit = Piece(kUnitKindInfantry, 0.0f, 0.0f);
        ASSERT_TRUE(unit->PlaceNear(100.0f, 60.0f, false, false, false));
        // One axis beyond 10 is enough, whatever the other is: an offset of (0, 11) passes, while
        // (9, 9) fails although it is about 12.7 away. The lost unit must be avoided just like the
        // one in play.
        for (TestUnit* other : {first, lost})
            EXPECT_TRUE(std::fabs(unit->x - other->x) > 10.0f || std::fabs(unit->y - other->y) > 10.0f);
        // The ring that fits a unit beside the first lies in the square's
        // corner band, not at the first ring's radius.
        EXPECT_LT(unit->DistanceToPoint(100.0f, 60.0f), 30.0f);
    }
}

TEST_F(PlacementTest, PlaceNearFallsBackAndFacesTheCentre)
{
    PaintBuilder b = RoadMap();
    UseMap(b);
    // No road near enough: the vehicle is placed by the spaced search.
    TestUnit* vehicle = Piece(kUnitKindVehicle, 0.0f, 0.0f);
    // Ground from y = 90 on is closed to this vehicle, which puts the whole road row out of reach
    // and forces the fallback.
    vehicle->speedAt = [](float, float py) { return py < 90.0f ? 1.0f : 0.0f; };
    EXPECT_TRUE(vehicle->PlaceNear(40.0f, 40.0f, false, true, true));
    EXPECT_LT(vehicle->y, 90.0f);
    // Facing uses the requested point, not the one found.
    EXPECT_FLOAT_EQ(vehicle->heading, AngleOfVector(100.0f - 40.0f, 100.0f - 40.0f));
    // The last recorded call must be the one for carried units, so nothing else that is recorded
    // may follow it.
    EXPECT_EQ(vehicle->calls.back(), "MoveCarriedUnits");

    // Everything crowded: all three searches fail.
    TestUnit* crowded = Piece(kUnitKindInfantry, 0.0f, 0.0f);
    // Every point reports the vehicle as being in the way, so no search can find room. The height
    // is raised first to show that it returns to 0 even when placement fails.
    crowded->crowdedAt = [&](float, float) { return vehicle; };
    crowded->heightAboveGround = 1.0f;
    EXPECT_FALSE(crowded->PlaceNear(100.0f, 100.0f, false, false, false));
    EXPECT_EQ(crowded->heightAboveGround, 0.0f);
}

TEST_F(PlacementTest, EdgeStartsAndHeadings)
{
    PaintBuilder b = RoadMap();
    UseMap(b);
    // The offset runs from a corner along the edge, upward on edges 0 and 3 and downward on 1 and
    // 2: edge 1 with offset 40 gives y = 195 - 40 = 155. In these rows a nonzero offset also turns
    // the heading by half a circle. Headings are compared exactly, so 360 on edge 2 must not be
    // folded to 0.
    const struct {
        int32_t edge;
        int32_t offset;
        float x, y, heading;
    } cases[] = {
        {0, 0, 5.0f, 5.0f, 0.0f},       {0, 40, 45.0f, 5.0f, 180.0f},   {1, 0, 5.0f, 195.0f, 270.0f},
        {1, 40, 5.0f, 155.0f, 90.0f},   {2, 0, 195.0f, 195.0f, 180.0f}, {2, 40, 155.0f, 195.0f, 360.0f},
        {3, 0, 195.0f, 5.0f, 90.0f},    {3, 40, 195.0f, 45.0f, 270.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << c.edge << " offset " << c.offset);
        TestUnit* unit = Piece(kUnitKindVehicle, 0.0f, 0.0f);
        ASSERT_TRUE(unit->PlaceAtMapEdge(c.edge, c.offset));
        EXPECT_EQ(unit->x, c.x);
        EXPECT_EQ(unit->y, c.y);
        EXPECT_EQ(unit->heading, c.heading);
        // Clearing inPlay alone may not free the spot, since a lost unit can still block it, as
        // the spacing test shows. Hence the move far off the map as well.
        unit->inPlay = false;
        unit->x = unit->y = -1000.0f;  // out of the way of the next case
    }
}

TEST_F(PlacementTest, EdgeWalkStepsInwardThenAlong)
{
    PaintBuilder b = RoadMap();
    UseMap(b);
    // Takes the starting point of edge 0, so the next unit has to go further in and ends 20 deeper
    // in the same column.
    Piece(kUnitKindInfantry, 5.0f, 5.0f);
    TestUnit* unit = Piece(kUnitKindInfantry, 0.0f, 0.0f);
    ASSERT_TRUE(unit->PlaceAtMapEdge(0, 0));
    EXPECT_EQ(unit->x, 5.0f);
    EXPECT_EQ(unit->y, 25.0f);
    // A column closed to the far side: the next column along the edge.
    TestUnit* blocked = Piece(kUnitKindInfantry, 0.0f, 0.0f);
    // Closes everything left of x = 20, the whole column at x = 5 included. The walk must then go
    // back to y = 5 and try further along, where x = 21 is open.
    blocked->speedAt = [](float px, float) { return px < 20.0f ? 0.0f : 1.0f; };
    ASSERT_TRUE(blocked->PlaceAtMapEdge(0, 0));
    EXPECT_EQ(blocked->x, 21.0f);
    EXPECT_EQ(blocked->y, 5.0f);
}

TEST_F(PlacementTest, EdgePlacementOnACrowdedMapStaysOnAndReportsFalse)
{
    PaintBuilder b(2, 2);  // 40 x 40
    b.AllLevels(2);
    UseMap(b);
    TestUnit* unit = Piece(kUnitKindVehicle, 0.0f, 0.0f);
    // With no speed anywhere, no point is acceptable. The call still leaves the unit at its
    // starting point for that edge: on this 40 wide map, edge 2 with offset 10 gives x = 35 - 10 =
    // 25.
    unit->speedValue = 0.0f;
    EXPECT_FALSE(unit->PlaceAtMapEdge(0, 0));
    EXPECT_EQ(unit->x, 5.0f);
    EXPECT_EQ(unit->y, 5.0f);
    EXPECT_FALSE(unit->PlaceAtMapEdge(2, 10));
    EXPECT_EQ(unit->x, 25.0f);
    EXPECT_EQ(unit->y, 35.0f);
}

TEST_F(PlacementTest, SetupZones)
{
    PaintBuilder b(4, 1);
    b.AllLevels(2);
    // Zone 99 is the contested cell: both sides may use it under their general rule, where
    // setupZone is 0, but it does not match a unit that has a zone number of its own.
    b.Zone(0, 0, 1).Zone(1, 0, 4).Zone(2, 0, 99).Zone(3, 0, 5);
    UseMap(b);
    TestUnit* allied = Piece(kUnitKindInfantry, 10.0f, 10.0f);
    TestUnit* german = Piece(kUnitKindInfantry, 10.0f, 10.0f);
    german->side = SideByte::kGerman;
    const struct {
        const char* what;
        TestUnit* unit;
        int32_t zone;
        bool surrendered;
        bool expected[4];  // cells 0..3
    } cases[] = {
        {"allied, own zones", allied, 0, false, {true, false, true, false}},
        {"german, own zones", german, 0, false, {false, true, true, true}},
        {"surrendered allied takes the other rule", allied, 0, true, {false, true, true, true}},
        {"a zone of its own must match", german, 5, false, {false, false, false, true}},
        {"the contested cell is no zone of its own", allied, 4, false, {false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.unit->setupZone = c.zone;
        c.unit->surrendered = c.surrendered;
        for (int32_t cell = 0; cell < 4; ++cell)
            EXPECT_EQ(c.unit->IsInSetupZone(cell * 20.0f + 10.0f, 10.0f), c.expected[cell]) << "cell " << cell;
        c.unit->surrendered = false;
    }
    EXPECT_FALSE(allied->IsInSetupZone(-1.0f, 10.0f));
    EXPECT_FALSE(allied->IsInSetupZone(10.0f, 25.0f));
    // No cell is painted 7, so only the exact point where the unit stands is accepted; one unit to
    // the right is refused although it is the same cell.
    allied->setupZone = 7;
    EXPECT_TRUE(allied->IsInSetupZone(allied->x, allied->y));
    EXPECT_FALSE(allied->IsInSetupZone(allied->x + 1.0f, allied->y));
    // The editor lifts every limit tested above, even for a point off the map.
    services.editor = true;
    EXPECT_TRUE(allied->IsInSetupZone(-1.0f, -1.0f));
}

TEST_F(PlacementTest, EnteringTheMap)
{
    PaintBuilder b = RoadMap();
    UseMap(b);
    services.battleCounter = 1;
    TestUnit* inside = Piece(kUnitKindInfantry, 77.0f, 88.0f);
    EXPECT_TRUE(inside->EnterMap());
    EXPECT_EQ(inside->x, 77.0f);  // the first battle does not re-place it

    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        SetRandomSeed(seed);
        // Starts 30 left of the map. Entry draws a random x from 10 up to but not including 60 and
        // leaves y alone.
        TestUnit* outside = Piece(kUnitKindInfantry, -30.0f, 100.0f);
        EXPECT_TRUE(outside->EnterMap());
        EXPECT_GE(outside->x, 10.0f);
        EXPECT_LT(outside->x, 60.0f);
        EXPECT_EQ(outside->y, 100.0f);
    }

    TestUnit* stuck = Piece(kUnitKindInfantry, 250.0f, 100.0f);
    stuck->speedValue = 0.0f;
    EXPECT_FALSE(stuck->EnterMap());
    TestUnit* lost = Piece(kUnitKindInfantry, 250.0f, 100.0f);
    // A unit out of play is refused while offMapState is untouched, and let in again once that
    // field says it had left the map.
    lost->inPlay = false;
    EXPECT_FALSE(lost->EnterMap());
    lost->offMapState = 1;
    EXPECT_TRUE(lost->EnterMap());
}

TEST_F(PlacementTest, LeavingTheMap)
{
    PaintBuilder b = RoadMap();
    UseMap(b);
    auto* team = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, 3, 0, 3)));
    TestUnit* shooter = Piece(kUnitKindInfantry, 50.0f, 50.0f);
    shooter->target = team;
    shooter->orderedTarget = team;
    // Both edges answer yes for x below 0 only, so a unit at x = 250 leaves by neither. That
    // decides between offMapState 2 and 1 for a unit that has not surrendered.
    services.exitEdge = [](const Unit& unit) { return unit.x < 0.0f; };
    services.friendlyEdge = [](const Unit& unit) { return unit.x < 0.0f; };
    services.selected = team;
    team->casualties = 2;
    team->x = -1.0f;
    team->LeaveMap();
    EXPECT_EQ(team->offMapState, 2);
    EXPECT_FALSE(team->inPlay);
    EXPECT_EQ(team->casualties, 2);  // leaving costs no men
    EXPECT_EQ(services.selected, nullptr);
    EXPECT_EQ(shooter->target, nullptr);
    EXPECT_EQ(shooter->orderedTarget, nullptr);
    EXPECT_TRUE(gUnitStateChanged);

    // A prisoner gets offMapState 1 by either edge, never 2 in these rows. By the enemy's edge it
    // stops being surrendered and is marked released; by its own edge it stays surrendered. The
    // captured column is compared with the released field.
    const struct {
        const char* what;
        float x;
        int32_t offMap;
        bool surrendered;
        bool captured;
    } cases[] = {
        {"surrendered, by the enemy's edge", 250.0f, 1, false, true},
        {"surrendered, by its own edge", -1.0f, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* prisoner = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, 3, 0, 3)));
        prisoner->surrendered = true;
        prisoner->x = c.x;
        prisoner->LeaveMap();
        EXPECT_EQ(prisoner->offMapState, c.offMap);
        EXPECT_EQ(prisoner->surrendered, c.surrendered);
        EXPECT_EQ(prisoner->released, c.captured);
    }
    TestUnit* elsewhere = Piece(kUnitKindInfantry, 250.0f, 50.0f);
    elsewhere->countsForScore = true;
    elsewhere->LeaveMap();
    EXPECT_EQ(elsewhere->offMapState, 1);
}
