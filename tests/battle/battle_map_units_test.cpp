/*
 * Checks two rules that tie units to the map: whether enemy units reveal a foxhole, and what the
 * collapse of a building does to units in it, heading into it or firing at it. The fixture
 * supplies a map with one building and one foxhole. Each test then places its own units around
 * them, calls the rule and reads the unit, waypoint or foxhole fields back. The unit list is
 * shared within a test, so a unit added earlier can still affect a later check.
 */
#include "battle/battle_map_units.h"
#include "replay_test_support.h"
#include "map/ground_object.h"
#include "map/map_changes.h"
#include "units/infantry/infantry.h"

namespace {

constexpr int32_t kRifleSquad = 3;  // twelve men
constexpr int32_t kForceUsArmy = 0;

// Reveals and collapses on an open map with one light building at cell
// (3, 1), centre (70, 30).
class BattleMapUnitsTest : public BattleFixture {
protected:
    // The base fixture is set up first because the map, the battle and the services used below
    // come from it.
    void SetUp() override
    {
        BattleFixture::SetUp();
        PaintBuilder b(10, 10);
        // Cells are 20 units wide, so cell (3, 1) spans x 60 to 80 and y 20 to 40.
        b.Code(3, 1, 59);
        battle.map = &UseMap(b);
        services.setupPhase = true;
        services.attacker = 1;  // the German side defends and digs in
        MapEvent hole;
        hole.kind = kMapEventGroundObject;
        hole.x = 100.0f;
        hole.y = 100.0f;
        hole.size = 4.0f;
        hole.changesTerrain = 1;
        battle.map->AddGroundObject(hole);
        services.setupPhase = false;
        // The hole is the only ground object added, so it is taken from index 0. The map keeps it;
        // the fixture only borrows the pointer.
        foxhole = battle.map->TerrainObjects().GetAs<GroundObject>(0);
    }

    // Units start in play because one that is out of play reveals nothing.
    TestUnit* At(float px, float py, SideByte side, int32_t unitKind = kUnitKindInfantry)
    {
        auto* unit = Join(new TestUnit(unitKind));
        unit->x = px;
        unit->y = py;
        unit->side = side;
        unit->inPlay = true;
        return unit;
    }
    // Keeps the uncertainty flag on, so the answer rests on the units placed and the light.
    bool Seen(int32_t light) { return FoxholeSeenByEnemy(gameBattle.units, *battle.map, *foxhole, true, light); }

    GroundObject* foxhole = nullptr;
};

TEST_F(BattleMapUnitsTest, FoxholeShowsAtOnceWithoutTacticalUncertainty)
{
    ASSERT_EQ(foxhole->sideByte, 1);
    // No unit has been placed, so the flag alone makes the foxhole show; with it on, the next
    // check fails even in light 0.
    EXPECT_TRUE(FoxholeSeenByEnemy(gameBattle.units, *battle.map, *foxhole, false, 2));
    EXPECT_FALSE(Seen(0));
}

TEST_F(BattleMapUnitsTest, FoxholeSeenByAnEnemyWithinTheRadius)
{
    // At night a foxhole in the open shows within 40 units only.
    TestUnit* scout = At(139.0f, 100.0f, SideByte::kAllied);
    // 139 - 100 = 39, just inside the 40 of light 2; 141 is 41 away, outside it but well inside
    // the 80 of light 1.
    EXPECT_TRUE(Seen(2));
    scout->x = 141.0f;
    EXPECT_FALSE(Seen(2));
    EXPECT_TRUE(Seen(1));  // 80 at dusk
    // The square's corner is farther than its side.
    scout->x = 139.0f;
    // With 39 on both axes the distance is about 55, so light 2 fails although neither axis alone
    // passes 40.
    scout->y = 139.0f;
    EXPECT_TRUE(Seen(0));
    EXPECT_FALSE(Seen(2));
}

TEST_F(BattleMapUnitsTest, TheBattlesWatchRevealsWhatItsUnitsSee)
{
    // The update call below is given no units, so the watch must be alive for the battle's units
    // and light to count. At light 2 the scout is too far at 50 units and near enough at 30.
    BattleFoxholeWatch watch(battle);
    battle.timeOfDay = 2;
    TestUnit* scout = At(150.0f, 100.0f, SideByte::kAllied);
    UpdateHiddenGroundObjects(*battle.map, false);
    EXPECT_EQ(foxhole->revealed, 0);
    scout->x = 130.0f;
    UpdateHiddenGroundObjects(*battle.map, false);
    EXPECT_EQ(foxhole->revealed, 1);
}

TEST_F(BattleMapUnitsTest, OnlySteadyEnemyInfantryAndVehiclesReveal)
{
    // Apart from name and result, each later row changes one field of the first, so a failure
    // points at one condition.
    struct Case {
        const char* name;
        SideByte side;
        int32_t kind;
        bool inPlay;
        bool surrendered;
        float stress;
        bool reveals;
    };
    const Case cases[] = {
        {"enemy infantry", SideByte::kAllied, kUnitKindInfantry, true, false, 0.0f, true},
        {"enemy vehicle", SideByte::kAllied, kUnitKindVehicle, true, false, 0.0f, true},
        {"the owner's own side", SideByte::kGerman, kUnitKindInfantry, true, false, 0.0f, false},
        {"a fortification", SideByte::kAllied, kUnitKindFortification, true, false, 0.0f, false},
        {"out of play", SideByte::kAllied, kUnitKindInfantry, false, false, 0.0f, false},
        {"surrendered", SideByte::kAllied, kUnitKindInfantry, true, true, 0.0f, false},
        {"panicked", SideByte::kAllied, kUnitKindInfantry, true, false, 1000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Units of the previous case must go, so that one unit stands for each row. It is 10 units
        // from the foxhole against a radius of 120, so distance never decides.
        gameBattle.units.Clear(false);
        TestUnit* unit = At(110.0f, 100.0f, c.side, c.kind);
        unit->inPlay = c.inPlay;
        unit->surrendered = c.surrendered;
        unit->stress = c.stress;
        EXPECT_EQ(CanRevealFoxhole(*unit, *foxhole, 120.0f), c.reveals);
    }
}

TEST_F(BattleMapUnitsTest, CollapseKillsUpstairsAndLowersWaypoints)
{
    MapFeature* building = battle.map->FindFeatureAtCell(3, 1);
    ASSERT_NE(building, nullptr);
    auto* upstairs = Join(new Infantry);
    upstairs->InitFromType(kRifleSquad, kForceUsArmy, 2, 70.0f, 30.0f, 0.0f);
    // Both squads stand over the building's cell; the height is what puts this one upstairs.
    upstairs->heightAboveGround = 1.0f;
    auto* below = Join(new Infantry);
    below->InitFromType(kRifleSquad, kForceUsArmy, 2, 71.0f, 30.0f, 0.0f);
    auto* outside = Join(new Infantry);
    outside->InitFromType(kRifleSquad, kForceUsArmy, 2, 150.0f, 150.0f, 0.0f);
    for (Unit* u : {static_cast<Unit*>(upstairs), static_cast<Unit*>(below), static_cast<Unit*>(outside)})
        u->inPlay = true;
    outside->waypointCount = 2;
    // (72, 33) lies inside the building's cell and (150, 150) far outside, so just the first
    // waypoint may be lowered.
    outside->waypoints[0] = {72.0f, 33.0f, 3.0f, kMoveMove, 0, true, false};  // upstairs in the building
    outside->waypoints[1] = {150.0f, 150.0f, 3.0f, kMoveMove, 0, true, false};
    building->Destroy(*battle.map);

    // The replay's collapse lowers waypoints but hurts nobody.
    CollapseFeatureOnUnits(gameBattle.units, *battle.map, *building, false);
    EXPECT_TRUE(upstairs->inPlay);
    EXPECT_FALSE(outside->waypoints[0].upperLevel);
    // The height must be replaced too, or the order would keep the 3.0 it was given for the upper
    // floor.
    EXPECT_EQ(outside->waypoints[0].groundHeight, battle.map->GroundHeightAt(72.0f, 33.0f));
    EXPECT_TRUE(outside->waypoints[1].upperLevel);

    // The collapse itself: nobody upstairs survives; the men below take
    // their even chances (the unit model's casualties), outside nobody.
    CollapseFeatureOnUnits(gameBattle.units, *battle.map, *building, true);
    EXPECT_FALSE(upstairs->inPlay);
    EXPECT_EQ(upstairs->heightAboveGround, 0.0f);
    EXPECT_TRUE(upstairs->stateChanged);
    // The casualties below depend on chance, so the test checks just that the squad was marked as
    // changed.
    EXPECT_TRUE(below->stateChanged);
    EXPECT_TRUE(outside->inPlay);
    EXPECT_EQ(outside->casualties, 0);
}

TEST_F(BattleMapUnitsTest, FireAtTheRuinStopsUnlessSomeoneSeenWasCaught)
{
    MapFeature* building = battle.map->FindFeatureAtCell(3, 1);
    ASSERT_NE(building, nullptr);
    building->Destroy(*battle.map);
    // Nobody stands in the building here, so nothing keeps the fire going. The gunner aims at its
    // centre and stops, the observer aims there too but keeps firing, and the third unit's aim
    // point is outside the ruin.
    TestUnit* gunner = At(200.0f, 30.0f, SideByte::kGerman);
    gunner->areaFire = true;
    gunner->areaX = 70.0f;
    gunner->areaY = 30.0f;
    TestUnit* observer = At(200.0f, 40.0f, SideByte::kGerman);
    observer->observer = true;
    observer->areaFire = true;
    observer->areaX = 70.0f;
    observer->areaY = 30.0f;
    TestUnit* elsewhere = At(200.0f, 50.0f, SideByte::kGerman);
    elsewhere->areaFire = true;
    elsewhere->areaX = 150.0f;
    elsewhere->areaY = 150.0f;
    CollapseFeatureOnUnits(gameBattle.units, *battle.map, *building, true);
    EXPECT_FALSE(gunner->areaFire);
    EXPECT_TRUE(observer->areaFire);
    EXPECT_TRUE(elsewhere->areaFire);
}

}  // namespace
