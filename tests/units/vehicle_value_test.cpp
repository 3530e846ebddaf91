// The vehicle's point value and its part in spotting: signature, sighting
// distance, the observer's scaling and the levels it passes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "foundation/random.h"
#include "game/database_layout.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/database_records.h"
#include "units/unit_globals.h"
#include "units/vehicle/vehicle.h"

namespace {

namespace vl = dblayout::vehicle;
using dblayout::kTableVehicles;


class FogServices : public FakeUnitServices {
public:
    int32_t Option(int32_t which) override { return which == kOptionUncertainty ? fog : 0; }
    // Partial: "none" would identify everyone at the first spotting pass.
    int32_t fog = 1;
};

class VehicleValueTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        PaintBuilder b(40, 10);
        b.AllLevels(2);
        map_ = &UseMap(b);
        fog.map = map_;
    }

    Vehicle* Make(int32_t type, float heading = 0.0f)
    {
        auto* v = Add(new Vehicle);
        v->InitFromType(type, kForceGermanArmy, 2, 100.0f, 100.0f, heading);
        v->inPlay = true;
        return v;
    }

    FogServices fog;
    BattleMap* map_ = nullptr;
};

TEST_F(VehicleValueTest, ArmourAndAmmunitionFactors)
{
    struct Case {
        float score, expected;
    } const cases[] = {{0, 1.15f}, {55, 1.2941f}, {55.01f, 1.2860f}, {100, 1.8804f}, {225, 2.6041f}, {400, 2.6041f}};
    for (const Case& c : cases)
        EXPECT_NEAR(ArmourScoreFactor(c.score), c.expected, 2e-4) << c.score;
    EXPECT_FLOAT_EQ(MgLoadSaturation(50), 0.578125f);
    EXPECT_FLOAT_EQ(MgLoadSaturation(0), 0.0f);
    EXPECT_FLOAT_EQ(MgLoadSaturation(200), 1.0f);
}

TEST_F(VehicleValueTest, ValueEstimates)
{
    // A boat is worth 10 whatever its record says.
    SetInt(kTableVehicles, kOpelBlitz, vl::kTypeClass, 4, 5);
    ASSERT_TRUE(Reload());
    EXPECT_EQ(Make(kOpelBlitz)->EstimateValue(true, nullptr), 10.0f);
    SetInt(kTableVehicles, kOpelBlitz, vl::kTypeClass, 4, 1);
    ASSERT_TRUE(Reload());

    // The tank's value ignores its turret and tilt, and leaves them as they
    // were; the fresh vehicle of the flag costs its own draws and gives the
    // same rate of fire as an untouched one.
    Vehicle* tank = Make(kPanzerIvH, 30.0f);
    const float plain = tank->EstimateValue(false, nullptr);
    EXPECT_GT(plain, 15.0f);
    tank->turretBearing = 75.0f;
    tank->pitch = 6.0f;
    tank->roll = -3.0f;
    EXPECT_FLOAT_EQ(tank->EstimateValue(false, nullptr), plain);
    EXPECT_EQ(tank->turretBearing, 75.0f);
    EXPECT_EQ(tank->pitch, 6.0f);
    EXPECT_EQ(tank->roll, -3.0f);
    const uint32_t seed = GetRandomSeed();
    EXPECT_FLOAT_EQ(tank->EstimateValue(true, nullptr), plain);
    const uint32_t afterEstimate = GetRandomSeed();
    SetRandomSeed(seed);
    Keep(new Vehicle)->InitFromType(kPanzerIvH, tank->forceCode, tank->experience, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(GetRandomSeed(), afterEstimate);

    // More armour is worth more; a casemate is priced without its armour,
    // and an unarmoured truck without its silhouette.
    const float casemate = Make(kCasemate88)->EstimateValue(false, nullptr);
    const float truck = Make(kOpelBlitz)->EstimateValue(false, nullptr);
    SetInt(kTableVehicles, kPanzerIvH, vl::kPlates + 4, 2, 120);
    SetInt(kTableVehicles, kCasemate88, vl::kPlates + 4, 2, 20);
    SetInt(kTableVehicles, kOpelBlitz, vl::kSilhouette, 4, 0x40000000);  // 2.0f
    ASSERT_TRUE(Reload());
    EXPECT_GT(tank->EstimateValue(false, nullptr), plain);
    EXPECT_FLOAT_EQ(Make(kCasemate88)->EstimateValue(false, nullptr), casemate);
    EXPECT_FLOAT_EQ(Make(kOpelBlitz)->EstimateValue(false, nullptr), truck);
}

// The armour survey is remembered by type and bearings: whether a value
// comes from memory (after other vehicles of the type, or asked again) or is
// worked out afresh after the tables were reloaded, it is the same to the bit.
TEST_F(VehicleValueTest, RememberedArmourSurveysGiveTheSameValue)
{
    for (float heading : {0.0f, 30.0f, 90.0f, 137.5f, 271.3f}) {
        for (int32_t type : {kPanzerIvH, kShermanV, kOpelBlitz}) {
            Make(type, heading)->EstimateValue(false, nullptr);
            Vehicle* v = Make(type, heading);
            v->x = 100.0f + heading;
            v->y = 150.0f;
            const float remembered = v->EstimateValue(false, nullptr);
            ASSERT_TRUE(Reload());
            const float fresh = v->EstimateValue(false, nullptr);
            EXPECT_EQ(remembered, fresh) << type << " at " << heading;
            EXPECT_EQ(v->EstimateValue(true, nullptr), fresh) << type << " at " << heading;
        }
    }
}

// The survey is remembered by where a vehicle of the type stands and faces:
// the same value whatever its turret and tilt, from memory or worked out
// afresh after the tables were reloaded, at places a hair apart too.
TEST_F(VehicleValueTest, SurveysRememberedByPlace)
{
    struct Place {
        float x, y, heading;
    } const places[] = {{100, 100, 0},          {100, 100, 0.0001f},      {1.0e6f, 1.0e6f, 10.0f},
                        {1.0e6f, 3.0e6f, 10.0f}, {1.0e6f, 1.0e6f, 33.3f}, {100, 100, 0}};
    float first[std::size(places)];
    for (int32_t round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(places); ++i) {
            Vehicle* v = Make(kPanzerIvH, places[i].heading);
            v->x = places[i].x;
            v->y = places[i].y;
            v->turretBearing = 40.0f * static_cast<float>(i);
            v->pitch = static_cast<float>(round);
            const float value = v->EstimateValue(false, nullptr);
            if (round == 0)
                first[i] = value;
            EXPECT_EQ(value, first[i]) << i << " round " << round;
        }
        if (round == 0) {
            ASSERT_TRUE(Reload());
        }
    }
    EXPECT_EQ(first[5], first[0]);
    // Far out the survey's points are rounded apart.
    EXPECT_NE(first[2], first[0]);
    EXPECT_NE(first[3], first[2]);
}

// The fresh vehicle's rate of fire is remembered with the generator steps
// that making one takes. Asked again, or with another date, experience rule
// or vehicle, the value and the steps are those of a vehicle made for the
// question: the vehicle's own rate, and its own steps.
TEST_F(VehicleValueTest, RememberedFreshVehiclesTakeTheirDraws)
{
    struct Case {
        int32_t type, force, experience, date, bonus, playerMode, localSide;
    } const cases[] = {
        {kPanzerIvH, kForceGermanArmy, 2, 4406, 0, 1, 0},
        {kPanzerIvH, kForceGermanArmy, 2, 4406, 0, 1, 0},
        {kPanzerIvH, kForceGermanArmy, 5, 4406, 0, 1, 0},
        {kPanzerIvH, kForceGermanArmy, 2, 4501, 0, 1, 0},
        // Below 0 the reaction delay draws nothing, unless the computer's
        // bonus lifts the level of a vehicle that is not the player's.
        {kPanzerIvH, kForceGermanArmy, -1, 4406, 0, 1, 1},
        {kPanzerIvH, kForceGermanArmy, -1, 4406, 3, 1, 1},
        {kPanzerIvH, kForceGermanArmy, -1, 4406, 3, 2, 1},
        {kPanzerIvH, kForceGermanArmy, -1, 4406, 3, 1, 0},
        {kShermanV, kForceUsArmy, 2, 4406, 0, 1, 0},
        {kShermanV, kForceUsArmy, 0, 4501, 0, 1, 0},
        {kCasemate88, kForceGermanArmy, 3, 4406, 0, 1, 0},
        {kPanzerIvH, kForceGermanArmy, 2, 4406, 0, 1, 0},
    };
    uint64_t fewest = ~uint64_t{0};
    uint64_t most = 0;
    for (int32_t round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            fog.date = c.date;
            fog.experienceBonus = c.bonus;
            fog.playerMode = c.playerMode;
            fog.localSide = c.localSide;
            auto* v = Add(new Vehicle);
            v->InitFromType(c.type, c.force, c.experience, 100.0f, 100.0f, 0.0f);
            v->inPlay = true;
            uint64_t before = RandomStepCount();
            const float own = v->EstimateValue(false, nullptr);
            const uint64_t ownSteps = RandomStepCount() - before;
            before = RandomStepCount();
            EXPECT_EQ(v->EstimateValue(true, nullptr), own) << c.type << " " << c.experience;
            const uint64_t freshSteps = RandomStepCount() - before;
            before = RandomStepCount();
            Keep(new Vehicle)->InitFromType(c.type, c.force, c.experience, 0.0f, 0.0f, 0.0f);
            const uint64_t makingSteps = RandomStepCount() - before;
            EXPECT_EQ(freshSteps, ownSteps + makingSteps) << c.type << " " << c.experience << " " << c.bonus;
            fewest = std::min(fewest, makingSteps);
            most = std::max(most, makingSteps);
        }
    }
    EXPECT_LT(fewest, most);
}

TEST_F(VehicleValueTest, SignatureByMotion)
{
    Vehicle* v = Make(kPanzerIvH);
    EXPECT_EQ(v->HearingRadius(), 60.0f);
    v->turretTurnStep = 0.35f;
    EXPECT_EQ(v->HearingRadius(), 90.0f);
    v->turnRate = 1.0f;
    EXPECT_EQ(v->HearingRadius(), 120.0f);
    struct Case {
        int32_t move;
        float radius;
    } const cases[] = {{1, 160.0f}, {9, 160.0f}, {3, 300.0f}, {2, 220.0f}, {-1, 220.0f}};
    for (const Case& c : cases) {
        v->waypointCount = 1;
        v->waypoints[0].moveKind = c.move;
        EXPECT_EQ(v->HearingRadius(), c.radius) << c.move;
    }
    v->commandDelay = 1.0f;
    EXPECT_EQ(v->HearingRadius(), 120.0f);  // not under way yet

    const float open = v->SignatureStrength();
    EXPECT_FLOAT_EQ(open, std::sqrt(v->Type().silhouette));
    v->dugIn = true;
    EXPECT_FLOAT_EQ(v->SignatureStrength(), open * 0.5f);
}

// With nothing seen (visibility limit 0) the level comes from hearing alone:
// the radius follows the motion, the observer's open hatches keep 0.9 of it.
// At the last known position the vehicle counts as still and pathless, and
// nothing it moved for the question stays moved.
TEST_F(VehicleValueTest, SpottedLevelByHearingAndAtTheLastKnownPosition)
{
    fog.visibilityLimit = 0.0f;
    Vehicle* v = Make(kPanzerIvH);
    auto* observer = Add(new Vehicle);
    observer->InitFromType(kShermanV, kForceUsArmy, 2, 150.0f, 100.0f, 180.0f);
    observer->inPlay = true;
    struct Case {
        float observerX;
        int32_t move;  // 0: no path
        int32_t level;
    } const cases[] = {
        {150.0f, 0, kSpotContact},  // 50 m of 54
        {160.0f, 0, kSpotNone},
        {240.0f, kMoveMove, kSpotContact},  // 140 m of 144
        {250.0f, kMoveMove, kSpotNone},
        {360.0f, kMoveFast, kSpotContact},  // 260 m of 270
    };
    for (const Case& c : cases) {
        observer->x = c.observerX;
        v->waypointCount = c.move != 0 ? 1 : 0;
        v->waypoints[0].moveKind = c.move;
        EXPECT_EQ(v->ComputeSpottedLevel(false, observer), c.level) << c.observerX << " move " << c.move;
        EXPECT_EQ(v->ComputeSpottedLevel(false, nullptr), c.level) << "best of all units";
    }

    // Driving fast 260 m from the observer, last seen 30 m from it.
    observer->x = 360.0f;
    v->falseX = 330.0f;
    v->falseY = 100.0f;
    for (bool cache : {true, false}) {
        map_->SetLosCacheEnabled(cache);
        EXPECT_EQ(v->ComputeSpottedLevel(true, observer), kSpotContact);
        observer->x = 395.0f;  // 65 m from the marker: a still vehicle is not heard
        EXPECT_EQ(v->ComputeSpottedLevel(true, observer), kSpotNone);
        EXPECT_EQ(v->ComputeSpottedLevel(false, observer), kSpotNone);
        observer->x = 360.0f;
        EXPECT_EQ(v->x, 100.0f);
        EXPECT_EQ(v->y, 100.0f);
        EXPECT_EQ(v->waypointCount, 1);
        EXPECT_EQ(map_->LosCacheEnabled(), cache);
    }
}

TEST_F(VehicleValueTest, SightingDistanceByLight)
{
    Vehicle* v = Make(kPanzerIvH);
    auto* observer = Add(new TestUnit);
    observer->x = 130.0f;
    observer->y = 100.0f;
    observer->inPlay = true;
    float visibility = 0.0f;
    ASSERT_TRUE(observer->TraceSightToUnit(v, &visibility));
    ASSERT_EQ(visibility, 1.0f);
    EXPECT_NEAR(v->ThreatTo(observer), 2480.7f, 0.05f);
    fog.light = 2;
    EXPECT_NEAR(v->ThreatTo(observer), 1488.4f, 0.05f);
    fog.light = 0;
    v->speed = 0.5f;
    EXPECT_NEAR(v->ThreatTo(observer), 4250.0f * 0.99229f, 0.5f);
}

TEST_F(VehicleValueTest, ButtonedUpCrewsSeeLittleBehindThem)
{
    Vehicle* v = Make(kPanzerIvH);
    v->buttonedUp = true;
    auto* team = Add(new TestUnit);
    team->x = 50.0f;
    team->y = 100.0f;
    team->inPlay = true;
    float sight = 1000.0f, hearing = 100.0f;
    v->AdjustTargeting(team, sight, hearing);
    EXPECT_FLOAT_EQ(sight, 60.0f);
    EXPECT_FLOAT_EQ(hearing, 20.0f);
    // Open, the same crew hears more and sees the team three times as far.
    v->buttonedUp = false;
    sight = 1000.0f;
    hearing = 100.0f;
    v->AdjustTargeting(team, sight, hearing);
    EXPECT_FLOAT_EQ(sight, 3000.0f);
    EXPECT_FLOAT_EQ(hearing, 90.0f);
    // Without fog of war a buttoned-up crew sees whatever is in sight.
    v->buttonedUp = true;
    fog.actionPhase = true;
    fog.fog = 0;
    EXPECT_TRUE(v->CanSeeUnit(team));
}

// A moving crew's view shakes by its speed's share of what the ground
// allows, not of what the order and the engine allow this tick; and asking
// leaves the last speed's readings as they were.
TEST_F(VehicleValueTest, MovingCrewsSeeByTheirShareOfTheGroundsSpeed)
{
    constexpr float kMph = 0.4473f * 0.025f;
    Vehicle* v = Make(kPanzerIvH);
    auto* team = Add(new TestUnit);
    team->x = 150.0f;
    team->y = 100.0f;
    team->inPlay = true;
    v->waypointCount = 1;
    v->waypoints[0] = Waypoint{};
    v->waypoints[0].x = 300.0f;
    v->waypoints[0].y = 100.0f;
    v->waypoints[0].moveKind = kMoveMove;
    struct Case {
        float mph, sight;
    } const cases[] = {{3.4f, 2635.7f}, {10.0f, 1928.6f}};
    for (const Case& c : cases) {
        v->speed = c.mph * kMph;
        gContactUnit = team;
        gSpeedProbeX = 7.0f;
        gSpeedProbeY = 8.0f;
        float sight = 1000.0f, hearing = 100.0f;
        v->AdjustTargeting(team, sight, hearing);
        EXPECT_NEAR(sight, c.sight, 0.1f) << c.mph;
        EXPECT_FLOAT_EQ(hearing, 81.0f);
        EXPECT_EQ(gContactUnit, team);
        EXPECT_EQ(gSpeedProbeX, 7.0f);
        EXPECT_EQ(gSpeedProbeY, 8.0f);
    }
    gContactUnit = nullptr;
}

// A buttoned-up crew sees in the action phase only what it makes out, under
// partial fog as under full fog; an open crew, a casemate's, and any crew
// without fog see whatever is in sight.
TEST_F(VehicleValueTest, AButtonedUpCrewSeesOnlyWhatItMakesOutUnderAnyFog)
{
    class Marked : public TestUnit {
    public:
        int32_t ComputeSpottedLevel(bool, Unit*) override { return level; }
        int32_t level = kSpotNone;
    };
    auto* team = Add(new Marked);
    team->x = 50.0f;
    team->y = 100.0f;
    team->inPlay = true;
    fog.actionPhase = true;
    struct Case {
        int32_t type;
        bool buttonedUp;
        int32_t fogLevel;
        int32_t level;
        bool sees;
    } const cases[] = {
        {kPanzerIvH, true, 1, kSpotNone, false},
        {kPanzerIvH, true, 2, kSpotNone, false},
        {kPanzerIvH, true, 1, kSpotSeen, true},
        {kPanzerIvH, true, 2, kSpotSeen, true},
        {kPanzerIvH, true, 0, kSpotNone, true},
        {kPanzerIvH, false, 1, kSpotNone, true},
        {kPanzerIvH, false, 2, kSpotNone, true},
        {kCasemate88, true, 1, kSpotNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " buttoned up " << c.buttonedUp << " fog "
                                          << c.fogLevel << " level " << c.level);
        Vehicle* v = Make(c.type);
        v->buttonedUp = c.buttonedUp;
        fog.fog = c.fogLevel;
        team->level = c.level;
        EXPECT_EQ(v->CanSeeUnit(team), c.sees);
        v->inPlay = false;
    }
    // Outside the action phase nothing is hidden from the crew.
    fog.actionPhase = false;
    fog.fog = 1;
    team->level = kSpotNone;
    Vehicle* v = Make(kPanzerIvH);
    v->buttonedUp = true;
    EXPECT_TRUE(v->CanSeeUnit(team));
}

TEST_F(VehicleValueTest, CasematesAndBoatsOnceSeenAreKnown)
{
    Vehicle* casemate = Make(kCasemate88);
    casemate->spotLevel = kSpotSeen;
    casemate->spottingCountdown = 100;  // the common pass waits
    casemate->UpdateSpotting();
    EXPECT_EQ(casemate->spotLevel, kSpotIdentified);
    SetInt(kTableVehicles, kOpelBlitz, vl::kTypeClass, 4, 5);
    ASSERT_TRUE(Reload());
    for (int32_t fogLevel : {1, 2}) {
        fog.fog = fogLevel;
        Vehicle* boat = Make(kOpelBlitz);
        auto* rider = Add(new TestUnit);
        boat->passenger = rider;
        boat->spotLevel = kSpotSeen;
        boat->spottingCountdown = 100;
        boat->UpdateSpotting();
        EXPECT_EQ(boat->spotLevel, fogLevel == 2 ? kSpotClassKnown : kSpotIdentified);
        EXPECT_EQ(rider->spotLevel, kSpotSeen);  // passed on before the promotion
        boat->passenger = nullptr;
    }
}

}  // namespace
