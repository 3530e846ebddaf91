// The movement step, corners, coasting and bogging; the turret's limits and
// return to rest, the stun timers, bail-out and close defence of the
// per-tick behaviour; turn start.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "foundation/random.h"
#include "game/database_layout.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

namespace vl = dblayout::vehicle;
using dblayout::kTableVehicles;


}  // namespace

class VehicleMovementTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        PaintBuilder builder(10, 10);
        builder.AllLevels(2);
        UseMap(builder);
        services.terrainAt = [](float, float) { return kPavedRoad; };
        services.battle = true;
        services.actionPhase = true;
    }

    Vehicle* Make(int32_t type, int32_t force = kUsForce, float px = 100.0f, float py = 100.0f, float heading = 0.0f)
    {
        auto* v = Add(new Vehicle);
        v->InitFromType(type, force, 2, px, py, heading);
        return v;
    }

    static void Point(Unit& v, int32_t index, float px, float py, int32_t moveKind)
    {
        Waypoint& w = v.waypoints[index];
        w = Waypoint{};
        w.x = px;
        w.y = py;
        w.moveKind = moveKind;
        if (v.waypointCount <= index)
            v.waypointCount = index + 1;
    }
};

// At a hairpin the half angle is held above 0: the rule gives its limit,
// a turn that starts about 4.5 m before the point; nothing is NaN.
TEST_F(VehicleMovementTest, AHairpinCornerIsCutWithinItsLimitAndNothingIsNaN)
{
    Vehicle* tank = Make(kShermanV);
    tank->speed = 0.2f;
    for (const float distance : {4.0f, 5.5f}) {
        tank->waypointCount = 0;
        Point(*tank, 0, 100.0f + distance, 100.0f, kMoveFast);
        Point(*tank, 1, 90.0f, 100.0f, kMoveFast);
        tank->speed = 0.2f;
        const bool cut = tank->CutCorner();
        EXPECT_FALSE(std::isnan(tank->speed));
        if (distance < 4.5f) {
            EXPECT_TRUE(cut);
            EXPECT_EQ(tank->waypointCount, 1);
            EXPECT_GT(tank->speed, 0.0f);
            EXPECT_LT(tank->speed, 1e-4f);
        } else {
            EXPECT_FALSE(cut);
            EXPECT_EQ(tank->waypointCount, 2);
            EXPECT_EQ(tank->speed, 0.2f);
        }
    }
    // Straight on there is no corner to cut; a hull that cannot turn cuts
    // none either.
    tank->waypointCount = 0;
    Point(*tank, 0, 104.0f, 100.0f, kMoveFast);
    Point(*tank, 1, 150.0f, 100.0f, kMoveFast);
    EXPECT_FALSE(tank->CutCorner());
    Point(*tank, 1, 104.0f, 130.0f, kMoveFast);
    tank->immobilised = true;
    EXPECT_FALSE(tank->CutCorner());
    EXPECT_EQ(tank->speed, 0.2f);
    EXPECT_EQ(tank->waypointCount, 2);
}

TEST_F(VehicleMovementTest, ARightAngleCornerIsCutByFittingTheSpeedToTheRemainingRun)
{
    Vehicle* tank = Make(kShermanV);
    Point(*tank, 0, 102.0f, 100.0f, kMoveFast);
    Point(*tank, 1, 102.0f, 150.0f, kMoveFast);
    tank->speed = 0.25f;
    ASSERT_TRUE(tank->CutCorner());
    EXPECT_EQ(tank->waypointCount, 1);
    // 2 m left at a right angle: the speed that just turns in it, less a
    // tenth.
    const double expected = 2.0 * tank->TurnRate() * (3.14159265358979 / 180.0) * 0.9;
    EXPECT_NEAR(tank->speed, expected, 1e-5);
    // A vehicle already that slow drives on to the point.
    tank->waypointCount = 0;
    Point(*tank, 0, 102.0f, 100.0f, kMoveFast);
    Point(*tank, 1, 102.0f, 150.0f, kMoveFast);
    tank->speed = 0.001f;
    EXPECT_FALSE(tank->CutCorner());
}

// The movement step reuses the rate the corner rule asked: a refused corner
// leaves the vehicle as it was and reports the plain rate; out of reach the
// rate is not asked at all.
TEST_F(VehicleMovementTest, ARefusedCornerLeavesTheVehicleAsItWasAndReportsThePlainRate)
{
    Vehicle* tank = Make(kShermanV);
    int32_t asked = 0;
    int32_t cut = 0;
    for (const float distance : {1.0f, 2.5f, 4.0f, 5.9f, 6.0f, 6.1f, 12.0f})
        for (const float turn : {0.0f, 30.0f, 90.0f, 150.0f, 180.0f})
            for (const float speed : {0.0f, 0.05f, 0.25f})
                for (const bool reverse : {false, true}) {
                    tank->x = 100.0f;
                    tank->y = 100.0f;
                    tank->heading = 0.0f;
                    tank->speed = reverse ? -speed : speed;
                    tank->waypointCount = 0;
                    const int32_t kind = reverse ? kMoveReverse : kMoveFast;
                    const double a = turn * 3.14159265358979 / 180.0;
                    Point(*tank, 0, 100.0f + distance, 100.0f, kind);
                    Point(*tank, 1, static_cast<float>(100.0f + distance + 20.0 * std::cos(a)),
                          static_cast<float>(100.0 + 20.0 * std::sin(a)), kind);
                    const float plainRate = tank->TurnRate();
                    std::optional<float> rate;
                    if (tank->CutCorner(&rate)) {
                        ++cut;
                        continue;
                    }
                    SCOPED_TRACE(testing::Message() << distance << " m, " << turn << " deg, speed " << speed
                                                    << (reverse ? " reversing" : ""));
                    EXPECT_EQ(tank->speed, reverse ? -speed : speed);
                    EXPECT_EQ(tank->waypointCount, 2);
                    EXPECT_EQ(tank->waypoints[0].x, 100.0f + distance);
                    if (rate.has_value()) {
                        ++asked;
                        EXPECT_EQ(*rate, plainRate);
                    } else {
                        EXPECT_GT(distance, 6.0f);
                    }
                }
    EXPECT_GT(asked, 20);
    EXPECT_GT(cut, 5);
}

// The arrival test, the exact placement, and the stop between forward and
// reverse legs.
TEST_F(VehicleMovementTest, ArrivalPlacesTheVehicleOnThePointAndStopsBeforeReversing)
{
    SetInt(kTableVehicles, kShermanV, vl::kTopSpeed, 2, 50);
    ASSERT_TRUE(Reload());
    Vehicle* tank = Make(kShermanV);
    tank->speed = 0.5f;
    Point(*tank, 0, 100.52f, 100.0f, kMoveFast);
    Point(*tank, 1, 90.0f, 100.0f, kMoveReverse);
    tank->MoveStep();
    EXPECT_EQ(tank->x, 100.52f);
    EXPECT_EQ(tank->y, 100.0f);
    EXPECT_EQ(tank->waypointCount, 1);
    EXPECT_EQ(tank->speed, 0.0f);
    // Two reverse legs in a row keep the speed: the reverse cap of
    // 0.27 x 40 mph, not a stop.
    tank->speed = -0.5f;
    tank->waypointCount = 0;
    Point(*tank, 0, tank->x - 0.1f, 100.0f, kMoveReverse);
    Point(*tank, 1, 50.0f, 100.0f, kMoveReverse);
    tank->MoveStep();
    EXPECT_EQ(tank->waypointCount, 1);
    EXPECT_NEAR(tank->speed, -0.27 * 40.0 * 0.4473 * 0.025, 1e-5);
}

TEST_F(VehicleMovementTest, AFacePointTurnsTheHullAndIsConsumedOnceTheTurnStops)
{
    Vehicle* tank = Make(kShermanV);
    Point(*tank, 0, 100.0f, 150.0f, kMoveFace);
    tank->MoveStep();
    EXPECT_EQ(tank->speed, 0.0f);
    EXPECT_GT(tank->turnRate, 0.0f);
    EXPECT_EQ(tank->waypointCount, 1);
    for (int32_t i = 0; i < 2000 && tank->waypointCount > 0; ++i) {
        tank->heading = NormaliseHeading(tank->heading + tank->turnRate);
        tank->MoveStep();
    }
    EXPECT_EQ(tank->waypointCount, 0);
    EXPECT_EQ(tank->x, 100.0f);
    EXPECT_NEAR(tank->heading, 90.0f, 0.03f);
}

TEST_F(VehicleMovementTest, ACoastingVehicleSlowsByItsClassAndItsTurnDecays)
{
    Vehicle* tank = Make(kShermanV);
    tank->speed = 0.1f;
    tank->turnRate = 1.0f;
    tank->AdvanceMotion();
    EXPECT_FLOAT_EQ(tank->speed, 0.1f - 0.000375f * 1.4f);
    EXPECT_FLOAT_EQ(tank->turnRate, 0.988f);
    EXPECT_GT(tank->x, 100.0f);
    tank->speed = -0.1f;
    tank->AdvanceMotion();
    EXPECT_FLOAT_EQ(tank->speed, -(0.1f - 0.000375f * 1.4f));
    SetInt(kTableVehicles, kShermanV, vl::kTypeClass, 4, 3);
    ASSERT_TRUE(Reload());
    tank->speed = 0.1f;
    tank->AdvanceMotion();
    EXPECT_FLOAT_EQ(tank->speed, 0.1f - 0.000375f);
    // Run down to a stop, the turn with it.
    tank->speed = 0.0003f;
    tank->AdvanceMotion();
    EXPECT_EQ(tank->speed, 0.0f);
    EXPECT_EQ(tank->turnRate, 0.0f);
}

TEST_F(VehicleMovementTest, TheBogChanceGrowsWithSpeedOnSoftGround)
{
    EXPECT_NEAR(BogChancePerTick(0.1f, 0.1f), 4.784e-4, 1e-6);
    EXPECT_LE(BogChancePerTick(0.3f, 0.445f), 0.0);
    EXPECT_LE(BogChancePerTick(0.3f, 1.0f), 0.0);
    EXPECT_NEAR(BogChancePerTick(-0.2f, 0.1f), 2.0 * 4.784e-4, 2e-6);
}

// Out of a bog a vehicle frees itself or is stuck for good at 0.00055 a
// tick: about 73 percent within one turn.
TEST_F(VehicleMovementTest, ABogIsResolvedWithinATurnAboutSeventyThreeTimesInAHundred)
{
    Vehicle* tank = Make(kShermanV);
    constexpr int32_t kTrials = 2000;
    int32_t resolved = 0;
    int32_t immobilised = 0;
    SetRandomSeed(31);
    for (int32_t trial = 0; trial < kTrials; ++trial) {
        tank->bogged = true;
        tank->immobilised = false;
        for (int32_t tick = 0; tick < 2400 && tank->bogged && !tank->immobilised; ++tick)
            tank->CheckBogged();
        if (!tank->bogged || tank->immobilised)
            ++resolved;
        if (tank->immobilised)
            ++immobilised;
    }
    EXPECT_NEAR(resolved / static_cast<double>(kTrials), 0.733, 0.03);
    EXPECT_NEAR(immobilised / static_cast<double>(resolved), 1.0 / 3.0, 0.04);
    // A vehicle that is not bogged draws nothing.
    tank->bogged = false;
    const uint64_t before = RandomStepCount();
    tank->CheckBogged();
    EXPECT_EQ(RandomStepCount(), before);
}

// --- Turret, stun and turn start

TEST_F(VehicleMovementTest, TheTurretKeepsWithinItsMountsLimits)
{
    Vehicle* gun = Make(kShermanV);
    SetInt(kTableVehicles, kShermanV, vl::kMountDirection, 2, 15);
    SetInt(kTableVehicles, kShermanV, vl::kMountArcMinus, 2, 15);
    ASSERT_TRUE(Reload());
    gun->turretBearing = 14.0f;
    gun->turretTurnStep = 2.0f;
    gun->ApplyTurretTraverse();
    EXPECT_EQ(gun->turretBearing, 15.0f);
    EXPECT_EQ(gun->turretTurnStep, 0.0f);
    gun->turretBearing = -14.0f;
    gun->turretTurnStep = -2.0f;
    gun->ApplyTurretTraverse();
    EXPECT_EQ(gun->turretBearing, -15.0f);

    // A gun facing the rear keeps to 150..180 and -180..-150.
    SetInt(kTableVehicles, kShermanV, vl::kMountDirection, 2, -30);
    SetInt(kTableVehicles, kShermanV, vl::kMountArcMinus, 2, -30);
    ASSERT_TRUE(Reload());
    const struct {
        float from;
        float step;
        float to;
    } cases[] = {{152.0f, -3.0f, 150.0f}, {-152.0f, 3.0f, -150.0f}, {170.0f, 5.0f, 175.0f},
                 {178.0f, 5.0f, -177.0f}, {100.0f, 0.0f, 150.0f},  {-100.0f, 0.0f, -150.0f}};
    for (const auto& c : cases) {
        gun->turretBearing = c.from;
        gun->turretTurnStep = c.step;
        gun->ApplyTurretTraverse();
        EXPECT_FLOAT_EQ(gun->turretBearing, c.to) << "from " << c.from;
    }
}

TEST_F(VehicleMovementTest, TheGunCrewShakesOffItsShockOnlyWithTwoMenLeft)
{
    Vehicle* tank = Make(kShermanV);
    tank->inPlay = true;
    tank->gunCrewShock = 1.0f;
    tank->driverShock = 1.0f;
    tank->casualties = tank->Type().crewSize - 1;
    tank->Behave();
    EXPECT_EQ(tank->gunCrewShock, 1.0f);
    EXPECT_FLOAT_EQ(tank->driverShock, 0.975f);
    tank->casualties = 0;
    tank->Behave();
    EXPECT_FLOAT_EQ(tank->gunCrewShock, 0.975f);
}

TEST_F(VehicleMovementTest, TurnStartDrawsTheTimersAndFinishesTheStraightRun)
{
    Vehicle* tank = Make(kShermanV);
    tank->detourTried = true;
    tank->speed = 0.25f;
    Point(*tank, 0, 100.0f, 150.0f, kMoveFast);
    tank->BeginTurn();
    EXPECT_FALSE(tank->detourTried);
    EXPECT_EQ(tank->activeMgId, kSmallArmsNone);
    EXPECT_GE(tank->closeDefenceTimer, 0);
    EXPECT_LT(tank->closeDefenceTimer, 1200);
    EXPECT_GE(tank->motorSoundTimer, 0);
    EXPECT_LT(tank->motorSoundTimer, 40);
    ASSERT_EQ(tank->waypointCount, 2);
    EXPECT_FLOAT_EQ(tank->waypoints[0].x, 100.25f);
    EXPECT_FLOAT_EQ(tank->waypoints[0].y, 100.0f);
    EXPECT_EQ(tank->waypoints[1].y, 150.0f);
    // A vehicle that was turning at the end of the last turn does not.
    tank->turningWhileMoving = true;
    tank->BeginTurn();
    EXPECT_EQ(tank->waypointCount, 2);
}

TEST_F(VehicleMovementTest, CloseDefenceNeverLandsWithinFourMetresOfTheVehicle)
{
    SetInt(kTableVehicles, kPanzerIvH, vl::kCloseDefenceKind, 4, 3);
    ASSERT_TRUE(Reload());
    Vehicle* tank = Make(kPanzerIvH, kGermanForce);
    tank->buttonedUp = true;
    auto* team = Add(new Infantry);
    team->InitFromType(kRifleSquad, kUsForce, 2, 101.0f, 101.0f, 0.0f);
    team->spotLevel = kSpotSeen;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SetRandomSeed(seed);
        services.effects.clear();
        tank->FireCloseDefence();
        ASSERT_EQ(services.effects.size(), 1u);
        const ScheduledEffect& e = *services.effects[0];
        EXPECT_FALSE(std::fabs(e.impactPoint[0] - tank->x) < 4.0f && std::fabs(e.impactPoint[1] - tank->y) < 4.0f);
        EXPECT_EQ(e.dueTick, services.tick + 80);
        EXPECT_EQ(e.weapon, 96);
    }
    // Nobody within 25 m: nothing.
    team->x = 130.0f;
    services.effects.clear();
    tank->FireCloseDefence();
    EXPECT_TRUE(services.effects.empty());
}

// The probe of the path ahead sees through vehicles under way, which will
// have moved on, but not through a halted one; its flag is down after it.
TEST_F(VehicleMovementTest, ThePathProbeSeesThroughVehiclesUnderWayOnly)
{
    Vehicle* tank = Make(kShermanV);
    Vehicle* other = Make(kShermanV, kUsForce, 125.0f, 100.0f, 0.0f);
    // 25 m along an 80 m leg: the probe falls on the other vehicle.
    const auto probe = [&] {
        tank->speed = 1.0f;
        tank->waypointCount = 0;
        Point(*tank, 0, 180.0f, 100.0f, kMoveFast);
        tank->pathFlag = 1;
        tank->CheckPathAhead();
        EXPECT_FALSE(tank->probingPathAhead);
        return tank->pathFlag;
    };
    Point(*other, 0, 300.0f, 100.0f, kMoveFast);
    EXPECT_EQ(probe(), 1);
    other->waypointCount = 0;
    EXPECT_EQ(probe(), 0);
}
