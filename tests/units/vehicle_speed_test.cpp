// Vehicle speed: load, terrain, slope, ground, the situational limits and
// their globals; the hull's turning rate and ground tilt; contact ratings
// between vehicles and the shove.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "game/database_layout.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/route_node.h"
#include "units/vehicle/speed_memos.h"
#include "units/vehicle/vehicle.h"
#include "units/vehicle/vehicle_contact.h"

namespace {

namespace vl = dblayout::vehicle;
namespace il = dblayout::infantry;
using dblayout::kTableInfantry;
using dblayout::kTableVehicles;

constexpr float kMph = 0.4473f * 0.025f;

constexpr int32_t kCrater = 1;
constexpr int32_t kCraterTrees = 2;
constexpr int32_t kWater = 25;
constexpr int32_t kFord = 26;
constexpr int32_t kBocage = 28;
constexpr int32_t kLightBuilding = 31;

}  // namespace

class VehicleSpeedTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        services.terrainAt = [this](float, float) { return terrain; };
    }

    Vehicle* Make(int32_t type, int32_t force = kUsForce, float px = 100.0f, float py = 100.0f, float heading = 0.0f)
    {
        auto* v = Add(new Vehicle);
        v->InitFromType(type, force, 2, px, py, heading);
        return v;
    }

    // Ground rising one level per cell eastward.
    BattleMap& UseEastwardSlope()
    {
        PaintBuilder builder(10, 10);
        for (int32_t x = 0; x < 10; ++x)
            for (int32_t y = 0; y < 10; ++y)
                builder.Level(x, y, x);
        return UseMap(builder);
    }

    Infantry* Team(int32_t type, int32_t transportClass)
    {
        SetInt(kTableInfantry, type, il::kTransportClass, 4, transportClass);
        EXPECT_TRUE(Reload());
        auto* team = Add(new Infantry);
        team->InitFromType(type, kUsForce, 2, 100.0f, 100.0f, 0.0f);
        return team;
    }

    static void Path(Unit& v, int32_t moveKind)
    {
        v.waypointCount = 1;
        v.waypoints[0] = Waypoint{};
        v.waypoints[0].x = v.x + 100.0f;
        v.waypoints[0].y = v.y;
        v.waypoints[0].moveKind = moveKind;
    }

    int32_t terrain = kPavedRoad;
};

// The load of carried teams, the terrain tables and the casemate's creep,
// each as the share of the type's top speed it leaves.
TEST_F(VehicleSpeedTest, LoadTerrainAndClassGiveTheirShareOfTopSpeed)
{
    SetInt(kTableVehicles, kShermanV, vl::kWeight, 2, 30);
    ASSERT_TRUE(Reload());
    Infantry* heavy = Team(kRifleSquad, 10);
    Vehicle* tank = Make(kShermanV);
    const float top = 25.0f * kMph;
    tank->passenger = heavy;
    EXPECT_FLOAT_EQ(tank->Speed(nullptr), top * (30.0f / 45.0f));
    tank->passenger = nullptr;
    EXPECT_FLOAT_EQ(tank->Speed(nullptr), top);

    SetInt(kTableVehicles, kShermanV, vl::kWeight, 2, 35);
    SetFloat(kTableVehicles, kShermanV, vl::kSilhouette, 2.0f);
    ASSERT_TRUE(Reload());
    terrain = kCraterTrees;
    EXPECT_NEAR(tank->Speed(nullptr) / top, 0.075f, 1e-6f);
    terrain = kCrater;
    EXPECT_NEAR(tank->Speed(nullptr) / top, 0.55f, 1e-6f);
    terrain = kLightBuilding;
    EXPECT_EQ(tank->Speed(nullptr), 0.0f);

    // A boat is rowed by its passengers.
    Vehicle* boat = Make(kStormBoat);
    Infantry* crew = Team(kRifleSquad, 2);
    const float boatTop = 20.0f * kMph;
    terrain = kWater;
    boat->passenger = crew;
    EXPECT_FLOAT_EQ(boat->Speed(nullptr), boatTop);
    boat->passenger = nullptr;
    EXPECT_FLOAT_EQ(boat->Speed(nullptr), boatTop * 0.0001f);
    terrain = kOpen;
    boat->passenger = crew;
    EXPECT_FLOAT_EQ(boat->Speed(nullptr), boatTop * 0.5f);

    // A casemate never moves in battle; in set-up it may stand on open
    // ground, not on water.
    Vehicle* casemate = Make(kCasemate88, kGermanForce);
    services.battle = true;
    EXPECT_EQ(casemate->Speed(nullptr), 0.0f);
    services.setupPhase = true;
    EXPECT_FLOAT_EQ(casemate->Speed(nullptr), 0.0001f);
    terrain = kWater;
    EXPECT_EQ(casemate->Speed(nullptr), 0.0f);
}

TEST_F(VehicleSpeedTest, BocageIsPassableOnlyToAlliedTrackedVehiclesFromJuly1944)
{
    terrain = kBocage;
    const float top = 25.0f * kMph;
    Vehicle* allied = Make(kShermanV, kUsForce);
    Vehicle* german = Make(kPanzerIvH, kGermanForce);
    struct Case {
        int32_t date;
        Vehicle* vehicle;
        float share;
    };
    const Case cases[] = {{4407, allied, 0.06f}, {4501, allied, 0.06f}, {4406, allied, 0.0f}, {4501, german, 0.0f}};
    for (const Case& c : cases) {
        services.date = c.date;
        EXPECT_NEAR(c.vehicle->Speed(nullptr) / (c.vehicle == allied ? top : 24.0f * kMph), c.share, 1e-6f)
            << "date " << c.date;
    }
    // A half-track of the Allies is stopped too.
    SetInt(kTableVehicles, kShermanV, vl::kTypeClass, 4, 2);
    ASSERT_TRUE(Reload());
    services.date = 4501;
    EXPECT_EQ(allied->Speed(nullptr), 0.0f);
}

// The slope law at the pitches the rule names; going downhill costs
// nothing.
TEST_F(VehicleSpeedTest, ClimbingSlowsByTheSlopeLaw)
{
    Vehicle* tank = Make(kShermanV);
    const float top = 25.0f * kMph;
    struct Case {
        float pitch;
        float share;
        float tolerance;
    };
    const Case cases[] = {{1.0f, 0.917f, 5e-4f},   {10.0f, 0.584f, 5e-4f}, {30.0f, 0.102f, 5e-4f},
                          {35.0f, 0.00017f, 2e-5f}, {0.1f, 1.0f, 0.0f},     {-20.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        tank->pitch = c.pitch;
        EXPECT_NEAR(tank->Speed(nullptr) / top, c.share, c.tolerance) << "pitch " << c.pitch;
    }
}

// The limits of a vehicle under way: the movement kind's cap, the
// acceleration, and the creep of a hull turning on the spot.
TEST_F(VehicleSpeedTest, UnderWayTheMoveKindCapsAndAccelerationLimitTheSpeed)
{
    Vehicle* tank = Make(kShermanV);
    const float accel = 425.0f / 35.0f * 3.75e-5f;
    tank->speed = 0.1f;
    Path(*tank, kMoveMove);
    EXPECT_FLOAT_EQ(tank->Speed(nullptr), 3.5f * kMph);
    Path(*tank, kMoveHunt);
    EXPECT_FLOAT_EQ(tank->Speed(nullptr), 6.0f * kMph);
    Path(*tank, kMoveFast);
    EXPECT_FLOAT_EQ(tank->Speed(nullptr), 0.1f + accel);
    // Reversing at 0.27 of the top speed; 30 mph with the fast-reverse flag.
    tank->speed = 0.0f;
    Path(*tank, kMoveReverse);
    tank->speed = -0.5f;
    EXPECT_FLOAT_EQ(tank->Speed(nullptr), std::min(0.27f * 25.0f * kMph, 0.8f * 25.0f * kMph));
    tank->speed = 0.0f;
    tank->turnRate = 1.0f;
    Path(*tank, kMoveFast);
    EXPECT_FLOAT_EQ(tank->Speed(nullptr), 1e-5f);
    // Without a path neither limit applies.
    tank->waypointCount = 0;
    EXPECT_FLOAT_EQ(tank->Speed(nullptr), 25.0f * kMph);
    // An estimate skips them too; the speed asked next applies them again.
    Path(*tank, kMoveMove);
    EXPECT_FLOAT_EQ(tank->EstimatedSpeed(), 25.0f * kMph);
    EXPECT_LT(tank->Speed(nullptr), 25.0f * kMph);
}

// Deep snow reaches roads but not water or fords; the factor of the last
// call is left for the movement step.
TEST_F(VehicleSpeedTest, TheGroundFactorOfTheLastCallIsKept)
{
    services.battle = true;
    services.ground = 8;
    Vehicle* tank = Make(kShermanV);
    Path(*tank, kMoveFast);
    tank->Speed(nullptr);
    EXPECT_FLOAT_EQ(gLastGroundFactor, GroundSpeedFactor(8, tank->ClassSpeedBase(), 0));
    EXPECT_LT(gLastGroundFactor, 0.2f);
    services.ground = 7;
    tank->Speed(nullptr);
    EXPECT_EQ(gLastGroundFactor, 1.0f);

    services.ground = 8;
    Vehicle* boat = Make(kStormBoat);
    boat->passenger = Team(kRifleSquad, 2);
    Path(*boat, kMoveFast);
    for (int32_t t : {kWater, kFord}) {
        terrain = t;
        EXPECT_GT(boat->Speed(nullptr), 0.0f);
        EXPECT_EQ(gLastGroundFactor, 1.0f) << "terrain " << t;
    }
    terrain = kOpen;
    boat->Speed(nullptr);
    EXPECT_LT(gLastGroundFactor, 1.0f);
}

// Two types on changing ground and weather, asked in turn: each answer is
// the factor of its own question, whatever was asked before.
TEST_F(VehicleSpeedTest, TheGroundFactorFollowsEachQuestion)
{
    services.battle = true;
    Vehicle* tank = Make(kShermanV);
    Vehicle* halfTrack = Make(kHalfTrack);
    Path(*tank, kMoveFast);
    Path(*halfTrack, kMoveFast);
    const struct {
        int32_t terrain;
        int32_t adjustment;  // -1: the rails' own
    } grounds[] = {{kOpen, 0}, {kTrees, 1}, {8, -2}, {10, -1}, {kOpen, 0}};
    for (int32_t condition = 0; condition <= 8; ++condition) {
        services.ground = condition;
        for (const auto& ground : grounds) {
            terrain = ground.terrain;
            const int32_t adjustment = ground.adjustment == -1 ? std::max(0, 3 - condition) : ground.adjustment;
            for (Vehicle* v : {tank, tank, halfTrack, tank}) {
                v->Speed(nullptr);
                EXPECT_EQ(gLastGroundFactor, GroundSpeedFactor(condition, v->ClassSpeedBase(), adjustment))
                    << "condition " << condition << " terrain " << ground.terrain;
            }
        }
    }
}

TEST_F(VehicleSpeedTest, GroundFactorByConditionAdjustmentAndBase)
{
    struct Case {
        int32_t condition;
        float value;
        int32_t adjustment;
        float expected;
    };
    const Case cases[] = {
        {0, 0.0f, 0, 0.991015f},    // level 1: e^-(1.9/20)^2
        {3, 20.0f, 0, 0.039164f},   // level 3: e^-(18/10)^2
        {7, 10.0f, 1, 0.367879f},   // 3 + 1: e^-(11/11)^2
        {6, 15.0f, 0, 0.367879f},   // light snow is level 2
        {8, 11.0f, -2, 0.304196f},  // deep snow lifts a road's -2 to 0
        {8, 11.0f, -99, 0.304196f}, // and even no ground at all
        {2, 11.0f, -99, 1.0f},      // no ground
        {0, 11.0f, -1, 1.0f},       // level 0 reached by lowering
        {5, 40.0f, 0, 0.01f},       // held at 0.01
        {9, 40.0f, 0, 0.01f},       // conditions past 8 count as themselves
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GroundSpeedFactor(c.condition, c.value, c.adjustment), c.expected, 2e-6f)
            << "condition " << c.condition << " value " << c.value << " adjustment " << c.adjustment;
}

// Asked again in another order, with questions that differ in one part
// only, every answer stays the same.
TEST_F(VehicleSpeedTest, TheGroundFactorIsTheSameAskedAgainInAnyOrder)
{
    struct Question {
        int32_t condition;
        float value;
        int32_t adjustment;
    };
    std::vector<Question> questions;
    for (int32_t condition = 0; condition <= 9; ++condition)
        for (float value : {0.0f, 11.0f, 11.000001f, 20.0f, 40.0f})
            for (int32_t adjustment : {-99, -2, -1, 0, 1})
                questions.push_back({condition, value, adjustment});
    std::vector<float> first;
    for (const Question& q : questions)
        first.push_back(GroundSpeedFactor(q.condition, q.value, q.adjustment));
    for (size_t k = questions.size(); k-- > 0;) {
        const Question& q = questions[k];
        EXPECT_EQ(GroundSpeedFactor(q.condition, q.value, q.adjustment), first[k])
            << "condition " << q.condition << " value " << q.value << " adjustment " << q.adjustment;
    }
}

TEST_F(VehicleSpeedTest, ClassSpeedBaseAndCarriedLoad)
{
    Vehicle* tank = Make(kShermanV);
    EXPECT_FLOAT_EQ(tank->ClassSpeedBase(), 14.3f + 35.0f * 0.025f);
    const struct {
        int32_t typeClass;
        float base;
    } classes[] = {{0, 16.0f}, {1, 13.0f}, {2, 12.0f}, {3, 12.5f}, {5, 0.0f}, {7, 14.3f}};
    for (const auto& c : classes) {
        SetInt(kTableVehicles, kShermanV, vl::kTypeClass, 4, c.typeClass);
        ASSERT_TRUE(Reload());
        EXPECT_FLOAT_EQ(tank->ClassSpeedBase(), c.base + 35.0f * 0.025f) << "class " << c.typeClass;
    }
    const struct {
        int32_t transportClass;
        float tons;
    } loads[] = {{3, 0.0f}, {4, 0.5f}, {5, 1.0f}, {6, 1.4f}, {7, 1.5f}, {8, 2.5f}, {9, 5.0f}, {10, 15.0f}, {11, 0.0f}};
    for (const auto& c : loads)
        EXPECT_FLOAT_EQ(CarriedLoad(Team(kRifleSquad, c.transportClass)), c.tons) << "class " << c.transportClass;
    EXPECT_EQ(CarriedLoad(nullptr), 0.0f);
}

// With the look-ahead off the speed is judged where the vehicle stands.
TEST_F(VehicleSpeedTest, WithoutLookAheadTheTerrainIsJudgedInPlace)
{
    services.terrainAt = [](float px, float) { return px < 50.0f ? kOpen : kLightBuilding; };
    Vehicle* tank = Make(kShermanV, kUsForce, 49.9f, 10.0f, 0.0f);
    EXPECT_EQ(tank->Speed(nullptr), 0.0f);
    EXPECT_GT(gSpeedProbeX, 50.0f);
    tank->positionValid = false;
    EXPECT_GT(tank->Speed(nullptr), 0.0f);
    EXPECT_EQ(gSpeedProbeX, 49.9f);
}

// --- Anti-tank minefields ahead

TEST_F(VehicleSpeedTest, AKnownAntiTankMinefieldAheadStopsTheVehicleAndDropsItsWaypoints)
{
    struct MinedServices : FakeUnitServices {
        bool IsMinefieldAt(float px, float py, bool antiTank) override
        {
            return antiTank && px >= 110.0f && px < 130.0f && py > 90.0f && py < 110.0f;
        }
    } mined;
    mined.terrainAt = [](float, float) { return kPavedRoad; };
    mined.battle = true;
    Vehicle* tank = Make(kShermanV, kUsForce, 100.0f, 100.0f, 0.0f);
    tank->speed = 0.2f;
    Path(*tank, kMoveFast);
    tank->waypoints[0].x = 115.0f;
    tank->waypoints[1] = tank->waypoints[0];
    tank->waypoints[1].x = 125.0f;
    tank->waypoints[2] = tank->waypoints[0];
    tank->waypoints[2].x = 180.0f;
    tank->waypointCount = 3;
    EXPECT_GT(tank->Speed(nullptr), 0.0f);
    gVehicleMineLookAhead = true;
    EXPECT_EQ(tank->Speed(nullptr), 0.0f);
    ASSERT_EQ(tank->waypointCount, 1);
    EXPECT_EQ(tank->waypoints[0].x, 180.0f);
}

// --- Hull turning rate and tilt

TEST_F(VehicleSpeedTest, TheHullTurnsSlowerStandingAndAmongTrees)
{
    Vehicle* tank = Make(kShermanV);
    tank->speed = 0.1f;
    const float moving = tank->TurnRate();
    EXPECT_NEAR(moving, 1.83f * 425.0f / 35.0f * 0.025f, 1e-5f);
    tank->speed = 0.0f;
    EXPECT_FLOAT_EQ(tank->TurnRate(), 0.4f * moving);
    // Trees behind the hull hold it as much as trees ahead.
    services.terrainAt = [](float px, float) { return px < 99.0f ? kTrees : kPavedRoad; };
    tank->speed = 0.1f;
    EXPECT_LT(tank->TurnRate(), moving);
    tank->immobilised = true;
    EXPECT_EQ(tank->TurnRate(), 0.0f);
}

// The floor stands under the rate wherever the hull is, however it moves,
// on any ground; facing a point with it or with the rate itself turns the
// hull alike.
TEST_F(VehicleSpeedTest, TheTurningRateFloorIsNeverAboveTheRate)
{
    for (int32_t t = -5; t < 300; ++t)
        EXPECT_GE(TerrainTraverseFactor(t), kLeastTraverseFactor) << "terrain " << t;
    services.battle = true;
    const int32_t grounds[] = {kOpen, kCrater, kCraterTrees, kTrees, kPavedRoad, kBocage, kLightBuilding, 33, 35, 14, 22};
    const int32_t types[] = {kShermanV, kPanzerIvH, kHalfTrack, kSdKfz251, kOpelBlitz};
    const float speeds[] = {0.0f, 0.05f, 0.3f, -0.2f};
    for (const int32_t type : types) {
        Vehicle* v = Make(type);
        for (const int32_t ahead : grounds) {
            for (const int32_t behind : grounds) {
                services.terrainAt = [ahead, behind](float px, float) { return px >= 100.0f ? ahead : behind; };
                for (const float moving : speeds) {
                    Path(*v, moving < 0.0f ? kMoveReverse : kMoveFast);
                    v->speed = moving;
                    const float floor = v->TurnRateFloor();
                    ASSERT_GT(floor, 0.0f) << "type " << type;
                    EXPECT_LE(floor, v->TurnRate()) << "type " << type << " ahead " << ahead << " behind " << behind;
                }
            }
        }
    }
    Vehicle* tank = Make(kShermanV);
    tank->bogged = true;
    EXPECT_LT(tank->TurnRateFloor(), 0.0f);
    tank->bogged = false;
    gVehicleMineLookAhead = true;
    EXPECT_LT(tank->TurnRateFloor(), 0.0f);
    gVehicleMineLookAhead = false;

    // Points round the hull from straight ahead to behind, forward and in
    // reverse, standing and moving.
    services.terrainAt = [](float, float) { return kTrees; };
    const double offsets[] = {0.0, 1e-5, 0.01, 0.03, 0.05, 0.1, 0.2, 0.5, 1.0, 3.0, 45.0, 179.9};
    for (const float moving : {0.0f, 0.2f}) {
        for (const bool reverse : {false, true}) {
            for (const double offset : offsets) {
                for (const double sign : {1.0, -1.0}) {
                    tank->speed = moving;
                    const double a = (reverse ? 180.0 + sign * offset : sign * offset) * 3.14159265358979323846 / 180.0;
                    const auto px = static_cast<float>(tank->x + 50.0 * std::cos(a));
                    const auto py = static_cast<float>(tank->y + 50.0 * std::sin(a));
                    tank->heading = 0.0f;
                    tank->turnRate = 0.0f;
                    const bool plain = tank->FaceTowardPoint(px, py, reverse, tank->TurnRate());
                    const float plainHeading = tank->heading;
                    const float plainTurn = tank->turnRate;
                    tank->heading = 0.0f;
                    tank->turnRate = 0.0f;
                    EXPECT_EQ(tank->FaceTowardPoint(px, py, reverse), plain) << offset;
                    EXPECT_EQ(tank->heading, plainHeading) << offset;
                    EXPECT_EQ(tank->turnRate, plainTurn) << offset;
                }
            }
        }
    }
}

TEST_F(VehicleSpeedTest, TheTurningRateLeavesTheMovementStepsReadingsAlone)
{
    Vehicle* tank = Make(kShermanV);
    Vehicle* other = Make(kShermanV, kUsForce, 102.0f, 100.0f, 0.0f);
    services.actionPhase = true;
    Path(*tank, kMoveFast);
    EXPECT_EQ(tank->Speed(nullptr), 0.0f);
    ASSERT_EQ(gContactUnit, other);
    const float probe = gSpeedProbeX;
    tank->TurnRate();
    EXPECT_EQ(gContactUnit, other);
    EXPECT_EQ(gSpeedProbeX, probe);
    // The contact check is on again after the turning rate's estimate.
    gContactUnit = nullptr;
    EXPECT_EQ(tank->Speed(nullptr), 0.0f);
    EXPECT_EQ(gContactUnit, other);
}

TEST_F(VehicleSpeedTest, TiltFollowsTheGroundAndIsLevelOnBuildingsAndBridges)
{
    BattleMap& map = UseEastwardSlope();
    services.terrainAt = [](float, float) { return kOpen; };
    Vehicle* tank = Make(kShermanV, kUsForce, 100.0f, 100.0f, 0.0f);
    tank->ApplyGroundTilt(false);
    const float rise = map.GroundHeightAt(106.0f, 100.0f) - map.GroundHeightAt(94.0f, 100.0f);
    ASSERT_GT(rise, 0.0f);
    EXPECT_NEAR(tank->pitch, std::atan(rise / 12.0f) * 57.29578f, 1e-4f);
    EXPECT_NEAR(tank->roll, 0.0f, 1e-4f);
    // Across the slope the hull rolls instead.
    tank->heading = 90.0f;
    tank->ApplyGroundTilt(false);
    EXPECT_NEAR(tank->pitch, 0.0f, 1e-4f);
    EXPECT_NEAR(tank->roll, -std::atan(rise / 12.0f) * 57.29578f, 1e-4f);
    services.terrainAt = [](float, float) { return 36; };
    tank->ApplyGroundTilt(false);
    EXPECT_EQ(tank->pitch, 0.0f);
    EXPECT_EQ(tank->roll, 0.0f);
}

// The ground height under a vehicle is kept between its moves: a move,
// written directly or not, a change of the ground under it and another map
// in the same place each give the height of the ground as it is.
TEST_F(VehicleSpeedTest, ElevationFollowsMovesTheGroundAndTheMap)
{
    BattleMap& map = UseEastwardSlope();
    Vehicle* tank = Make(kShermanV, kUsForce, 101.0f, 101.0f, 0.0f);
    EXPECT_EQ(tank->Elevation(), map.GroundHeightAt(101.0f, 101.0f));
    tank->x = 151.0f;
    const float ground = map.GroundHeightAt(151.0f, 101.0f);
    ASSERT_NE(ground, map.GroundHeightAt(101.0f, 101.0f));
    EXPECT_EQ(tank->Elevation(), ground);
    // An overpass over the coarse cell raises the ground under the tank.
    map.FillFineCell(7, 5, kRoadOverpass, ground + 12.0f);
    const float raised = map.GroundHeightAt(151.0f, 101.0f);
    ASSERT_GT(raised, ground + 11.0f);
    EXPECT_EQ(tank->Elevation(), raised);
    tank->SetPosition(151.0f, 101.0f);
    EXPECT_EQ(tank->Elevation(), raised);
    // A map loaded in the old one's place, maybe at its address.
    PaintBuilder flat(10, 10);
    flat.AllLevels(5);
    BattleMap& other = UseMap(flat);
    ASSERT_NE(other.GroundHeightAt(151.0f, 101.0f), raised);
    EXPECT_EQ(tank->Elevation(), other.GroundHeightAt(151.0f, 101.0f));
}

// --- Contact and the shove

// Within a movement step the ground reading is kept; every field it reads
// that changes between two questions makes it read again, so each answer
// and each global it leaves is the plain one.
TEST_F(VehicleSpeedTest, TheKeptGroundReadingAnswersAsThePlainRule)
{
    UseEastwardSlope();
    services.battle = true;
    services.ground = 7;
    services.terrainAt = [](float px, float) {
        return px < 101.5f ? kOpen : (px < 103.0f ? kTrees : (px < 104.0f ? kRoadOverpass : kPavedRoad));
    };
    Vehicle* tank = Make(kShermanV, kUsForce, 100.0f, 100.0f, 0.0f);
    Vehicle* other = Make(kPanzerIvH, kGermanForce, 100.0f, 100.0f, 0.0f);
    Infantry* riders = Team(kRifleSquad, 8);
    auto path = [](Vehicle& v, int32_t moveKind) {
        v.waypointCount = 1;
        v.waypoints[0] = Waypoint{};
        v.waypoints[0].x = 150.0f;
        v.waypoints[0].y = 100.0f;
        v.waypoints[0].moveKind = moveKind;
    };
    path(*tank, kMoveFast);
    path(*other, kMoveFast);
    // Each change is made, then the speed asked plainly and within a scope
    // that read the place before the change.
    const std::function<void()> changes[] = {
        [] {},
        [&] { tank->heading = 30.0f; },
        [&] { tank->x = 101.9f; },
        [&] { tank->pitch = 6.0f; },
        [&] { path(*tank, kMoveReverse); },
        [&] { tank->waypointCount = 0; },
        [&] { path(*tank, kMoveFast); },
        [&] { tank->passenger = riders; },
        [&] { tank->heightAboveGround = -1.0f; },
        [&] { tank->positionValid = false; },
        [&] { tank->positionValid = true; },
        [&] {
            tank->x = 102.8f;
            tank->heading = 0.0f;
        },
        [&] { tank->heightAboveGround = 0.0f; },
    };
    struct Answer {
        float speed;
        float height;
        float probeX;
        float probeY;
        float ground;
        bool operator==(const Answer&) const = default;
    };
    auto ask = [&](Vehicle& v) {
        Answer a{};
        a.height = 99.0f;
        a.speed = v.Speed(&a.height);
        a.probeX = gSpeedProbeX;
        a.probeY = gSpeedProbeY;
        a.ground = gLastGroundFactor;
        return a;
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        Answer kept{};
        Answer otherKept{};
        Answer keptAgain{};
        {
            GroundReadingScope scope;
            ask(*tank);
            changes[i]();
            kept = ask(*tank);
            otherKept = ask(*other);
            keptAgain = ask(*tank);
        }
        const Answer plain = ask(*tank);
        EXPECT_EQ(kept, plain) << "change " << i;
        EXPECT_EQ(keptAgain, plain) << "change " << i;
        EXPECT_EQ(otherKept, ask(*other)) << "change " << i;
    }
}

// The kept direction of the last heading is the direction of the heading
// asked, to the bit, whatever came before it.
TEST(HeadingDirectionTest, TheKeptDirectionIsTheComputedOne)
{
    const float headings[] = {0.0f, 0.0f, -0.0f, 90.0f, 90.0f, 37.25f, 359.99f, 37.25f, 37.250004f,
                              -45.0f, 720.5f, 1e-30f, 0.0f, 180.0f, 180.0f};
    for (const float h : headings) {
        const double a = static_cast<double>(h) * (3.14159265358979323846 / 180.0);
        const HeadingDirection d = DirectionOfHeading(h);
        EXPECT_EQ(d.cos, std::cos(a)) << h;
        EXPECT_EQ(d.sin, std::sin(a)) << h;
        EXPECT_EQ(std::signbit(d.sin), std::signbit(std::sin(a))) << h;
    }
    // Many headings asked over and over, so that kept answers share places.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5000; ++i) {
            const float h = static_cast<float>((i * 7919 + round * 131) % 5000) * 0.072f;
            const double a = static_cast<double>(h) * (3.14159265358979323846 / 180.0);
            const HeadingDirection d = DirectionOfHeading(h);
            ASSERT_EQ(d.cos, std::cos(a)) << h;
            ASSERT_EQ(d.sin, std::sin(a)) << h;
        }
    }
}

class VehicleContactTest : public VehicleSpeedTest {
protected:
    void SetUp() override
    {
        VehicleSpeedTest::SetUp();
        PaintBuilder builder(10, 10);
        builder.AllLevels(2);
        UseMap(builder);
        services.battle = true;
        services.actionPhase = true;
    }

    void Weigh(int32_t type, int32_t tons)
    {
        SetInt(kTableVehicles, type, vl::kWeight, 2, tons);
        ASSERT_TRUE(Reload());
    }

    struct ContactField {
        Vehicle* mover;
        Vehicle* firstWreck;
        Vehicle* edge;
        Vehicle* above;
        Vehicle* lost;
    };

    // A mover free to meet others any way round; two wrecks rating 2, the
    // later one lower in x; friends rating 3 on the box's edges; a far
    // vehicle, a team, and a wreck rating 1 whose place is not a number.
    ContactField PlaceContactField()
    {
        Weigh(kShermanV, 30);
        Weigh(kPanzerIvH, 45);
        ContactField f{};
        f.mover = Make(kShermanV, kUsForce, 100.0f, 100.0f, 0.0f);
        f.mover->positionValid = false;
        f.firstWreck = Make(kPanzerIvH, kGermanForce, 99.5f, 99.0f, 0.0f);
        Make(kPanzerIvH, kGermanForce, 98.5f, 99.0f, 0.0f)->inPlay = false;
        f.firstWreck->inPlay = false;
        f.edge = Make(kShermanV, kUsForce, 103.0f, 97.0f, 0.0f);
        f.above = Make(kShermanV, kUsForce, 93.9f, 110.0f, 0.0f);
        Make(kShermanV, kGermanForce, 500.0f, 100.0f, 0.0f);
        Team(kRifleSquad, 2)->x = 101.0f;
        f.lost = Make(kShermanV, kUsForce, 0.0f, 300.0f, 0.0f);
        f.lost->x = std::nanf("");
        f.lost->inPlay = false;
        return f;
    }
};

TEST_F(VehicleContactTest, AFriendAheadBlocksAndOneAsideOnlyAProbe)
{
    Vehicle* mover = Make(kShermanV, kUsForce, 100.0f, 100.0f, 0.0f);
    Vehicle* ahead = Make(kShermanV, kUsForce, 102.9f, 100.0f, 0.0f);
    EXPECT_EQ(ahead->CheckVehicleContact(*mover), 3);
    const double a = 80.0 * 3.14159265358979 / 180.0;
    ahead->x = static_cast<float>(100.0 + 2.9 * std::cos(a));
    ahead->y = static_cast<float>(100.0 + 2.9 * std::sin(a));
    EXPECT_EQ(ahead->CheckVehicleContact(*mover), 0);
    mover->positionValid = false;
    EXPECT_EQ(ahead->CheckVehicleContact(*mover), 3);
    ahead->speed = 0.1f;
    EXPECT_EQ(ahead->CheckVehicleContact(*mover), 0);
    mover->positionValid = true;
    // In set-up any direction counts; in the orders phase a vehicle with a
    // path is leaving.
    services.setupPhase = true;
    EXPECT_EQ(ahead->CheckVehicleContact(*mover), 3);
    services.setupPhase = false;
    services.actionPhase = false;
    ahead->x = 102.9f;
    ahead->y = 100.0f;
    Path(*ahead, kMoveFast);
    EXPECT_EQ(ahead->CheckVehicleContact(*mover), 0);
    // Outside the box of 3 on each axis nothing counts.
    ahead->waypointCount = 0;
    ahead->x = 103.1f;
    EXPECT_EQ(ahead->CheckVehicleContact(*mover), 0);
}

TEST_F(VehicleContactTest, RatingsByWeightSideAndState)
{
    Weigh(kShermanV, 30);
    Vehicle* mover = Make(kShermanV, kUsForce, 100.0f, 100.0f, 0.0f);
    Vehicle* other = Make(kPanzerIvH, kGermanForce, 102.0f, 100.0f, 180.0f);
    struct Case {
        int32_t tons;
        bool inPlay;
        int32_t rating;
    };
    const Case cases[] = {{20, true, 1}, {30, true, 3}, {45, false, 2}, {44, false, 1}, {20, false, 1}};
    for (const Case& c : cases) {
        Weigh(kPanzerIvH, c.tons);
        other->inPlay = c.inPlay;
        EXPECT_EQ(other->CheckVehicleContact(*mover), c.rating) << c.tons << " t, in play " << c.inPlay;
    }
    other->inPlay = true;
    other->immobilised = true;
    Weigh(kPanzerIvH, 45);
    EXPECT_EQ(other->CheckVehicleContact(*mover), 2);
    // The search keeps the first of the highest and stops at a block.
    Vehicle* friendAhead = Make(kShermanV, kUsForce, 101.0f, 101.0f, 0.0f);
    int32_t rating = 0;
    EXPECT_EQ(FindVehicleContact(&operation.units, rating, *mover), friendAhead);
    EXPECT_EQ(rating, 3);
}

TEST_F(VehicleContactTest, TheRouteSearchIndexAnswersAsTheWalkOfTheList)
{
    const auto [mover, firstWreck, edge, above, lost] = PlaceContactField();

    // Probes as the passability test makes them: the mover stands at each.
    struct Case {
        float x;
        float y;
        Vehicle* found;
        int32_t rating;
    };
    const Case cases[] = {{100.0f, 100.0f, edge, 3},  {99.0f, 99.0f, firstWreck, 2}, {106.0f, 97.0f, edge, 3},
                          {93.9f, 107.0f, above, 3},  {300.0f, 300.0f, lost, 1},      {std::nanf(""), 100.0f, edge, 3}};
    auto check = [&](const char* how) {
        for (const Case& c : cases) {
            mover->x = c.x;
            mover->y = c.y;
            int32_t rating = 0;
            EXPECT_EQ(FindVehicleContact(&operation.units, rating, *mover), c.found) << how << " " << c.x << " " << c.y;
            EXPECT_EQ(rating, c.rating) << how << " " << c.x << " " << c.y;
        }
    };
    check("walk");
    {
        mover->x = 100.0f;
        mover->y = 100.0f;
        FrozenContactScope frozen(&operation.units);
        FrozenContactScope inner(&operation.units);
        check("index");
    }
    check("walk after");
}

TEST_F(VehicleContactTest, TheRouteSearchIndexStartsWhereABisectionWould)
{
    // A column on one x, a row spread along x, two far ends that widen the
    // index's stretches, and probes swept across them in small steps.
    Weigh(kShermanV, 30);
    Weigh(kPanzerIvH, 45);
    Vehicle* mover = Make(kShermanV, kUsForce, 0.0f, 0.0f, 0.0f);
    mover->positionValid = false;
    for (int32_t k = 0; k < 12; ++k)
        Make(kPanzerIvH, kGermanForce, 150.0f, 10.0f + 2.5f * static_cast<float>(k), 180.0f);
    for (int32_t k = 0; k < 40; ++k)
        Make(k % 2 == 0 ? kShermanV : kPanzerIvH, k % 3 == 0 ? kGermanForce : kUsForce,
             100.0f + 1.37f * static_cast<float>(k), 20.0f + 0.9f * static_cast<float>(k % 7), 0.0f);
    Make(kShermanV, kUsForce, -3000.0f, 20.0f, 0.0f);
    Make(kShermanV, kGermanForce, 9000.0f, 20.0f, 0.0f);
    std::vector<std::pair<float, float>> probes = {{-3001.0f, 21.0f}, {8999.5f, 18.0f}, {-5000.0f, 20.0f}};
    for (float px = 90.0f; px < 200.0f; px += 0.37f)
        for (float py : {12.0f, 20.0f, 24.5f})
            probes.emplace_back(px, py);
    auto search = [&](const std::pair<float, float>& probe) {
        mover->x = probe.first;
        mover->y = probe.second;
        int32_t rating = 0;
        Vehicle* found = FindVehicleContact(&operation.units, rating, *mover);
        return std::make_pair(found, rating);
    };
    std::vector<std::pair<Vehicle*, int32_t>> walked;
    for (const auto& probe : probes)
        walked.push_back(search(probe));
    EXPECT_GT(std::count_if(walked.begin(), walked.end(), [](const auto& w) { return w.first != nullptr; }), 50);
    FrozenContactScope frozen(&operation.units);
    for (size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(search(probes[i]), walked[i]) << probes[i].first << " " << probes[i].second;
}

// Checks every search of the live grid against the walk while it lives.
class CheckedContacts {
public:
    CheckedContacts() : saved_(gContactIndexCheck) { gContactIndexCheck = ContactIndexCheck{true, 0, 0}; }
    ~CheckedContacts() { gContactIndexCheck = saved_; }
    CheckedContacts(const CheckedContacts&) = delete;
    CheckedContacts& operator=(const CheckedContacts&) = delete;

private:
    ContactIndexCheck saved_;
};

TEST_F(VehicleContactTest, TheLiveGridAnswersAsTheWalkAndFollowsSetPosition)
{
    // The route search index's field, and one far off the grid's first
    // extent.
    const auto [mover, firstWreck, edge, above, lost] = PlaceContactField();
    Vehicle* far = Make(kShermanV, kUsForce, 5000.0f, 5000.0f, 0.0f);
    struct Case {
        float x;
        float y;
        Vehicle* found;
        int32_t rating;
    };
    const Case cases[] = {{100.0f, 100.0f, edge, 3}, {99.0f, 99.0f, firstWreck, 2}, {106.0f, 97.0f, edge, 3},
                          {93.9f, 107.0f, above, 3}, {300.0f, 300.0f, lost, 1},      {std::nanf(""), 100.0f, edge, 3},
                          {5001.0f, 4998.0f, far, 3}};
    CheckedContacts checked;
    ContactIndexScope live(&operation.units);
    ContactIndexScope inner(&operation.units);
    auto search = [&](float px, float py) {
        // The mover tries each place out by itself, as the passability
        // test does.
        mover->x = px;
        mover->y = py;
        int32_t rating = 0;
        Vehicle* found = FindVehicleContact(&operation.units, rating, *mover);
        return std::make_pair(found, rating);
    };
    for (const Case& c : cases)
        EXPECT_EQ(search(c.x, c.y), std::make_pair(c.found, c.rating)) << c.x << " " << c.y;
    EXPECT_EQ(gContactIndexCheck.mismatches, 0u);
    // Places across the field in quarter metres, over the cells' borders
    // and the box's edges round each vehicle.
    for (int32_t i = 0; i <= 160; ++i)
        for (int32_t j = 0; j <= 160; ++j)
            search(80.0f + 0.25f * static_cast<float>(i), 80.0f + 0.25f * static_cast<float>(j));
    EXPECT_EQ(gContactIndexCheck.mismatches, 0u);

    // Moved through SetPosition, across cells, off the grid and back, a
    // vehicle is found where it went and no longer where it was.
    struct Move {
        float x;
        float y;
        Vehicle* found;
    };
    const Move moves[] = {{301.0f, 101.0f, edge}, {-4000.0f, 100.0f, nullptr}, {299.0f, 98.0f, edge}};
    for (const Move& m : moves) {
        edge->SetPosition(m.x, m.y);
        EXPECT_EQ(search(300.0f, 100.0f).first, m.found) << m.x;
    }
    EXPECT_EQ(gContactIndexCheck.mismatches, 0u);

    // A place written past SetPosition leaves the grid behind: the check
    // sees the stale place, and the answer the walk would not give.
    edge->SetPosition(700.0f, 700.0f);
    above->x = 300.5f;
    above->y = 100.5f;
    EXPECT_EQ(search(300.0f, 100.0f).first, nullptr);
    EXPECT_EQ(gContactIndexCheck.mismatches, 2u);
    // A list changed meanwhile is taken as it stands.
    Make(kShermanV, kUsForce, 20.0f, 20.0f, 0.0f);
    gContactIndexCheck.mismatches = 0;
    EXPECT_EQ(search(300.0f, 100.0f).first, above);
    EXPECT_EQ(gContactIndexCheck.mismatches, 0u);
    EXPECT_GT(gContactIndexCheck.searches, 0u);
}

// With every vehicle on the map, most searches are answered by the counts
// round the searched place alone; they must stay right as vehicles,
// the mover among them, move across the counts' cells.
TEST_F(VehicleContactTest, TheCountsOfNearbyVehiclesFollowEveryMove)
{
    Weigh(kShermanV, 30);
    Weigh(kPanzerIvH, 45);
    Vehicle* mover = Make(kShermanV, kUsForce, 100.0f, 100.0f, 0.0f);
    mover->positionValid = false;
    Vehicle* friendAhead = Make(kShermanV, kUsForce, 103.0f, 97.0f, 0.0f);
    Vehicle* wreck = Make(kPanzerIvH, kGermanForce, 96.5f, 104.0f, 0.0f);
    wreck->inPlay = false;
    // On the borders of cells of 2, 4 and 8 m from the grid's corner.
    Vehicle* onBorder = Make(kShermanV, kUsForce, 100.0f, 108.0f, 0.0f);
    Vehicle* enemy = Make(kPanzerIvH, kGermanForce, 112.0f, 100.0f, 180.0f);
    Vehicle* movers[] = {friendAhead, wreck, onBorder, enemy};

    CheckedContacts checked;
    ContactIndexScope live(&operation.units);
    int32_t met = 0;
    int32_t searches = 0;
    auto sweep = [&](float cx, float cy, float step) {
        const float keepX = mover->x;
        const float keepY = mover->y;
        for (int32_t i = -40; i <= 40; ++i)
            for (int32_t j = -40; j <= 40; ++j) {
                mover->x = cx + step * static_cast<float>(i);
                mover->y = cy + step * static_cast<float>(j);
                int32_t rating = 0;
                met += FindVehicleContact(&operation.units, rating, *mover) != nullptr ? 1 : 0;
                ++searches;
            }
        mover->x = keepX;
        mover->y = keepY;
    };
    sweep(100.0f, 100.0f, 0.25f);
    for (int32_t k = 0; k < 40; ++k) {
        // Each vehicle walks its own way in steps shorter than a cell.
        for (size_t v = 0; v < std::size(movers); ++v) {
            const double a = (static_cast<double>(v) * 97.0 + k * 11.0) * 3.14159265358979 / 180.0;
            movers[v]->SetPosition(static_cast<float>(movers[v]->x + 0.7 * std::cos(a)),
                                   static_cast<float>(movers[v]->y + 0.7 * std::sin(a)));
        }
        // The mover too, so its own count stands elsewhere than it looks.
        mover->SetPosition(mover->x + 0.45f, mover->y - 0.3f);
        if (k % 5 == 4)
            sweep(100.0f, 100.0f, 0.5f);
    }
    EXPECT_EQ(gContactIndexCheck.mismatches, 0u);
    EXPECT_EQ(gContactIndexCheck.searches, static_cast<uint64_t>(searches));
    // Both answers occur: met and missed.
    EXPECT_GT(met, 500);
    EXPECT_GT(searches - met, 5000);
}

TEST_F(VehicleContactTest, AShoveGoesToTheSideOfTheLineOfTravelAndStaysOnTheMap)
{
    Vehicle* pusher = Make(kShermanV, kUsForce, 100.0f, 100.0f, 0.0f);
    Vehicle* other = Make(kPanzerIvH, kGermanForce, 102.0f, 100.0f, 0.0f);
    pusher->speed = 0.5f;
    pusher->PushVehicle(*other);
    const double r35 = 35.0 * 3.14159265358979 / 180.0;
    EXPECT_NEAR(other->x, 102.0 + std::cos(r35), 1e-4);
    EXPECT_NEAR(other->y, 100.0 + std::sin(r35), 1e-4);
    EXPECT_TRUE(other->stateChanged);
    EXPECT_EQ(other->reactionDelay, 1200);
    // Reversing into a vehicle straight behind shoves it at 145 degrees.
    Path(*pusher, kMoveReverse);
    other->x = 98.0f;
    other->y = 100.0f;
    pusher->PushVehicle(*other);
    const double r145 = 145.0 * 3.14159265358979 / 180.0;
    EXPECT_NEAR(other->x, 98.0 + std::cos(r145), 1e-4);
    EXPECT_NEAR(other->y, 100.0 + std::sin(r145), 1e-4);
    // Never off the map.
    other->x = 0.2f;
    other->y = 100.0f;
    pusher->x = 2.2f;
    pusher->PushVehicle(*other);
    EXPECT_EQ(other->x, 0.2f);
}
