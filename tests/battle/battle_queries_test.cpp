/*
 * Checks what a battle answers about its edges, ground, units and objectives, and the two-way
 * change between objectives or reinforcement groups and editor markers. Each test gets a battle
 * from NewBattle, sets its fields directly, fills its lists with units or points, and compares the
 * answers, often row by row from a table. Some questions go through GetMapServices and
 * GetUnitServices, which are handed no battle and must answer for the one just made. Where results
 * depend on list order, the tests change the list and ask again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/objective_point.h"
#include "battle/reinforcement_group.h"
#include "units/fortification.h"
#include "battle_test_support.h"
#include "units/unit_list_queries.h"
#include "units/unit_test_support.h"

namespace battletest {
namespace {

using BattleQueriesTest = BattleFixture;

// A unit standing at a point with a threat value of its own (its estimate),
// fully spotted, armed with nothing that counts as artillery.
TestUnit* Threat(Battle& battle, SideByte side, float x, float y, float value)
{
    // The unit is handed to battle.units and never deleted here; the returned pointer only lets a
    // test alter it afterwards. The force code has to agree with the side, since a side's
    // nationality is taken from its first unit.
    auto* unit = new TestUnit;
    unit->side = side;
    unit->x = x;
    unit->y = y;
    unit->inPlay = true;
    unit->spotLevel = kSpotIdentified;
    unit->estimate = value;
    unit->forceCode = side == SideByte::kGerman ? kForceGermanArmy : kForceUsArmy;
    battle.units.Append(unit);
    return unit;
}

TEST_F(BattleQueriesTest, HomeEdgeByTheEdgeOwners)
{
    // Owners are side indexes, with 2 for an edge nobody owns. The expected home edges are
    // positions in that same west, north, east, south order, 0 to 3.
    struct Case {
        int32_t owners[4];  // west, north, east, south
        int32_t side0, side1;
    };
    // A side's home edge is the one it owns; without one, side 0 gets east (2) and side 1 gets
    // west (0). In the fourth row side 0 owns west and side 1 falls back to it, so both sides can
    // share a home edge.
    const Case cases[] = {
        {{1, 2, 0, 2}, 2, 0},  // east against west, both ways
        {{2, 2, 2, 2}, 2, 0},  // nobody owns an edge
        {{2, 0, 2, 1}, 1, 3},  // north against south
        {{0, 2, 2, 2}, 0, 0},  // one owned edge; the other side falls back to west
        {{2, 2, 2, 1}, 2, 3},  // only the south edge, owned by side 1
    };
    Battle& battle = NewBattle();
    for (const Case& c : cases) {
        std::copy(std::begin(c.owners), std::end(c.owners), battle.edgeOwner);
        EXPECT_EQ(battle.HomeEdge(0), c.side0) << c.owners[0] << c.owners[1] << c.owners[2] << c.owners[3];
        EXPECT_EQ(battle.HomeEdge(1), c.side1) << c.owners[0] << c.owners[1] << c.owners[2] << c.owners[3];
    }
    // The last row left only the south edge owned, by side 1. West now goes to side 1 and east to
    // side 0, so attacking side 0 has its home in the east, 2.
    battle.attacker = 0;
    battle.edgeOwner[0] = 1, battle.edgeOwner[2] = 0;
    EXPECT_EQ(GetMapServices().AttackerHomeEdge(), 2);
    // Attacker 2 names neither side, so there is no attacker's edge to return and the answer is
    // -1.
    battle.attacker = 2;
    EXPECT_EQ(GetMapServices().AttackerHomeEdge(), -1);
}

TEST_F(BattleQueriesTest, EdgeCodesExitAndFriendlyEdges)
{
    Battle& battle = NewBattle();
    // The y axis runs northwards: y 0 is the south edge, code 3, and y equal to SizeY is the north
    // edge, code 1.
    const float top = battle.map->SizeY();
    EXPECT_EQ(battle.EdgeCodeAt(0.0f, 50.0f), 0);
    EXPECT_EQ(battle.EdgeCodeAt(50.0f, 0.0f), 3);
    // This point lies beyond both the west and the south edge; west wins.
    EXPECT_EQ(battle.EdgeCodeAt(-5.0f, -5.0f), 0);
    EXPECT_EQ(battle.EdgeCodeAt(50.0f, top), 1);
    // The inside of the map counts as east.
    EXPECT_EQ(battle.EdgeCodeAt(50.0f, 50.0f), 2);

    // The exit arrays are indexed by side, here 1 for the Allied side. Edge 2 is east, and because
    // the middle of the map counts as east, the point 50, 50 is enough to test with.
    battle.exitEdge[1] = 2;
    battle.exitAllowed[1] = true;
    // These values run opposite to the side indexes: here 0 is Allied and 1 is German, while in
    // exitEdge, exitAllowed and edgeOwner the German side is 0. Mixing the two would swap the
    // sides.
    const uint8_t allied = 0, german = 1;
    EXPECT_TRUE(battle.IsOnExitEdge(50.0f, 50.0f, allied));
    EXPECT_FALSE(battle.IsOnExitEdge(50.0f, 50.0f, german));
    // The edge stays set, so the changed answer comes from the permission alone.
    battle.exitAllowed[1] = false;
    EXPECT_FALSE(battle.IsOnExitEdge(50.0f, 50.0f, allied));

    // West belongs to the Allied side and east to the German side. The point at x -1 is west and
    // friendly to the Allies only; the middle of the map counts as east and is friendly to the
    // Germans.
    battle.edgeOwner[0] = 1;
    battle.edgeOwner[2] = 0;
    EXPECT_TRUE(battle.IsOnFriendlyEdge(-1.0f, 50.0f, allied));
    EXPECT_FALSE(battle.IsOnFriendlyEdge(-1.0f, 50.0f, german));
    EXPECT_TRUE(battle.IsOnFriendlyEdge(50.0f, 50.0f, german));

    // The service takes both position and side from the unit, so it must agree with the direct
    // call for x -1 above.
    auto* unit = Threat(battle, SideByte::kAllied, -1.0f, 40.0f, 0.0f);
    EXPECT_TRUE(GetUnitServices().IsOnFriendlyEdge(*unit));
    EXPECT_EQ(GetUnitServices().HomeEdge(SideIndex::kAllied), 0);
}

TEST_F(BattleQueriesTest, GroundConditionFactor)
{
    struct Case {
        // The third number, k, shifts the level that the ground gives: ground 1 with k -1 ends at
        // level 0, where the factor is 1.
        int32_t ground;
        float value;
        int32_t k;
        float expected;
    };
    // A bell curve that peaks at 1 where v equals -a and falls off faster for a smaller c. For 9,
    // -2 and 10, t is 0.7 and the result is exp(-0.49), about 0.613.
    const auto curve = [](float v, float a, float c) {
        const float t = (v + a) / c;
        return std::exp(-(t * t));
    };
    // The floor row needs a value far out on the curve: with the level 5 numbers, 215 / 19 is
    // about 11.3, whose curve value is practically 0, so 0.01 can only come from the lower limit.
    const Case cases[] = {
        {0, 9.0f, 0, 0.743f},                     // very dry is level 1
        {1, 9.0f, 0, 0.743f},
        {3, 9.0f, 0, curve(9.0f, -2.0f, 10.0f)},  // level 3
        {6, 9.0f, 0, curve(9.0f, 0.0f, 15.0f)},   // light snow: level 2
        {7, 9.0f, 0, curve(9.0f, -2.0f, 10.0f)},  // snow: level 3
        {8, 9.0f, -1, curve(9.0f, 1.0f, 11.0f)},  // deep snow keeps level 4
        {8, 9.0f, 0, curve(9.0f, 1.0f, 11.0f)},
        {1, 9.0f, -1, 1.0f},                      // level 0 reached by easing
        {2, 9.0f, -5, 1.0f},                      // below 0
        {5, 9.0f, 3, curve(9.0f, 15.0f, 19.0f)},  // at most level 5
        {2, 0.0f, -2, curve(0.0f, 0.0f, 25.0f)},  // level 0 on its own is no easing
        {5, 200.0f, 0, 0.01f},                    // floor
        {1, -1.9f, 0, 1.0f},
    };
    // The tolerance is half of the last decimal place in 0.743, which is written out rounded.
    for (const Case& c : cases)
        EXPECT_NEAR(GroundConditionFactor(c.ground, c.value, c.k), c.expected, 5e-4f)
            << c.ground << " " << c.value << " " << c.k;
    Battle& battle = NewBattle();
    // The method takes the ground from the battle itself, so this must repeat the table's first
    // row.
    battle.groundCondition = 0;
    EXPECT_NEAR(battle.SpottingFactor(9.0f, 0), 0.743f, 5e-4f);
}

TEST_F(BattleQueriesTest, UnitWalks)
{
    Battle& battle = NewBattle();
    // Seen from 105, 100 the German unit is 5 away and the Allied one 25, so a radius of 5 or 6
    // can only ever concern the German.
    TestUnit* german = Threat(battle, SideByte::kGerman, 100.0f, 100.0f, 0.0f);
    TestUnit* allied = Threat(battle, SideByte::kAllied, 130.0f, 100.0f, 0.0f);
    EXPECT_TRUE(AnyUnitNear(battle.units, 105.0f, 100.0f, kEitherSide, 6.0f, nullptr));
    EXPECT_FALSE(AnyUnitNear(battle.units, 105.0f, 100.0f, kEitherSide, 5.0f, nullptr));  // strictly closer
    EXPECT_FALSE(AnyUnitNear(battle.units, 105.0f, 100.0f, 1, 6.0f, nullptr));
    EXPECT_TRUE(AnyUnitNear(battle.units, 105.0f, 100.0f, 0, 6.0f, nullptr));
    // The last argument is a unit to leave out, and here it is the only one within reach.
    EXPECT_FALSE(AnyUnitNear(battle.units, 105.0f, 100.0f, 0, 6.0f, german));
    // A unit out of play stays in the list but no longer counts as near.
    german->inPlay = false;
    EXPECT_FALSE(AnyUnitNear(battle.units, 105.0f, 100.0f, kEitherSide, 6.0f, nullptr));

    // The list's units by index, as it is after each change.
    auto* other = new HandleList;  // an element that is not a unit
    other->Init();
    // The foreign element keeps its place: index 1 gives null and the Allied unit moves to index
    // 2. Lookups go by list position, not by the number of units passed.
    battle.units.InsertAt(other, 1);
    // The loop runs one index past the end, so the expected null there and the one for -1 check
    // both bounds.
    auto expectUnits = [&](const std::vector<Unit*>& expected) {
        for (int32_t i = 0; i < static_cast<int32_t>(expected.size()) + 1; ++i) {
            Unit* unit = i < static_cast<int32_t>(expected.size()) ? expected[i] : nullptr;
            EXPECT_EQ(ListUnitAt(battle.units, i), unit) << i;
        }
        EXPECT_EQ(ListUnitAt(battle.units, -1), nullptr);
    };
    expectUnits({german, nullptr, allied});
    battle.units.RemoveAt(1, true);
    expectUnits({german, allied});
    battle.units.Swap(0, 1);
    expectUnits({allied, german});

    EXPECT_EQ(battle.FindUnitById(nullptr), nullptr);
    TestUnit copy;
    // A unit is found by the pointer in its linkCopy, not by its own address; a null key finds
    // nothing.
    allied->linkCopy = &copy;
    EXPECT_EQ(battle.FindUnitById(&copy), allied);
    // The copy is a local that ends with the test body, so the unit must not go on pointing at it.
    allied->linkCopy = nullptr;
}

TEST_F(BattleQueriesTest, BurningVehiclesInTheWidenedBox)
{
    Battle& battle = NewBattle();
    auto place = [&](float x, float y, bool knockedOut) {
        Vehicle* v = Tank(battle.units, kShermanM4, kForceUsArmy, x, y);
        v->knockedOut = knockedOut;
        return v;
    };
    place(80.0f, 100.0f, true);    // on the widened west bound
    place(79.9f, 100.0f, true);    // just outside
    place(150.0f, 140.0f, true);   // on the north-east corner
    Vehicle* intact = place(120.0f, 110.0f, false);  // not knocked out
    // Each call asks the service afresh and keeps the x values in the order found, which follows
    // the unit list.
    auto xs = [] {
        std::vector<MapCircle> found;
        GetMapServices().CollectBurningVehiclesInBox(130.0f, 120.0f, 100.0f, 100.0f, found);
        std::vector<float> out;
        for (const MapCircle& c : found)
            out.push_back(c.x);
        return out;
    };
    std::vector<MapCircle> found;
    // The corners are passed with the larger x and y first. The box from 100 to 130 reaches 20
    // further west, bound included: the wreck at 80 is found and the one at 79.9 is not. The
    // intact tank lies inside but is left out.
    GetMapServices().CollectBurningVehiclesInBox(130.0f, 120.0f, 100.0f, 100.0f, found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].x, 80.0f);
    EXPECT_EQ(found[1].x, 150.0f);
    EXPECT_GT(found[0].radius, 0.0f);

    // Between two traces wrecks burn out, units join and leave the list, and
    // the list is reordered: the next trace sees the list as it is then.
    intact->knockedOut = true;
    EXPECT_EQ(xs(), (std::vector<float>{80.0f, 150.0f, 120.0f}));
    // This takes out the wreck at 80. The one at 79.9 becomes index 0 and still stays out of the
    // result.
    battle.units.RemoveAt(0, true);
    EXPECT_EQ(xs(), (std::vector<float>{150.0f, 120.0f}));
    place(100.0f, 100.0f, true);
    battle.units.Append(new TestUnit);  // not a vehicle
    EXPECT_EQ(xs(), (std::vector<float>{150.0f, 120.0f, 100.0f}));
    // Index 0 is the wreck at 79.9, so the swap exchanges those at 150 and 120, and the result
    // changes order with them.
    battle.units.Swap(1, 2);
    EXPECT_EQ(xs(), (std::vector<float>{120.0f, 150.0f, 100.0f}));
    // Moving a wreck without touching the list must count too: 200 is outside the widened box.
    intact->x = 200.0f;
    EXPECT_EQ(xs(), (std::vector<float>{150.0f, 100.0f}));
}

TEST_F(BattleQueriesTest, SideNationalityFromTheFirstUnitOrTheDefault)
{
    Battle& battle = NewBattle();
    EXPECT_EQ(battle.SideNationality(true), 0);
    EXPECT_EQ(battle.SideNationality(false), 1);
    // The flag true stands for the German side, index 0. Once that side has a unit, the answer
    // comes from the unit and no longer from the default.
    Squad(battle.units, kPlatoonHeadquarters, kForceGermanArmy, 10.0f, 10.0f);
    EXPECT_EQ(battle.SideNationality(true), battle.FirstUnitOfSide(0)->Nationality());
}

TEST_F(BattleQueriesTest, ArrivingUnitsJoinTheListAndFlagTheirSide)
{
    Battle& battle = NewBattle();
    OrderedHandleList scratchList;
    scratchList.Init();
    // The helper needs a list to put the squad in, and PlaceArrivingUnit then adds it to
    // battle.units as well. This list must not own the squad, or two lists would claim it; for the
    // same reason it is cleared with false at the end.
    scratchList.SetNotOwning();
    Infantry* squad = Squad(scratchList, kPlatoonHeadquarters, kForceUsArmy, 0.0f, 0.0f);
    battle.PlaceArrivingUnit(*squad, 60.0f, 60.0f);
    EXPECT_TRUE(battle.reinforcementsArrived[1]);
    EXPECT_FALSE(battle.reinforcementsArrived[0]);
    EXPECT_TRUE(battle.units.Contains(squad));
    // The unit may be set down a little away from the requested point, so only a distance of 30 in
    // x is demanded.
    EXPECT_NEAR(squad->x, 60.0f, 30.0f);
    scratchList.Clear(false);
}

// --- Markers for the editor

TEST_F(BattleQueriesTest, ObjectivesAndGroupPositionsBecomeMarkersAndBack)
{
    Battle& battle = NewBattle(16, 16);
    Infantry* squad = Squad(battle.units, kPlatoonHeadquarters, kForceGermanArmy, 30.0f, 30.0f);
    struct Flag {
        float x, y;
        int32_t kind;
    };
    for (const Flag& f : {Flag{100.0f, 110.0f, 1}, Flag{200.0f, 210.0f, 0}}) {
        auto* point = new ObjectivePoint;
        point->x = f.x, point->y = f.y, point->kind = f.kind;
        battle.objectives.Append(point);
    }
    ReinforcementGroup* groups[3];
    const int32_t sides[3] = {0, 0, 1};
    // The groups stand at x 20, 40 and 60; the first two belong to side 0 and the third to side 1.
    // The pointers are kept to see later which group a moved marker changes.
    for (int32_t i = 0; i < 3; ++i) {
        groups[i] = new ReinforcementGroup;
        groups[i]->x = 20.0f * static_cast<float>(i + 1);
        groups[i]->y = 40.0f;
        battle.reinforcementGroups[sides[i]].Append(groups[i]);
    }

    battle.ObjectivesToMarkers();
    // One squad, three group markers and two flags. The squad keeps index 0, the groups follow
    // side by side at 1 to 3, and the objectives come last at 4 and 5.
    ASSERT_EQ(battle.units.Count(), 6);
    std::vector<int32_t> subtypes;
    for (int32_t i = 1; i < battle.units.Count(); ++i)
        subtypes.push_back(battle.units.GetAs<Fortification>(i)->Subtype());
    EXPECT_EQ(subtypes, (std::vector<int32_t>{kFortReinforcementMarker, kFortReinforcementMarker,
                                              kFortReinforcementMarker, kFortFlagA, kFortFlagB}));
    auto* secondGroup = battle.units.GetAs<Fortification>(2);
    // A marker carries its group's place in the side's list as a negative number starting at -1,
    // so the second group has -2. The count starts again for the other side, so side and number
    // are both needed to find the group.
    EXPECT_EQ(secondGroup->setupZone, -2);
    EXPECT_EQ(secondGroup->side, SideByte::kGerman);
    EXPECT_EQ(battle.units.GetAs<Fortification>(3)->setupZone, -1);  // side 1's first group
    EXPECT_EQ(battle.units.GetAs<Fortification>(3)->side, SideByte::kAllied);
    EXPECT_FLOAT_EQ(battle.units.GetAs<Fortification>(4)->x, 100.0f);
    // The editor moves side 0's second group and the small flag.
    secondGroup->x = 150.0f;
    secondGroup->y = 160.0f;
    battle.units.GetAs<Fortification>(5)->x = 250.0f;

    // Going back removes the markers and leaves the real unit. The groups are updated in place, as
    // the pointers kept above show: only groups[1] takes the moved position, while the points are
    // read from the list again.
    battle.MarkersToObjectives();
    ASSERT_EQ(battle.units.Count(), 1);
    EXPECT_EQ(battle.units.Get(0), squad);
    EXPECT_FLOAT_EQ(groups[0]->x, 20.0f);
    EXPECT_FLOAT_EQ(groups[1]->x, 150.0f);
    EXPECT_FLOAT_EQ(groups[1]->y, 160.0f);
    EXPECT_FLOAT_EQ(groups[2]->x, 60.0f);
    ASSERT_EQ(battle.objectives.Count(), 2);
    auto* large = battle.objectives.GetAs<ObjectivePoint>(0);
    auto* small = battle.objectives.GetAs<ObjectivePoint>(1);
    EXPECT_EQ(large->kind, 1);
    EXPECT_EQ(small->kind, 0);
    EXPECT_FLOAT_EQ(small->x, 250.0f);
    EXPECT_FLOAT_EQ(small->y, 210.0f);
    EXPECT_FALSE(large->dynamic || small->dynamic || large->active || small->active);
}

TEST_F(BattleQueriesTest, DynamicFlagsComeBackLargeWithTheFirstActive)
{
    for (bool autoObjective : {false, true}) {
        Battle& battle = NewBattle(16, 16);
        battle.autoObjective = autoObjective;
        // The kinds differ on purpose: dynamic points come back with kind 1 whatever they had
        // before.
        for (int32_t kind : {0, 0, 1}) {
            auto* point = new ObjectivePoint;
            point->kind = kind;
            point->dynamic = true;
            battle.objectives.Append(point);
        }
        battle.ObjectivesToMarkers();
        battle.MarkersToObjectives();
        ASSERT_EQ(battle.objectives.Count(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            auto* point = battle.objectives.GetAs<ObjectivePoint>(i);
            EXPECT_EQ(point->kind, 1) << i;
            EXPECT_TRUE(point->dynamic) << i;
            // Without autoObjective only the first point is active; with it, all three are.
            EXPECT_EQ(point->active, i == 0 || autoObjective) << i << " auto " << autoObjective;
        }
        EXPECT_EQ(battle.units.Count(), 0);
    }
    // No points and no markers: nothing.
    Battle& battle = NewBattle();
    battle.MarkersToObjectives();
    EXPECT_EQ(battle.objectives.Count(), 0);
}

// --- Objective points

TEST_F(BattleQueriesTest, ObjectiveValueForEachSide)
{
    Battle& battle = NewBattle();
    // With three points, an equal share is 900 / 3 = 300. A fixed point of kind 1 is worth that
    // share and one of kind 0 a third of it, 100.
    battle.objectiveValue = 900;
    battle.attacker = 1;  // the Allied side attacks
    for (int32_t i = 0; i < 3; ++i)
        battle.objectives.Append(new ObjectivePoint);
    auto* point = battle.objectives.GetAs<ObjectivePoint>(0);
    struct Case {
        int32_t kind;
        bool dynamic, active, german, split;
        float expected;
    };
    // For dynamic points the side matters. The attacker gets the full 900 for the active point and
    // 0 for another. The defender gets the same unless split is set, which gives 300 even for an
    // inactive point.
    const Case cases[] = {
        {1, false, false, true, false, 300.0f},
        {0, false, false, false, true, 100.0f},
        {5, false, true, true, false, 0.01f},
        {0, true, false, false, false, 0.0f},   // the attacker, not the real objective
        {0, true, true, false, false, 900.0f},  // the attacker, the real one
        {0, true, false, true, true, 300.0f},   // the defender shares the value
        {0, true, false, true, false, 0.0f},
        {0, true, true, true, false, 900.0f},
    };
    for (const Case& c : cases) {
        point->kind = c.kind;
        point->dynamic = c.dynamic;
        point->active = c.active;
        EXPECT_FLOAT_EQ(point->ValueForSide(battle, c.german, c.split), c.expected)
            << c.kind << c.dynamic << c.active << c.german << c.split;
    }
    // With the Germans attacking, the Allied side defends.
    battle.attacker = 0;
    // The point is still dynamic from the last row. Now inactive, it is worth the shared 300 to
    // the defending Allies and 0 to the attacking Germans, for whom split changes nothing.
    point->active = false;
    EXPECT_FLOAT_EQ(point->ValueForSide(battle, false, true), 300.0f);
    EXPECT_FLOAT_EQ(point->ValueForSide(battle, true, true), 0.0f);
}

TEST_F(BattleQueriesTest, ObjectiveHolderByThreatTotals)
{
    struct Case {
        float german, allied;  // threat of one unit each; 0: none
        bool contested;
        int32_t holder;  // side index, when not contested
    };
    // To hold the point, a side's total must exceed four times the other's: 20 against 4 is
    // enough, since 20 > 16, but 16 against 4 is not. With no enemy near, any total above 0 will
    // do.
    const Case cases[] = {
        {0.0f, 0.0f, true, -1},    // nobody near: 0 is not above 4 x 0
        {10.0f, 0.0f, false, 0},
        {0.0f, 3.0f, false, 1},
        {40.0f, 35.0f, true, -1},  // both above 30
        {20.0f, 4.0f, false, 0},
        {16.0f, 4.0f, true, -1},   // not greater than four times
        {4.0f, 17.0f, false, 1},
    };
    for (const Case& c : cases) {
        // A fresh battle for each row keeps the units of earlier rows out of the totals.
        Battle& battle = NewBattle();
        if (c.german > 0.0f)
            Threat(battle, SideByte::kGerman, 100.0f, 100.0f, c.german);
        if (c.allied > 0.0f)
            Threat(battle, SideByte::kAllied, 100.0f, 100.0f, c.allied);
        auto* point = new ObjectivePoint;
        point->x = point->y = 100.0f;
        // 77 is a marker value: a contested point must keep its last holder, so it has to be there
        // still after the update.
        point->holder = 77;
        battle.objectives.Append(point);
        battle.UpdateObjectiveHolders(false);
        EXPECT_EQ(point->contested, c.contested) << c.german << " " << c.allied;
        // The point stores a nationality rather than a side index, so the row's index is
        // translated before comparing.
        if (c.holder >= 0)
            EXPECT_EQ(point->holder, battle.SideNationality(c.holder == 0)) << c.german << " " << c.allied;
        else
            EXPECT_EQ(point->holder, 77) << c.german << " " << c.allied;
    }
}

TEST_F(BattleQueriesTest, SurrenderHandsTheObjectiveOverWhoeverStandsThere)
{
    Battle& battle = NewBattle();
    Threat(battle, SideByte::kGerman, 100.0f, 100.0f, 50.0f);
    // The squad stands far from the point and adds nothing there; it gives the Allied side a unit
    // to take its nationality from.
    Squad(battle.units, kPlatoonHeadquarters, kForceUsArmy, 300.0f, 300.0f);
    auto* point = new ObjectivePoint;
    point->x = point->y = 100.0f;
    battle.objectives.Append(point);
    // Side 0 is the German side, whose unit stands alone on the point with a threat of 50. Its
    // surrender outweighs that, and the Allies hold the point without being near.
    battle.surrenderState[0] = kEndStateSurrendered;
    battle.UpdateObjectiveHolders(false);
    EXPECT_FALSE(point->contested);
    EXPECT_EQ(point->holder, battle.SideNationality(false));
    // If both sides had the same nationality, the holder check above could not tell them apart.
    EXPECT_NE(battle.SideNationality(false), battle.SideNationality(true));
}

TEST_F(BattleQueriesTest, AnUnspottedUnitHoldsAPointNoEnemyThreatens)
{
    Battle& battle = NewBattle();
    TestUnit* german = Threat(battle, SideByte::kGerman, 100.0f, 100.0f, 10.0f);
    // With the spotting taken away after Threat set it, the unit must still count for its own side
    // when no enemy is near.
    german->spotLevel = kSpotNone;
    auto* point = new ObjectivePoint;
    point->x = point->y = 100.0f;
    battle.objectives.Append(point);
    battle.UpdateObjectiveHolders(false);
    EXPECT_FALSE(point->contested);
    EXPECT_EQ(point->holder, battle.SideNationality(true));
}

}  // namespace
}  // namespace battletest
