/*
 * Checks how stressed infantry behave: which targets they keep, when they retreat, where they look
 * for cover, when a crew leaves its gun and what a launcher's blast does indoors. Each test first
 * paints a small map and hands it to the fixture, then places teams and stub enemies on it by
 * writing their coordinates and state directly. It calls one reaction on the unit itself, without
 * running the game's tick. Results are read back from the unit: its waypoints, stress, target and
 * whether it is still in play. Scenes that need a home edge set the edge owner before the reaction
 * is called.
 */
#include <cmath>

#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace {

constexpr int32_t kWoods = 14;
constexpr int32_t kHeavyBuilding = 83;

// Morale levels by stress.
constexpr float kShaken = 70.0f;
constexpr float kPinned = 150.0f;
constexpr float kPanicked = 250.0f;
constexpr float kBroken = 400.0f;
constexpr float kRouted = 600.0f;

}  // namespace

class InfantryMoraleTest : public UnitFixture {
protected:
    // 20 x 10 cells of open ground (20 m each); woods in the given columns.
    BattleMap& Ground(std::initializer_list<int32_t> woodColumns = {}, int32_t width = 20, int32_t height = 10)
    {
        // Held by the fixture rather than locally, so the builder outlives this function; a second
        // call replaces it.
        builder_ = std::make_unique<PaintBuilder>(width, height);
        builder_->AllLevels(2);
        // A column is painted over the full height, so a team can't miss the woods by its y.
        // Column c covers x from 20c to 20c + 20: column 6 is 120 to 140 m.
        for (int32_t column : woodColumns)
            for (int32_t y = 0; y < height; ++y)
                builder_->Code(column, y, kWoods);
        services.battle = true;
        return UseMap(*builder_);
    }

    // Experience is fixed at 3, so teams in a test differ only by type, force, place and the state
    // the test writes.
    Infantry* Team(int32_t type, float px, float py, int32_t force = kUsForce)
    {
        auto* unit = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 3)));
        unit->x = px;
        unit->y = py;
        return unit;
    }

    // A stub on the German side, so it counts as an enemy of the default US teams. The kind can be
    // changed because target rules differ between infantry and vehicles.
    TestUnit* Enemy(float px, float py, int32_t unitKind = kUnitKindInfantry)
    {
        auto* unit = Add(new TestUnit(unitKind));
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        unit->side = SideByte::kGerman;
        return unit;
    }

    static float Distance(const Unit& unit, float px, float py)
    {
        return std::sqrt((unit.x - px) * (unit.x - px) + (unit.y - py) * (unit.y - py));
    }

    std::unique_ptr<PaintBuilder> builder_;
};

// Both distance limits are inclusive: a pinned team keeps enemy infantry up to 20 m away, or up to
// 100 m if that infantry is aiming at it. A vehicle is dropped even at 5 m. The enemy stands due
// east, so dx is the whole distance: 200 + 20 = 220 is kept, 221 is not.
TEST_F(InfantryMoraleTest, PinnedTeamsKeepOnlyCloseThreats)
{
    Ground();
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    squad->stress = kPinned;
    const struct {
        const char* what;
        float dx;
        int32_t kind;
        bool targetsUs;
        bool kept;
    } cases[] = {
        {"infantry at 20 m", 20.0f, kUnitKindInfantry, false, true},
        {"infantry at 21 m", 21.0f, kUnitKindInfantry, false, false},
        {"infantry aiming at us at 100 m", 100.0f, kUnitKindInfantry, true, true},
        {"infantry aiming at us at 101 m", 101.0f, kUnitKindInfantry, true, false},
        {"a vehicle at 5 m", 5.0f, kUnitKindVehicle, false, false},
    };
    for (const auto& c : cases) {
        TestUnit* enemy = Enemy(200.0f + c.dx, 100.0f, c.kind);
        enemy->target = c.targetsUs ? squad : nullptr;
        // Set again for each case, since the reaction before may have cleared it.
        squad->target = enemy;
        squad->ReactToMorale(false, true, enemy->x, enemy->y);
        EXPECT_EQ(squad->target != nullptr, c.kept) << c.what;
    }
    // With no target left, only the area fire flag can change here; pinned teams give that up too.
    squad->target = nullptr;
    squad->areaFire = true;
    squad->ReactToMorale(false, true, 300.0f, 100.0f);
    EXPECT_FALSE(squad->areaFire);
}

TEST_F(InfantryMoraleTest, BrokenTeamsFallBackTowardTheirEdge)
{
    // Own edge x = 0; woods 60 to 80 m behind the squad.
    Ground({6});
    services.edgeOwners[0] = 1;
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    squad->ReactToMorale(true, true, 300.0f, 100.0f);  // forced: broken whatever its stress
    // Asserted before the waypoint is read, since the index below would be -1 with no order given.
    ASSERT_EQ(squad->waypointCount, 1);
    const Waypoint& w = squad->waypoints[squad->waypointCount - 1];
    EXPECT_EQ(w.moveKind, kMoveRun);
    EXPECT_LT(w.x, 200.0f);
    EXPECT_TRUE(services.map->IsConcealingAt(w.x, w.y, false));

    // Already on its way: no new order.
    const float wx = w.x;
    // A retreat under way counts as success, but the waypoint must stay the same rather than be
    // picked anew.
    EXPECT_TRUE(squad->Retreat(true, true));
    EXPECT_EQ(squad->waypoints[0].x, wx);
}

TEST_F(InfantryMoraleTest, RetreatsWithoutCover)
{
    // 600 m square: no edge, which would count as cover, within reach.
    Ground({}, 30, 30);
    services.edgeOwners[0] = 1;
    // A forced retreat with no concealment in reach: 10 % more stress.
    Infantry* broken = Team(kRifleSquad, 300.0f, 300.0f);
    broken->stress = kBroken;
    EXPECT_FALSE(broken->Retreat(true, true));
    // 400 x 1.1 = 440, still under the routed level of 600, so the next call also tests a team
    // that is broken but not routed.
    EXPECT_FLOAT_EQ(broken->stress, kBroken * 1.1f);
    EXPECT_EQ(broken->waypointCount, 0);
    // Within the map only: it fails.
    EXPECT_FALSE(broken->Retreat(false, false));

    // A routed one runs anyway, 70 to 101 m away.
    Infantry* routed = Team(kRifleSquad, 300.0f, 300.0f);
    routed->stress = kRouted;
    EXPECT_TRUE(routed->Retreat(true, true));
    ASSERT_GT(routed->waypointCount, 0);
    const float d = Distance(*routed, routed->waypoints[0].x, routed->waypoints[0].y);
    // The limits carry about 0.1 m of slack for float rounding.
    EXPECT_GE(d, 69.9f);
    EXPECT_LE(d, 101.1f);

    // A gun that cannot move never retreats.
    Infantry* gun = Team(kHeavyGun, 100.0f, 100.0f);
    EXPECT_FALSE(gun->Retreat(true, true));
}

// Squads stand at x = 30, 10 m from the woods along the home edge, with y from 35 to 170 m. That
// close to the edge a retreat could easily end outside. A refused retreat is accepted; a granted
// one must end on the map, with the far limits exclusive.
TEST_F(InfantryMoraleTest, RetreatWithinTheMapStaysOnIt)
{
    Ground({0});
    services.edgeOwners[0] = 1;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SetRandomSeed(seed);
        Infantry* squad = Team(kRifleSquad, 30.0f, 20.0f + 15.0f * static_cast<float>(seed));
        squad->stress = kBroken;
        if (squad->Retreat(false, false)) {
            ASSERT_GT(squad->waypointCount, 0);
            const Waypoint& w = squad->waypoints[0];
            EXPECT_GE(w.x, 0.0f);
            EXPECT_GE(w.y, 0.0f);
            EXPECT_LT(w.x, services.map->SizeX());
            EXPECT_LT(w.y, services.map->SizeY());
        }
    }
}

TEST_F(InfantryMoraleTest, TheFirstRingIsAlwaysTried)
{
    Ground();
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    // A single direction, due east, leaves the search no other bearing to fall back on.
    const float cosines[1] = {1.0f};
    const float sines[1] = {0.0f};
    float px = 0.0f, py = 0.0f;
    // The first ring, 100 m, already lies beyond the last, 72 m, yet it is tried once: 200 + 100 =
    // 300. This must run before the enemy is placed, which would block the same direction.
    ASSERT_TRUE(squad->FindFreeSpotOnRing(&px, &py, false, 100.0f, 72.0f, false, cosines, sines, 1));
    EXPECT_FLOAT_EQ(px, 300.0f);
    // An enemy in the cone toward the only direction refuses every ring.
    Enemy(260.0f, 100.0f);
    EXPECT_FALSE(squad->FindFreeSpotOnRing(&px, &py, false, 10.0f, 60.0f, false, cosines, sines, 1));
    // Off the map only when allowed.
    const float west[1] = {-1.0f};
    // 200 - 210 = -10, just past the west edge. The enemy is to the east, outside this cone, so
    // only the off-map flag decides between the two calls.
    EXPECT_FALSE(squad->FindFreeSpotOnRing(&px, &py, false, 210.0f, 210.0f, false, west, sines, 1));
    EXPECT_TRUE(squad->FindFreeSpotOnRing(&px, &py, true, 210.0f, 210.0f, false, west, sines, 1));
}

TEST_F(InfantryMoraleTest, EnemyInConeIsInclusiveAt45Degrees)
{
    Ground();
    Enemy(100.0f, 100.0f);
    const SideIndex allied = SideIndexOf(SideByte::kAllied);
    // The enemy is 141.42 m from the origin at 45 degrees. Range 200 reaches it and 141 just
    // fails. Tilting the axis to (100, -1) widens the angle slightly past 45 and loses it.
    EXPECT_TRUE(IsEnemyInCone(GetUnitServices(), allied, 200.0f, 0.0f, 0.0f, 100.0f, 0.0f));   // exactly 45
    EXPECT_FALSE(IsEnemyInCone(GetUnitServices(), allied, 200.0f, 0.0f, 0.0f, 100.0f, -1.0f));
    EXPECT_FALSE(IsEnemyInCone(GetUnitServices(), allied, 141.0f, 0.0f, 0.0f, 100.0f, 100.0f));  // too far
    // The axis points straight at the unit and the range suffices, so only its side can refuse it:
    // a German isn't an enemy to Germans.
    EXPECT_FALSE(IsEnemyInCone(GetUnitServices(), SideIndexOf(SideByte::kGerman), 200.0f, 0.0f, 0.0f, 100.0f, 100.0f));
}

// A routed crew leaves without any losses, a broken one only once enough men are gone: 4 for this
// gun, not 3. Panic isn't enough even with 6 lost. Abandoning shows as the gun going out of play.
TEST_F(InfantryMoraleTest, CrewsAbandonTheirGun)
{
    Ground();
    const struct {
        float stress;
        int32_t casualties;
        bool abandoned;
    } cases[] = {{kRouted, 0, true}, {kBroken, 4, true}, {kBroken, 3, false}, {kPanicked, 6, false}};
    for (const auto& c : cases) {
        Infantry* gun = Team(kHeavyGun, 100.0f, 100.0f);
        gun->stress = c.stress;
        gun->casualties = c.casualties;
        gun->ReactToMorale(false, true, 200.0f, 100.0f);
        EXPECT_EQ(!gun->inPlay, c.abandoned) << c.stress << " with " << c.casualties << " lost";
        // Holds for the crews that stay as well: this gun can't move, so it gets no retreat order.
        EXPECT_EQ(gun->waypointCount, 0);
    }
}

TEST_F(InfantryMoraleTest, PanickedTeamsStayWhenConcealed)
{
    Ground({5, 6});
    services.edgeOwners[0] = 1;
    // Columns 5 and 6 cover x from 100 to 140, so 110 is inside them and 250 below is in the open.
    // Stress is equal, so concealment makes the difference.
    Infantry* hidden = Team(kRifleSquad, 110.0f, 100.0f);  // in the woods
    hidden->stress = kPanicked;
    hidden->ReactToMorale(false, false, 300.0f, 100.0f);
    EXPECT_EQ(hidden->waypointCount, 0);

    Infantry* exposed = Team(kRifleSquad, 250.0f, 100.0f);
    exposed->stress = kPanicked;
    exposed->ReactToMorale(false, false, 350.0f, 100.0f);
    EXPECT_GT(exposed->waypointCount, 0);
}

TEST_F(InfantryMoraleTest, ShakenRunnersKeepRunning)
{
    Ground({7});
    Infantry* runner = Team(kRifleSquad, 200.0f, 100.0f);
    runner->stress = kShaken;
    runner->waypointCount = 1;
    runner->waypoints[0] = {350.0f, 100.0f, 0.0f, kMoveRun, 1, false, false};
    // The team has to be actually moving as well as ordered to run. The woods at 140 to 160 m are
    // near, yet the old goal at 350 must survive.
    runner->speed = 0.3f;
    runner->ReactToMorale(false, false, 300.0f, 180.0f);
    EXPECT_EQ(runner->waypoints[0].x, 350.0f);

    // Walking, the same team looks for cover at once.
    Infantry* walker = Team(kRifleSquad, 200.0f, 100.0f);
    walker->stress = kShaken;
    walker->waypointCount = 1;
    walker->waypoints[0] = {350.0f, 100.0f, 0.0f, kMoveMove, 1, false, false};
    walker->speed = 0.3f;
    walker->ReactToMorale(false, false, 300.0f, 180.0f);
    ASSERT_GT(walker->waypointCount, 0);
    EXPECT_TRUE(services.map->IsConcealingAt(walker->waypoints[0].x, walker->waypoints[0].y, false));

    // A calm team on the move only answers its orders sooner.
    Infantry* calm = Team(kRifleSquad, 200.0f, 100.0f);
    calm->stress = 12.0f;
    calm->commandDelay = 90.0f;
    calm->waypointCount = 1;
    calm->waypoints[0] = {350.0f, 100.0f, 0.0f, kMoveMove, 1, false, false};
    calm->ReactToMorale(false, false, 300.0f, 180.0f);
    // The delay falls from 90 to 38 while the waypoint stays as it was.
    EXPECT_FLOAT_EQ(calm->commandDelay, 38.0f);
    EXPECT_EQ(calm->waypoints[0].x, 350.0f);
}

TEST_F(InfantryMoraleTest, CoverNearbyOrAPathIntoIt)
{
    Ground({6});
    Infantry* squad = Team(kRifleSquad, 150.0f, 100.0f);  // woods 120..140
    squad->SeekCover(true, false, 0.0f, 0.0f);
    ASSERT_GT(squad->waypointCount, 0);
    const float cx = squad->waypoints[0].x;
    EXPECT_TRUE(services.map->IsConcealingAt(cx, squad->waypoints[0].y, false));
    // The search reaches 60 m; the near side of the woods is only 10 m away.
    EXPECT_LE(std::fabs(cx - 150.0f), 60.0f);

    // A path whose first 50 m reach the woods is kept.
    Infantry* walking = Team(kRifleSquad, 180.0f, 100.0f);
    walking->waypointCount = 1;
    // The first 50 m run from x = 180 to 130 and enter the woods at 140, so the order already
    // leads to cover and isn't replaced.
    walking->waypoints[0] = {100.0f, 100.0f, 0.0f, kMoveMove, 1, false, false};
    walking->SeekCover(true, false, 0.0f, 0.0f);
    EXPECT_EQ(walking->waypointCount, 1);
    EXPECT_EQ(walking->waypoints[0].x, 100.0f);

    // Nothing concealing within 60 m: no order.
    Infantry* far = Team(kRifleSquad, 350.0f, 100.0f);
    far->SeekCover(true, false, 0.0f, 0.0f);
    EXPECT_EQ(far->waypointCount, 0);
}

TEST_F(InfantryMoraleTest, BackblastInsideABuilding)
{
    builder_ = std::make_unique<PaintBuilder>(6, 6);
    builder_->AllLevels(2);
    builder_->Code(2, 2, kHeavyBuilding);
    BattleMap& map = UseMap(*builder_);
    // Cell (2, 2) covers 40 to 60 m on both axes, so this is its centre.
    const float bx = 50.0f, by = 50.0f;
    // Asserted first, because the checks below depend on the painted cell really giving a terrain
    // type from 31 to 35.
    ASSERT_GE(map.TerrainTypeAt(bx, by), 31);
    ASSERT_LE(map.TerrainTypeAt(bx, by), 35);

    Infantry* bazooka = Team(kBazookaTeam, bx, by);  // no back-blast flag
    bazooka->reloadCountdown = 1.0f;
    bazooka->rangingCount = 3;
    EXPECT_TRUE(bazooka->IsLauncherInBuilding());
    bazooka->ApplyBackblast();
    // The blast also lengthens the reload and throws away the ranging gained so far.
    EXPECT_FLOAT_EQ(bazooka->stress, 120.0f);
    EXPECT_GT(bazooka->reloadCountdown, 1.0f);
    EXPECT_EQ(bazooka->rangingCount, 0);

    // Rifle grenades of an Allied squad: none.
    Infantry* squad = Team(kRifleSquad, bx, by);
    // Selects the squad's second weapon, so the blast is judged for that and not for its rifles.
    squad->secondaryWeapon = true;
    squad->ApplyBackblast();
    EXPECT_EQ(squad->stress, 0.0f);
    // A German squad's anti-tank item: the full blast.
    Infantry* german = Team(kGermanSquad, bx, by, kGermanForce);
    german->secondaryWeapon = true;
    german->ApplyBackblast();
    EXPECT_EQ(german->stress, 120.0f);

    // Outside: nothing.
    Infantry* outside = Team(kBazookaTeam, 10.0f, 10.0f);
    EXPECT_FALSE(outside->IsLauncherInBuilding());
    outside->ApplyBackblast();
    EXPECT_EQ(outside->stress, 0.0f);
}
