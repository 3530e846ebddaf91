// The local route search out of an enemy's fire, and the threat responses
// that lead to it or replace it: facing an outgunning threat, driving away
// from an artillery observer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/random.h"
#include "game/database_layout.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/database_records.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/route_node.h"
#include "units/vehicle/vehicle.h"

namespace {

namespace vl = dblayout::vehicle;
using dblayout::kTableVehicles;

constexpr int32_t kBuilding = 33;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// A vehicle whose ground the test draws: open where the predicate says.
class WalledVehicle : public Vehicle {
public:
    bool IsPassableAt(float px, float py, bool fullCheck) override
    {
        if (open && !open(px, py))
            return false;
        return Vehicle::IsPassableAt(px, py, fullCheck);
    }
    std::function<bool(float, float)> open;
};

// An enemy whose fire reaches the points the test says.
class ScriptedEnemy : public TestUnit {
public:
    bool CanFireAtPoint(float px, float py, int32_t mode) override
    {
        (void)mode;
        return reaches ? reaches(px, py) : true;
    }
    std::function<bool(float, float)> reaches;
};

// The battle's answers with the smoke recorded.
class SmokeServices : public FakeUnitServices {
public:
    void AddSmoke(float px, float py, float size) override
    {
        (void)size;
        smoke.emplace_back(px, py);
    }
    void SetRouteSearchActive(bool active) override { searchActive = active; }
    bool IsMinefieldAt(float px, float py, bool antiTank) override { return antiTank && mines && mines(px, py); }
    std::vector<std::pair<float, float>> smoke;
    bool searchActive = false;
    std::function<bool(float, float)> mines;
};

// Fire estimates as the test sets them, per shooter and target.
class EstimateHooks : public NullUnitAiHooks {
public:
    EstimateHooks() { SetUnitAiHooks(this); }
    ~EstimateHooks() override { SetUnitAiHooks(nullptr); }
    EstimateHooks(const EstimateHooks&) = delete;
    EstimateHooks& operator=(const EstimateHooks&) = delete;

    float FireEffectEstimate(Unit& unit, Unit* target, int32_t ammoKind, int32_t approach, int32_t exposure,
                             int32_t morale, int32_t shooterView, int32_t targetView) override
    {
        (void)ammoKind, (void)approach, (void)exposure, (void)morale, (void)shooterView, (void)targetView;
        return estimate ? estimate(unit, target) : 0.0f;
    }
    std::function<float(Unit&, Unit*)> estimate;
};

float Distance(float ax, float ay, float bx, float by)
{
    return std::hypot(ax - bx, ay - by);
}

}  // namespace

class VehicleThreatResponseTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        PaintBuilder builder(20, 20);
        builder.AllLevels(2);
        map_ = LoadMap(builder.Take());
        smoke.map = map_.get();
        smoke.terrainAt = [](float, float) { return kPavedRoad; };
        smoke.battle = true;
        smoke.actionPhase = true;
        // No smoke unless a test asks for it: the searches then draw only
        // where they fail or escape at random.
        SetInt(kTableVehicles, kShermanV, vl::kCloseDefenceKind, 4, 0);
        ASSERT_TRUE(Reload());
    }

    WalledVehicle* Tank(float heading)
    {
        auto* v = Add(new WalledVehicle);
        v->InitFromType(kShermanV, kUsForce, 2, 200.0f, 200.0f, heading);
        return v;
    }

    ScriptedEnemy* Enemy(float px, float py)
    {
        auto* e = Add(new ScriptedEnemy);
        e->side = SideByte::kGerman;
        e->inPlay = true;
        e->x = px;
        e->y = py;
        return e;
    }

    SmokeServices smoke;
    std::unique_ptr<BattleMap> map_;
};

// --- The local route search

// Which tree wins, and what the path looks like. The vehicle stands at
// (200, 200); points 15 m apart run straight on or turn 30 degrees.
TEST_F(VehicleThreatResponseTest, TheSearchChoosesBetweenCoverAheadAndBehind)
{
    struct Case {
        const char* name;
        float heading;
        float bearing;  // to the threat
        bool preferReversing;
        std::function<bool(float, float)> open;
        std::function<bool(float, float)> safe;
        int32_t kind;
        int32_t points;
    };
    const Case cases[] = {
        // The straight-on child meets the wall, so the forward tree stays
        // empty; the way back reaches cover at its third level.
        {"wall ahead", 0.0f, 0.0f, false, [](float px, float) { return px < 205.0f; },
         [](float px, float) { return px < 160.0f; }, kMoveReverse, 3},
        // Cover 20 m to either side: both trees find it at level 3.
        {"same level facing the threat", 0.0f, 0.0f, false, nullptr,
         [](float, float py) { return std::fabs(py - 200.0f) > 20.0f; }, kMoveReverse, 3},
        {"same level, threat behind", 0.0f, 180.0f, false, nullptr,
         [](float, float py) { return std::fabs(py - 200.0f) > 20.0f; }, kMoveFast, 3},
        // Forward at level 2, backward at level 5.
        {"three levels earlier forward, threat behind", 0.0f, 180.0f, false, nullptr,
         [](float px, float) { return px >= 229.0f || px <= 128.0f; }, kMoveFast, 2},
        // Backward two levels earlier than forward.
        {"two levels earlier backward", 0.0f, 180.0f, false, nullptr,
         [](float px, float) { return px >= 259.0f || px <= 171.0f; }, kMoveReverse, 2},
        // Backward only one level earlier: forward still.
        {"one level earlier backward", 0.0f, 180.0f, false, nullptr,
         [](float px, float) { return px >= 244.0f || px <= 171.0f; }, kMoveFast, 3},
        {"one level earlier backward, prefer reversing", 0.0f, 180.0f, true, nullptr,
         [](float px, float) { return px >= 244.0f || px <= 171.0f; }, kMoveReverse, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalledVehicle* tank = Tank(c.heading);
        tank->open = c.open;
        tank->speed = 2.0f;
        tank->buttonedUp = true;
        ScriptedEnemy* enemy = Enemy(900.0f, 200.0f);
        enemy->reaches = [safe = c.safe](float px, float py) { return !safe(px, py); };
        const uint64_t draws = RandomStepCount();
        ASSERT_TRUE(tank->SearchLocalRoute(*enemy, false, c.preferReversing, c.bearing));
        EXPECT_EQ(RandomStepCount(), draws);
        ASSERT_EQ(tank->waypointCount, c.points);
        float fromX = tank->x;
        float fromY = tank->y;
        for (int32_t i = 0; i < c.points; ++i) {
            const Waypoint& w = tank->waypoints[i];
            EXPECT_EQ(w.moveKind, c.kind) << i;
            EXPECT_NEAR(Distance(fromX, fromY, w.x, w.y), 15.0f, 1e-3f) << i;
            EXPECT_EQ(w.secondKind, i == c.points - 1 ? 1 : 0) << i;
            EXPECT_EQ(tank->open ? tank->open(w.x, w.y) : true, true) << i;
            fromX = w.x;
            fromY = w.y;
        }
        EXPECT_TRUE(c.safe(fromX, fromY));
        // A change of direction stops the vehicle first.
        EXPECT_EQ(tank->speed, c.kind == kMoveReverse ? 0.0f : 2.0f);
        EXPECT_EQ(tank->heading, c.heading);
        EXPECT_EQ(tank->commandDelay, 0.0f);
    }
}

// The answers a search keeps for points it already asked about are the
// plain answers: on patchy ground with cover far off, where both trees grow
// to their full depth; where a minefield ahead drops the tank's waypoints in
// the middle of the search, after which its speed, no longer held to what it
// gains in a tick, looks far enough ahead to find the mines; where ground
// that a dropped waypoint closes is asked about again after the drop; and in
// a street where the search ends on a point it asked about before, so that
// what the speed rule leaves behind must be read again.
TEST_F(VehicleThreatResponseTest, TheSearchsKeptAnswersAreThePlainOnes)
{
    struct Case {
        const char* name;
        std::function<bool(Vehicle&, float, float)> open;
        std::function<bool(float, float)> safe;
        std::function<bool(float, float)> mines;
        int32_t waypointsLeft;
        uint64_t reusedAtLeast;
    };
    const auto nowhere = [](float, float) { return false; };
    const Case cases[] = {
        {"open ground, no cover", nullptr, nowhere, nullptr, 3, 5000},
        {"patches, cover far off",
         [](Vehicle&, float px, float py) {
             return (static_cast<int32_t>(px / 7.0f) + static_cast<int32_t>(py / 11.0f)) % 9 != 0;
         },
         [](float px, float) { return px < 110.0f; }, nullptr, 3, 400},
        {"a minefield ahead", nullptr, nowhere, [](float px, float) { return px > 260.0f; }, 0, 2000},
        // Each question south of 185 drops a waypoint; without waypoints
        // nothing east of 240 is open.
        {"ground that a drop closes",
         [](Vehicle& v, float px, float py) {
             if (py < 185.0f && v.waypointCount > 0)
                 --v.waypointCount;
             return v.waypointCount == 3 || px < 240.0f;
         },
         nowhere, nullptr, 0, 1000},
        // A street 20 m wide: the last point asked about was asked before.
        {"a narrow street", [](Vehicle&, float, float py) { return std::fabs(py - 200.0f) < 10.0f; }, nowhere,
         nullptr, 3, 100},
    };
    struct Outcome {
        RouteMemoCheck checked;
        int32_t waypointCount = 0;
        float probeX = 0.0f;
        float probeY = 0.0f;
        float groundFactor = 0.0f;
        Unit* contact = nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each search once as it runs and once checked, every kept answer
        // asked again plainly.
        const auto search = [&](bool checked) {
            const RouteMemoCheck saved = gRouteMemoCheck;
            gRouteMemoCheck = RouteMemoCheck{checked, 0, 0};
            gVehicleMineLookAhead = c.mines != nullptr;
            smoke.mines = c.mines;
            WalledVehicle* tank = Tank(0.0f);
            if (c.open)
                tank->open = [tank, open = c.open](float px, float py) { return open(*tank, px, py); };
            const float path[3] = {300.0f, 310.0f, c.mines != nullptr ? 320.0f : 150.0f};
            tank->waypointCount = 3;
            for (int32_t i = 0; i < 3; ++i) {
                tank->waypoints[i] = Waypoint{};
                tank->waypoints[i].x = path[i];
                tank->waypoints[i].y = 200.0f;
                tank->waypoints[i].moveKind = kMoveMove;
            }
            ScriptedEnemy* enemy = Enemy(900.0f, 200.0f);
            enemy->reaches = [safe = c.safe](float px, float py) { return !safe(px, py); };
            gSpeedProbeX = gSpeedProbeY = gLastGroundFactor = -1.0f;
            gContactUnit = enemy;
            tank->SearchLocalRoute(*enemy, false, false, 0.0f);
            Outcome outcome{gRouteMemoCheck, tank->waypointCount, gSpeedProbeX, gSpeedProbeY, gLastGroundFactor,
                            gContactUnit};
            gRouteMemoCheck = saved;
            // Out of the next search's way.
            tank->SetPosition(5000.0f, 5000.0f);
            enemy->inPlay = false;
            return outcome;
        };
        const Outcome plain = search(false);
        const Outcome checked = search(true);
        EXPECT_GE(checked.checked.reused, c.reusedAtLeast);
        EXPECT_EQ(checked.checked.mismatches, 0u);
        EXPECT_EQ(plain.waypointCount, c.waypointsLeft);
        EXPECT_EQ(checked.waypointCount, c.waypointsLeft);
        // The speed rule leaves its readings of the last point asked about.
        EXPECT_EQ(plain.probeX, checked.probeX);
        EXPECT_EQ(plain.probeY, checked.probeY);
        EXPECT_EQ(plain.groundFactor, checked.groundFactor);
        EXPECT_EQ(plain.contact, checked.contact);
    }
}

// Prefer reversing points the search along the bearing to the threat for
// its length; the vehicle faces as before afterwards, buttoned up.
TEST_F(VehicleThreatResponseTest, TheHeadingIsPutBackAfterASearchThatTurnedIt)
{
    WalledVehicle* tank = Tank(10.0f);
    tank->buttonedUp = false;
    ASSERT_TRUE(tank->HasHatches(nullptr));
    ScriptedEnemy* enemy = Enemy(900.0f, 400.0f);
    enemy->reaches = [](float px, float) { return px > 190.0f; };
    ASSERT_TRUE(tank->SearchLocalRoute(*enemy, false, true, 40.0f));
    EXPECT_EQ(tank->heading, 10.0f);
    EXPECT_TRUE(tank->buttonedUp);
    EXPECT_FALSE(smoke.searchActive);
    ASSERT_EQ(tank->waypointCount, 1);
    // The backward root pointed at 220 degrees, not 190.
    const float back = std::atan2(tank->waypoints[0].y - 200.0f, tank->waypoints[0].x - 200.0f);
    EXPECT_NEAR(back / kRadiansPerDegree + 360.0, 220.0, 1e-3);
    EXPECT_EQ(tank->waypoints[0].moveKind, kMoveReverse);
}

// Where the enemy reaches everything: a path is hurried along, a vehicle
// without one waits before it decides again, or escapes at random when it
// may.
TEST_F(VehicleThreatResponseTest, NothingSafeHurriesWaitsOrEscapes)
{
    WalledVehicle* tank = Tank(0.0f);
    ScriptedEnemy* enemy = Enemy(900.0f, 200.0f);
    {
        tank->waypointCount = 2;
        tank->waypoints[0] = Waypoint{};
        tank->waypoints[0].x = 260.0f;
        tank->waypoints[0].y = 200.0f;
        tank->waypoints[0].moveKind = kMoveMove;
        tank->waypoints[1] = tank->waypoints[0];
        tank->waypoints[1].x = 300.0f;
        const uint64_t draws = RandomStepCount();
        EXPECT_TRUE(tank->SearchLocalRoute(*enemy, false, false, 0.0f));
        EXPECT_EQ(RandomStepCount(), draws);
        EXPECT_EQ(tank->waypoints[0].moveKind, kMoveFast);
        EXPECT_EQ(tank->waypoints[1].moveKind, kMoveMove);
        EXPECT_EQ(tank->waypoints[1].secondKind, 1);
    }

    // A face point is no path to hurry along; without the fallback the
    // vehicle waits 240..479 ticks more, with it 360..599 when no escape is
    // open either.
    for (const int32_t points : {1, 0}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SetRandomSeed(seed);
            tank->waypointCount = points;
            tank->waypoints[0].moveKind = kMoveFace;
            tank->decisionCountdown = 100;
            EXPECT_FALSE(tank->SearchLocalRoute(*enemy, false, false, 0.0f));
            EXPECT_GE(tank->decisionCountdown - 100, 240) << seed;
            EXPECT_LE(tank->decisionCountdown - 100, 479) << seed;
        }
    }
    tank->open = [](float, float) { return false; };
    tank->waypointCount = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(seed);
        tank->decisionCountdown = 0;
        EXPECT_FALSE(tank->SearchLocalRoute(*enemy, true, false, 0.0f));
        EXPECT_GE(tank->decisionCountdown, 360) << seed;
        EXPECT_LE(tank->decisionCountdown, 599) << seed;
    }

    // The escape runs away from the enemy's side: forward from an enemy
    // behind, 80..120 m, or the first shorter try that is open.
    tank->open = nullptr;
    enemy->x = -500.0f;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed);
        tank->waypointCount = 0;
        tank->speed = 0.0f;
        ASSERT_TRUE(tank->SearchLocalRoute(*enemy, true, false, 180.0f));
        ASSERT_EQ(tank->waypointCount, 1);
        const Waypoint& w = tank->waypoints[0];
        EXPECT_EQ(w.moveKind, kMoveFast);
        EXPECT_EQ(w.secondKind, 1);
        EXPECT_FLOAT_EQ(w.y, 200.0f);
        EXPECT_GE(w.x - 200.0f, 80.0f);
        EXPECT_LT(w.x - 200.0f, 120.0f);
    }
    // An enemy ahead and open ground only close behind: the distance
    // shrinks by a quarter a try until it fits.
    enemy->x = 900.0f;
    tank->open = [](float px, float) { return px > 150.0f; };
    tank->waypointCount = 0;
    ASSERT_TRUE(tank->SearchLocalRoute(*enemy, true, false, 0.0f));
    ASSERT_EQ(tank->waypointCount, 1);
    EXPECT_EQ(tank->waypoints[0].moveKind, kMoveReverse);
    EXPECT_GT(tank->waypoints[0].x, 150.0f);
    EXPECT_LE(tank->waypoints[0].x, 200.0f - 0.75f * 50.0f);
}

// Smoke goes down before the search, 25 m along the turret for the
// discharger, and never inside a building.
TEST_F(VehicleThreatResponseTest, SmokeBeforeTheSearchButNeverInABuilding)
{
    SetInt(kTableVehicles, kShermanV, vl::kCloseDefenceKind, 4, 2);
    ASSERT_TRUE(Reload());
    WalledVehicle* tank = Tank(0.0f);
    tank->turretBearing = 90.0f;
    ScriptedEnemy* enemy = Enemy(900.0f, 200.0f);
    enemy->reaches = [](float px, float) { return px > 160.0f; };
    constexpr int32_t kSearches = 40;
    for (int32_t i = 0; i < kSearches; ++i)
        tank->SearchLocalRoute(*enemy, false, false, 0.0f);
    // 0.7 of the searches lay smoke.
    EXPECT_GT(smoke.smoke.size(), 18u);
    EXPECT_LT(smoke.smoke.size(), 38u);
    for (const auto& [px, py] : smoke.smoke) {
        EXPECT_NEAR(px, 200.0f, 1e-3f);
        EXPECT_NEAR(py, 225.0f, 1e-3f);
    }
    smoke.smoke.clear();
    smoke.terrainAt = [](float, float py) { return py > 222.0f ? kBuilding : kPavedRoad; };
    const uint64_t draws = RandomStepCount();
    for (int32_t i = 0; i < kSearches; ++i)
        tank->SearchLocalRoute(*enemy, false, false, 0.0f);
    EXPECT_TRUE(smoke.smoke.empty());
    // The chance is still drawn for each search, two generator steps.
    EXPECT_EQ(RandomStepCount(), draws + 2 * kSearches);
}

// The other dischargers: a kind-3 one lays its smoke 10 m toward the enemy,
// any kind but 2 and 3 at the vehicle itself.
TEST_F(VehicleThreatResponseTest, SmokeGoesTowardTheEnemyOrOnTheVehicle)
{
    struct Case {
        int32_t kind;
        float x, y;
    } const cases[] = {{3, 206.0f, 208.0f}, {1, 200.0f, 200.0f}, {5, 200.0f, 200.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetInt(kTableVehicles, kShermanV, vl::kCloseDefenceKind, 4, c.kind);
        ASSERT_TRUE(Reload());
        WalledVehicle* tank = Tank(0.0f);
        tank->turretBearing = 90.0f;  // the turret plays no part
        ScriptedEnemy* enemy = Enemy(500.0f, 600.0f);
        enemy->reaches = [](float px, float) { return px > 160.0f; };
        smoke.smoke.clear();
        for (int32_t i = 0; i < 20; ++i)
            tank->SearchLocalRoute(*enemy, false, false, 0.0f);
        ASSERT_GT(smoke.smoke.size(), 2u);
        for (const auto& [px, py] : smoke.smoke) {
            EXPECT_NEAR(px, c.x, 1e-3f);
            EXPECT_NEAR(py, c.y, 1e-3f);
        }
        tank->inPlay = false;
        enemy->inPlay = false;
    }
}

// --- The threat response

class VehicleThreatDecisionTest : public VehicleThreatResponseTest {
protected:
    void SetUp() override
    {
        VehicleThreatResponseTest::SetUp();
        tank = Tank(90.0f);
        tank->buttonedUp = false;
        enemy = Add(new Vehicle);
        enemy->InitFromType(kPanzerIvH, kGermanForce, 2, 380.0f, 200.0f, 180.0f);
        enemy->spotLevel = kSpotIdentified;
        enemy->target = tank;
        hooks.estimate = [this](Unit& shooter, Unit* aimedAt) -> float {
            if (&shooter == tank)
                return 0.1f;
            if (&shooter == enemy && aimedAt == tank)
                return threatFacing && std::fabs(tank->heading) < 1.0f ? 0.05f : 1.0f;
            return 0.0f;
        };
    }

    WalledVehicle* tank = nullptr;
    Vehicle* enemy = nullptr;
    EstimateHooks hooks;
    // The threat's fire is felt only on the flank.
    bool threatFacing = true;
};

// Outgunned, with no other threat once it faces this one, the tank turns to
// face instead of running for cover; with its gun to the rear it does
// neither; when facing would not help it searches.
TEST_F(VehicleThreatDecisionTest, AnOutgunnedTankFacesTheThreatInsteadOfSearching)
{
    const uint64_t searches = GetUnitServices().VehicleCounts().routeSearches;
    tank->ReactToThreats();
    EXPECT_EQ(GetUnitServices().VehicleCounts().routeSearches, searches);
    ASSERT_EQ(tank->waypointCount, 1);
    EXPECT_EQ(tank->waypoints[0].moveKind, kMoveFace);
    EXPECT_EQ(tank->waypoints[0].x, enemy->x);
    EXPECT_EQ(tank->waypoints[0].y, enemy->y);
    // The decision saw the tank buttoned up and gave it back as it was.
    EXPECT_FALSE(tank->buttonedUp);

    tank->waypointCount = 0;
    SetInt(kTableVehicles, kShermanV, vl::kMountDirection, 2, -1);
    ASSERT_TRUE(Reload());
    tank->ReactToThreats();
    EXPECT_EQ(tank->waypointCount, 0);
    EXPECT_EQ(GetUnitServices().VehicleCounts().routeSearches, searches);

    SetInt(kTableVehicles, kShermanV, vl::kMountDirection, 2, 0);
    ASSERT_TRUE(Reload());
    threatFacing = false;
    tank->ReactToThreats();
    EXPECT_EQ(GetUnitServices().VehicleCounts().routeSearches, searches + 1);
    EXPECT_EQ(tank->heading, 90.0f);
}

// An observer whose fire falls 40 m from a halted open-topped vehicle sends
// it 30..60 m off, within 30 degrees of its heading.
TEST_F(VehicleThreatDecisionTest, AnObserverNearByMovesAHaltedOpenVehicleOn)
{
    auto* carrier = Add(new Vehicle);
    carrier->InitFromType(kSdKfz251, kUsForce, 2, 300.0f, 300.0f, 0.0f);
    ASSERT_NE(carrier->RoofOpenness(0), 0);
    enemy->inPlay = false;
    ScriptedEnemy* observer = Enemy(390.0f, 390.0f);
    observer->observer = true;
    observer->ammunition[0] = 1;
    observer->areaFire = true;
    observer->areaX = 340.0f;
    observer->areaY = 300.0f;
    observer->aimTime = 0.0f;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed);
        carrier->waypointCount = 0;
        carrier->ReactToThreats();
        ASSERT_EQ(carrier->waypointCount, 1) << seed;
        const Waypoint& w = carrier->waypoints[0];
        EXPECT_EQ(w.moveKind, kMoveFast);
        const float d = Distance(carrier->x, carrier->y, w.x, w.y);
        EXPECT_GE(d, 30.0f);
        EXPECT_LE(d, 60.0f);
        EXPECT_LE(std::fabs(std::atan2(w.y - carrier->y, w.x - carrier->x)), 30.0 * kRadiansPerDegree + 1e-6);
    }
    // Beyond 50 m it is no threat.
    observer->areaX = 351.0f;
    carrier->waypointCount = 0;
    carrier->ReactToThreats();
    EXPECT_EQ(carrier->waypointCount, 0);
}
