/*
 * Checks how visible and audible infantry is, how well it observes, and how fast it turns.
 * Exposure is measured from a fixed viewer along one row of an open map, where single cells are
 * repainted as wall or hedge and the ground type is overridden through services.terrainAt. The
 * sighting distance, the spotted level and the observer's own sight and hearing are then tested
 * with a second unit moved around the team. Light, terrain and setup phase are shared through
 * services, so a test resets them before a check that needs the normal state.
 */
#include <cmath>
#include <string>

#include "map/battle_map.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace dbi = dblayout::infantry;
namespace dbw = dblayout::weapon;

namespace {

// Row of the weapon table whose mount class the turning test patches for the anti-tank gun.
constexpr int32_t kAntiTankGunWeapon = 45;
constexpr int32_t kSniperTeam = 29;

// The fine row the traces run along, as in the map's own sight tests.
constexpr int32_t kRow = 15;
// Belongs to kRow: fine cells are 2 m wide, so row 15 gives y = 30. The two must change together,
// or painted cells miss the line of sight.
constexpr float kY = 30.0f;

}  // namespace

class InfantrySpottingTest : public UnitFixture {
protected:
    // The default place is 100 m from the viewer at x = 1, on the same row.
    Infantry* Team(int32_t type, float px = 101.0f, float py = kY)
    {
        auto* unit = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, kUsForce, 3)));
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        return unit;
    }

    // An open map 200 x 60; the viewer stands at x = 1 on the trace row.
    BattleMap& OpenMap()
    {
        builder_ = std::make_unique<PaintBuilder>(10, 3);
        BattleMap& map = UseMap(*builder_);
        // The low ten bits of a fine cell hold its height index, and the terrain type goes above
        // them (type * 1024 in PaintFine). Both index_ and ground_ are 0 until this has run, so
        // OpenMap comes before any painting or exposure check.
        index_ = map.FineGrid().At(20, kRow) & 0x3ff;
        ground_ = map.DecodeFineHeight(static_cast<uint16_t>(index_));
        return map;
    }

    // Paints columns i0 to i1, both included, and writes the ground's own height index back so
    // that only the type changes. The paint stays until it is painted over, hence the return to
    // kTerrainOpen after a wall or hedge.
    void PaintFine(int32_t i0, int32_t i1, int32_t type)
    {
        for (int32_t i = i0; i <= i1; ++i)
            services.map->SetFineCellType(i, kRow, type, type * 1024, index_);
    }

    float ExposureFromViewer(Infantry& unit, bool movement, bool above = false)
    {
        return unit.ExposureAt(1.0f, kY, ground_, movement, above, false, 0);
    }

    std::unique_ptr<PaintBuilder> builder_;
    int32_t index_ = 0;
    float ground_ = 0.0f;
};

TEST_F(InfantrySpottingTest, ExposureByGroundMovementWallsAndRiding)
{
    OpenMap();
    Infantry* squad = Team(kRifleSquad);
    squad->moveMode = kMoveNone;
    // Open ground leaves 0.75 showing, and a base of 0.005 is added on top. Running multiplies the
    // first part alone: 2.1 * 0.75 + 0.005 = 1.58. Without the movement flag the running mode
    // changes nothing.
    EXPECT_NEAR(ExposureFromViewer(*squad, false), 0.755f, 1e-5f);
    squad->moveMode = kMoveRun;
    EXPECT_NEAR(ExposureFromViewer(*squad, true), 1.58f, 1e-5f);
    EXPECT_NEAR(ExposureFromViewer(*squad, false), 0.755f, 1e-5f);

    // From above only the ground counts: rubble and buildings keep more.
    services.terrainAt = [](float, float) { return 19; };
    // Fire from above uses 1.7 for running in place of 2.1. Taking off the base, 0.8387 / 1.7
    // leaves about 0.493 showing on this ground, against 0.12 on the next.
    EXPECT_NEAR(ExposureFromViewer(*squad, true, true), 0.8437f, 1e-4f);
    services.terrainAt = [](float, float) { return 32; };
    EXPECT_NEAR(ExposureFromViewer(*squad, true, true), 1.7f * 0.12f + 0.005f, 1e-5f);
    services.terrainAt = nullptr;

    // A wall 6 m in front: nothing shows of a team lying or hiding behind it.
    PaintFine(47, 47, kTerrainWall);
    for (int32_t mode : {kMoveStayHidden, kMoveCrawl}) {
        squad->moveMode = mode;
        // Only the base of 0.005 is left, even with the movement flag set, so the exposure does
        // not drop to 0 while a line of sight exists.
        EXPECT_NEAR(ExposureFromViewer(*squad, true), 0.005f, 1e-6f) << mode;
    }
    squad->moveMode = kMoveRun;
    // The wall brings the running team's 0.75 down to 0.3, and the hedge below brings it down to
    // 0.6. The movement factor still applies to what is left.
    EXPECT_NEAR(ExposureFromViewer(*squad, false), 0.305f, 1e-5f);
    EXPECT_NEAR(ExposureFromViewer(*squad, true), 2.1f * 0.3f + 0.005f, 1e-5f);
    PaintFine(47, 47, kTerrainHedge);
    EXPECT_NEAR(ExposureFromViewer(*squad, false), 0.6f + 0.005f, 1e-5f);
    PaintFine(47, 47, kTerrainOpen);

    // A rider shows whole whatever its ground.
    auto* carrier = Add(new Vehicle);
    carrier->InitFromType(0, kUsForce, 3, 101.0f, kY, 0.0f);
    squad->carrier = carrier;
    services.terrainAt = [](float, float) { return 14; };
    // Neither the woods nor the running factor counts for a rider, and the base of 0.005 is not
    // added either: exactly 1.0, or 1.5 from above.
    EXPECT_EQ(ExposureFromViewer(*squad, true), 1.0f);
    EXPECT_EQ(ExposureFromViewer(*squad, true, true), 1.5f);
    // On foot again for the last check, so the rider's fixed value cannot stand in for the result.
    // The point at 5200 is far off the 200 m map and gives a true 0, without even the base.
    squad->carrier = nullptr;

    // No line of sight at all.
    EXPECT_EQ(squad->ExposureAt(5200.0f, kY, ground_, false, false, false, 0), 0.0f);
}

// An area effect judges from the ceiling which teams cover could bring
// within its reach: no exposure is above it, whatever the ground, movement,
// fire from above or riding, and a team moving in the open with a clear
// view reaches it.
TEST_F(InfantrySpottingTest, ExposureNeverPassesItsCeiling)
{
    OpenMap();
    Infantry* squad = Team(kRifleSquad);
    auto* carrier = Add(new Vehicle);
    carrier->InitFromType(0, kUsForce, 3, 101.0f, kY, 0.0f);
    // Paved ground covers nothing; the others cover, most a building.
    const int32_t grounds[] = {kTerrainPaved, kTerrainOpen, kTerrainHoleOpen, kTerrainWoods, kTerrainRubble,
                               kTerrainHeavyBuilding};
    const int32_t modes[] = {kMoveNone, kMoveMove, kMoveHunt, kMoveFast, kMoveSneak, kMoveRun, kMoveStayHidden,
                             kMoveCrawl, kMoveFace};
    for (const int32_t ground : grounds) {
        // The lambda copies ground, and the override stays in force for all 72 combinations of
        // mode, riding, movement and fire from above tried on this ground.
        services.terrainAt = [ground](float, float) { return ground; };
        for (const int32_t mode : modes) {
            squad->moveMode = mode;
            for (const bool riding : {false, true}) {
                squad->carrier = riding ? carrier : nullptr;
                for (const bool movement : {false, true}) {
                    for (const bool above : {false, true}) {
                        const float e = ExposureFromViewer(*squad, movement, above);
                        const float ceiling = squad->ExposureCeiling(movement, above);
                        const std::string where = "ground " + std::to_string(ground) + " mode " +
                                                  std::to_string(mode) + " riding " + std::to_string(riding) +
                                                  " movement " + std::to_string(movement) + " above " +
                                                  std::to_string(above);
                        EXPECT_LE(e, ceiling) << where;
                        // Equality is asked only where cover, posture and riding take nothing
                        // away. Running with the movement flag on paved ground, for instance, has
                        // to give exactly the ceiling of 2.1 + 0.005. Values under 1 are held to
                        // the upper bound alone.
                        if (ground == kTerrainPaved && !riding && e >= 1.0f) {
                            EXPECT_EQ(e, ceiling) << where;
                        }
                    }
                }
            }
        }
    }
    squad->carrier = nullptr;
    services.terrainAt = nullptr;
    // Running doubles what shows, and the ceiling with it.
    squad->moveMode = kMoveRun;
    EXPECT_NEAR(squad->ExposureCeiling(true, false), 2.1f + 0.005f, 1e-5f);
    EXPECT_NEAR(squad->ExposureCeiling(false, false), 1.005f, 1e-5f);
    EXPECT_NEAR(squad->ExposureCeiling(true, true), 1.705f, 1e-5f);
}

TEST_F(InfantrySpottingTest, FoxholesShelterFromAllButSmallArmsAndTheHoleItself)
{
    OpenMap();
    Infantry* squad = Team(kRifleSquad);
    services.terrainAt = [](float, float) { return 1; };  // a foxhole in the open
    // The hole covers 0.55, which leaves 0.45 plus the base. With the sixth argument set and a
    // last argument of 2 the cover is halved to 0.275, so 0.725 shows. The values 0 and 7 keep the
    // full cover in spite of that argument.
    EXPECT_NEAR(squad->ExposureAt(1.0f, kY, ground_, false, false, false, 2), 0.455f, 1e-5f);
    EXPECT_NEAR(squad->ExposureAt(1.0f, kY, ground_, false, false, true, 2), 0.725f + 0.005f, 1e-5f);
    // Small arms and snipers never halve it.
    EXPECT_NEAR(squad->ExposureAt(1.0f, kY, ground_, false, false, true, 0), 0.455f, 1e-5f);
    EXPECT_NEAR(squad->ExposureAt(1.0f, kY, ground_, false, false, true, 7), 0.455f, 1e-5f);
}

TEST_F(InfantrySpottingTest, SightingDistanceFloorNightAndBlockedSight)
{
    OpenMap();
    Infantry* squad = Team(kRifleSquad);
    auto* observer = Add(new TestUnit());
    observer->x = 1.0f;
    observer->y = kY;
    observer->inPlay = true;

    const float day = squad->ThreatTo(observer);
    EXPECT_GT(day, 10.0f);
    // The light value counts upward into darkness: 0 leaves the full distance, 1 two thirds of it
    // and 2 one third.
    services.light = 2;
    EXPECT_NEAR(squad->ThreatTo(observer), day * 0.333333f, 1e-3f);
    services.light = 1;
    EXPECT_NEAR(squad->ThreatTo(observer), day * 0.666667f, 1e-3f);
    services.light = 0;

    // Hiding behind a wall leaves only the floor of 10 m.
    PaintFine(47, 47, kTerrainWall);
    // With the 0.005 that shows behind the wall the computed distance would fall under the floor,
    // so exactly 10 comes back. The floor needs a line of sight: the last check of this test has
    // none and gets 0.
    squad->moveMode = kMoveStayHidden;
    EXPECT_EQ(squad->ThreatTo(observer), 10.0f);
    PaintFine(47, 47, kTerrainOpen);

    // A sniper is hard to make out; nothing is made out without sight.
    Infantry* sniper = Team(kSniperTeam);
    ASSERT_TRUE(sniper->UsesWeapon95());
    // Out of hiding again, so the sniper is measured against a halted squad on the same spot and
    // the factor of 0.4 stands alone.
    squad->moveMode = kMoveNone;
    EXPECT_NEAR(sniper->ThreatTo(observer), squad->ThreatTo(observer) * 0.4f, 1e-3f);
    observer->x = 5200.0f;
    EXPECT_EQ(squad->ThreatTo(observer), 0.0f);
}

TEST_F(InfantrySpottingTest, SpottedLevelRadiiByModeAndSteadiness)
{
    // Without any view only the announced radius tells: an enemy inside it
    // hears the team (contact), one outside does not.
    services.visibilityLimit = 0.0f;
    Infantry* squad = Team(kRifleSquad, 100.0f, 100.0f);
    auto* listener = Add(new TestUnit());
    listener->side = SideByte::kGerman;
    listener->inPlay = true;
    listener->y = 100.0f;

    const auto s = static_cast<float>(8 - squad->SkillLevel(2));
    // The team's skill shrinks the radius by g squared. At level 4, s is 4 and g about 0.72, so a
    // radius of 25 is heard to about 13 m; at level 8, g is 0.42 and 80 shrinks to about 14 m.
    const float g = 0.0105f * s * s + 0.033333f * s + 0.42f;
    auto heardAt = [&](float radius) {
        // One percent inside and one percent outside the expected edge pins the radius down from
        // both sides, so a radius that is too large fails as well as one that is too small.
        listener->x = 100.0f + radius * g * g * 0.99f;
        const int32_t inside = squad->ComputeSpottedLevel(false, listener);
        listener->x = 100.0f + radius * g * g * 1.01f;
        const int32_t outside = squad->ComputeSpottedLevel(false, listener);
        return inside == kSpotContact && outside == kSpotNone;
    };

    struct Case {
        const char* what;
        int32_t mode;
        int32_t spot;
        float stress;
        float radius;
    };
    // Hiding gives the smallest radius, 20, but the benefit is lost once the team is seen (25, as
    // when halted) or panics at a stress of 500 (50).
    const Case cases[] = {
        {"halted", kMoveNone, 0, 0.0f, 25.0f},
        {"running", kMoveRun, 0, 0.0f, 80.0f},
        {"crawling", kMoveCrawl, 0, 0.0f, 60.0f},
        {"sneaking", kMoveSneak, 0, 0.0f, 30.0f},
        {"hiding", kMoveStayHidden, 0, 0.0f, 20.0f},
        {"hiding once spotted", kMoveStayHidden, kSpotSeen, 0.0f, 25.0f},
        {"hiding while panicked", kMoveStayHidden, 0, 500.0f, 50.0f},
    };
    for (const Case& c : cases) {
        squad->moveMode = c.mode;
        squad->spotLevel = c.spot;
        squad->stress = c.stress;
        EXPECT_TRUE(heardAt(c.radius)) << c.what;
        // The level is worked out without changing the team's own movement mode, also where hiding
        // is no longer honoured.
        EXPECT_EQ(squad->moveMode, c.mode) << c.what;
    }

    squad->stress = 0.0f;
    squad->spotLevel = kSpotNone;
    // Running would carry to 80; the setup phase holds it at 20. Stress and spotted level are
    // cleared first, since the last case left the team panicked.
    squad->moveMode = kMoveRun;
    services.setupPhase = true;
    EXPECT_TRUE(heardAt(20.0f));
    services.setupPhase = false;

    // At the marker the team announces itself from there, and then stands
    // where it stood.
    squad->falseX = 300.0f;
    squad->falseY = 100.0f;
    // 305 is 5 m from the marker and 205 m from the team. The second place, 105, is 5 m from the
    // team but 195 m from the marker and hears nothing, so the marker alone counts.
    listener->x = 305.0f;
    EXPECT_EQ(squad->ComputeSpottedLevel(true, listener), kSpotContact);
    listener->x = 105.0f;
    EXPECT_EQ(squad->ComputeSpottedLevel(true, listener), kSpotNone);
    EXPECT_EQ(squad->x, 100.0f);
    EXPECT_EQ(squad->moveMode, kMoveRun);
}

TEST_F(InfantrySpottingTest, ObserverFacingMovementAndShelterNarrowItsSight)
{
    Infantry* squad = Team(kRifleSquad, 100.0f, 100.0f);
    squad->heading = 0.0f;  // toward +x
    auto* other = Add(new TestUnit());
    other->inPlay = true;
    other->side = SideByte::kGerman;

    struct Case {
        const char* what;
        float ox, oy;
        int32_t mode;
        float sight, hearing;
    };
    // Sight depends on direction and on the observer's own movement: full ahead and still at 50
    // degrees, less to the side and least behind. Hearing follows the movement alone; crawling
    // halves it both to the side and behind.
    const Case cases[] = {
        {"ahead, halted", 200.0f, 100.0f, kMoveNone, 1.0f, 1.0f},
        {"50 degrees off", 100.0f + 64.3f, 100.0f + 76.6f, kMoveNone, 1.0f, 1.0f},
        {"to the side", 100.0f, 200.0f, kMoveNone, 0.75f, 1.0f},
        {"behind", 0.0f, 100.0f, kMoveNone, 0.5f, 1.0f},
        {"behind, running", 0.0f, 100.0f, kMoveRun, 0.0f, 0.3f},
        {"behind, crawling", 0.0f, 100.0f, kMoveCrawl, 0.0f, 0.5f},
        {"to the side, crawling", 100.0f, 200.0f, kMoveCrawl, 0.5f * 0.4f, 0.5f},
        {"ahead, sneaking", 200.0f, 100.0f, kMoveSneak, 0.75f, 0.8f},
        {"ahead, hiding", 200.0f, 100.0f, kMoveStayHidden, 0.75f, 1.0f},
        {"ahead, moving fast", 200.0f, 100.0f, kMoveFast, 0.75f, 0.6f},
    };
    for (const Case& c : cases) {
        other->x = c.ox;
        other->y = c.oy;
        squad->moveMode = c.mode;
        // AdjustTargeting scales both values in place, so they start at 100 again for every case.
        float sight = 100.0f;
        float hearing = 100.0f;
        squad->AdjustTargeting(other, sight, hearing);
        EXPECT_NEAR(sight, 100.0f * c.sight, 1e-3f) << c.what;
        EXPECT_NEAR(hearing, 100.0f * c.hearing, 1e-3f) << c.what;
    }

    // A weapon team watching its front sees far, less so a hiding team.
    Infantry* mortar = Team(kMortarTeam, 100.0f, 100.0f);
    mortar->heading = 0.0f;
    ASSERT_TRUE(mortar->IsSupportWeapon());
    Infantry* hidden = Team(kRifleSquad, 200.0f, 100.0f);
    hidden->side = SideByte::kGerman;
    float sight = 100.0f, hearing = 100.0f;
    // The other unit still stands where the last case put it, 100 m straight ahead. The mortar's
    // sight is multiplied by 4, then halved for a hiding target and halved again when that target
    // is in woods: 400, 200, 100.
    mortar->AdjustTargeting(other, sight, hearing);
    EXPECT_NEAR(sight, 400.0f, 1e-3f);
    hidden->moveMode = kMoveStayHidden;
    sight = 100.0f;
    mortar->AdjustTargeting(hidden, sight, hearing);
    EXPECT_NEAR(sight, 200.0f, 1e-3f);
    services.terrainAt = [](float, float) { return 14; };  // woods hide it
    sight = 100.0f;
    mortar->AdjustTargeting(hidden, sight, hearing);
    EXPECT_NEAR(sight, 100.0f, 1e-3f);
    services.terrainAt = nullptr;

    // Inside a vehicle or a gun the view is narrow.
    squad->moveMode = kMoveNone;
    squad->housing = mortar;
    other->x = 200.0f;
    other->y = 100.0f;
    sight = 100.0f;
    squad->AdjustTargeting(other, sight, hearing);
    EXPECT_NEAR(sight, 30.0f, 1e-3f);
    squad->housing = nullptr;
}

TEST_F(InfantrySpottingTest, TurningRates)
{
    // Degrees per second; the slot answers per tick.
    auto perSecond = [](Infantry& unit) { return unit.TurnRate() / 0.025f; };
    Infantry* squad = Team(kRifleSquad);
    EXPECT_NEAR(perSecond(*squad), 30.0f, 1e-4f);  // speed class 4
    squad->stress = 500.0f;
    EXPECT_NEAR(perSecond(*squad), 60.0f, 1e-4f);
    squad->waypointCount = 1;
    squad->waypoints[0].moveKind = kMoveFast;
    // A fast first waypoint raises the calm rate from 30 to 75, a factor of 2.5. Under stress the
    // rate is 100, not the 150 that the same factor would make of 60.
    EXPECT_NEAR(perSecond(*squad), 100.0f, 1e-4f);
    squad->stress = 0.0f;
    EXPECT_NEAR(perSecond(*squad), 75.0f, 1e-4f);

    Infantry* mortar = Team(kMortarTeam);
    EXPECT_NEAR(perSecond(*mortar), 10.0f, 1e-4f);

    struct Case {
        int32_t transportClass;
        int32_t mount;
        float rate;
    };
    // Heavier transport classes turn more slowly from 2 to 9, while class 1 is the slowest of all.
    // Mount 1 triples the rate: 9 becomes 27 for class 4, and 0.7 becomes 2.1 for class 9.
    const Case cases[] = {
        {2, 0, 10.0f}, {3, 0, 10.0f}, {4, 0, 9.0f}, {5, 0, 4.0f},  {6, 0, 2.5f},  {7, 0, 2.5f},
        {8, 0, 1.5f},  {9, 0, 0.7f},  {1, 0, 0.5f}, {4, 1, 27.0f}, {9, 1, 2.1f},  {2, 2, 42.67f},
        {10, 2, 8.0f},
    };
    for (const Case& c : cases) {
        SetInt(dblayout::kTableInfantry, kAntiTankGun, dbi::kTransportClass, 4, c.transportClass);
        // The rate draws on two tables, the gun's own row and that of its weapon. Reload follows
        // both changes, and a new gun is made for each case.
        SetInt(dblayout::kTableWeapons, kAntiTankGunWeapon, dbw::kMountClass, 1, c.mount);
        ASSERT_TRUE(Reload());
        Infantry* gun = Team(kAntiTankGun);
        EXPECT_NEAR(perSecond(*gun), c.rate, 3e-3f) << c.transportClass << " mount " << c.mount;
        gun->waypointCount = 1;
        gun->waypoints[0].moveKind = kMoveFast;
        // With a fast waypoint the gun turns at 10 whatever its transport class and mount, so this
        // can be slower as well as faster than the rate above.
        EXPECT_NEAR(perSecond(*gun), 10.0f, 1e-4f);
    }
}
