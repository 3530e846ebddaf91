// Vehicles driving, meeting one another and fighting through whole turns of
// the action phase, compared with text goldens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "scenario/scenario_harness.h"
#include "text_golden.h"
#include "unit_test_ids.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/route_node.h"
#include "units/vehicle/vehicle.h"
#include "units/vehicle/vehicle_contact.h"

namespace {


constexpr int32_t kField = 16;
constexpr int32_t kBridgeEnd = 40;
constexpr int32_t kTigerII = 167;
constexpr int32_t kBuilding = 31;

// Open ground of 400 x 200 m at one level.
void FlatMap(Scenario& scenario)
{
    PaintBuilder map(20, 10);
    map.AllLevels(2);
    scenario.UseMap(map);
}

}  // namespace

class VehicleScenarioTest : public UnitFixture {};

// A road over an overpass, then a field, then a turn into trees, a reverse
// leg and a face point, over two turns: the corner is cut, each point is
// reached exactly, the change to reverse stops the tank first, the second
// turn starts with the straight run it was on, and the face point turns it
// on the spot. A second tank drives under the overpass: a level below the
// deck while it is there.
TEST_F(VehicleScenarioTest, ATankDrivesRoadBridgeFieldAndTreesAndReverses)
{
    Scenario scenario(2024);
    FlatMap(scenario);
    scenario.services.terrainAt = [](float px, float py) {
        if (py > 130.0f)
            return kTrees;
        if (px >= 60.0f && px < 120.0f && py > 90.0f && py < 110.0f)
            return px < 70.0f || px >= 110.0f ? kBridgeEnd : kRoadOverpass;
        return px < 150.0f ? kPavedRoad : kField;
    };
    scenario.describe = [](std::ostream& out, Unit& unit) {
        if (unit.heightAboveGround != 0.0f)
            out << " level " << unit.heightAboveGround;
    };
    Vehicle* tank = scenario.AddVehicle(kShermanV, kUsForce, 20.0f, 100.0f, 0.0f);
    Vehicle* under = scenario.AddVehicle(kShermanV, kUsForce, 95.0f, 20.0f, 90.0f);
    Scenario::SetPath(*under, {{95.0f, 125.0f}}, kMoveMove);
    Scenario::SetPath(*tank, {{150.0f, 100.0f}, {300.0f, 100.0f}, {310.0f, 140.0f}, {310.0f, 125.0f}, {360.0f, 125.0f}},
                      kMoveFast);
    tank->waypoints[3].moveKind = kMoveReverse;
    tank->waypoints[4].moveKind = kMoveFace;
    scenario.RunTurn();
    // Still on the straight of the field when the turn ends.
    ASSERT_GT(tank->speed, 0.0f);
    ASSERT_EQ(tank->turnRate, 0.0f);
    const int32_t left = tank->waypointCount;
    const float runX = tank->x + tank->speed;
    scenario.BeginTurn();
    ASSERT_EQ(tank->waypointCount, left + 1);
    // The turn starts from the speed as a saved game holds it, to 1/500.
    EXPECT_NEAR(tank->waypoints[0].x, runX, 0.002f);
    EXPECT_EQ(tank->waypoints[0].moveKind, kMoveFast);
    scenario.FinishTurn();
    // The face point takes the third turn: a slow pivot on soft ground.
    scenario.RunTurn();
    EXPECT_EQ(tank->waypointCount, 0);
    EXPECT_EQ(tank->x, 310.0f);
    EXPECT_EQ(tank->y, 125.0f);
    EXPECT_EQ(tank->speed, 0.0f);
    EXPECT_EQ(tank->turnRate, 0.0f);
    EXPECT_NEAR(tank->heading, 0.0f, 1.0f);
    EXPECT_EQ(under->waypointCount, 0);
    EXPECT_EQ(under->y, 125.0f);
    EXPECT_EQ(under->heightAboveGround, 0.0f);
    ExpectMatchesTextGolden("units", "vehicle_drive.txt", scenario.Log());
}

// Blocked behind a friend: a moving one is waited for, an idle one is
// asked to make room.
TEST_F(VehicleScenarioTest, AFriendInTheWayIsWaitedForOrAskedToMakeRoom)
{
    Scenario scenario(7);
    FlatMap(scenario);
    scenario.services.terrainAt = [](float, float) { return kOpen; };
    Vehicle* first = scenario.AddVehicle(kShermanV, kUsForce, 40.0f, 100.0f, 0.0f);
    Vehicle* idle = scenario.AddVehicle(kShermanV, kUsForce, 60.0f, 100.0f, 0.0f);
    Vehicle* slow = scenario.AddVehicle(kShermanV, kUsForce, 40.0f, 60.0f, 0.0f);
    Vehicle* ahead = scenario.AddVehicle(kShermanV, kUsForce, 44.0f, 60.0f, 0.0f);
    Scenario::SetPath(*first, {{200.0f, 100.0f}}, kMoveFast);
    Scenario::SetPath(*slow, {{200.0f, 60.0f}}, kMoveFast);
    Scenario::SetPath(*ahead, {{300.0f, 60.0f}}, kMoveMove);
    scenario.BeginTurn();
    scenario.RunTicks(800);
    scenario.FinishTurn();
    // The idle friend drove aside, at least 40 degrees off the line.
    EXPECT_GT(std::fabs(idle->y - 100.0f), 3.0f);
    EXPECT_GT(first->x, 100.0f);
    ExpectMatchesTextGolden("units", "vehicle_contacts.txt", scenario.Log());
}

// A lighter enemy is shoved aside; an immobilised tank coasts to a stop.
TEST_F(VehicleScenarioTest, ALighterEnemyIsShovedAndAnImmobilisedTankCoasts)
{
    Scenario scenario(99);
    FlatMap(scenario);
    scenario.ai.acquireTargets = false;
    scenario.services.terrainAt = [](float, float) { return kPavedRoad; };
    Vehicle* tank = scenario.AddVehicle(kShermanV, kUsForce, 40.0f, 100.0f, 0.0f);
    Vehicle* light = scenario.AddVehicle(kSdKfz251, kGermanForce, 120.0f, 101.0f, 90.0f);
    Vehicle* coaster = scenario.AddVehicle(kPanzerIvH, kGermanForce, 40.0f, 160.0f, 0.0f);
    Scenario::SetPath(*tank, {{300.0f, 100.0f}}, kMoveFast);
    Scenario::SetPath(*coaster, {{300.0f, 160.0f}}, kMoveFast);
    scenario.BeginTurn();
    scenario.RunTicks(200);
    coaster->immobilised = true;
    scenario.RunTicks(400);
    scenario.FinishTurn();
    EXPECT_EQ(coaster->speed, 0.0f);
    EXPECT_GT(tank->x, 130.0f);
    EXPECT_NE(light->y, 101.0f);
    ExpectMatchesTextGolden("units", "vehicle_shove_coast.txt", scenario.Log());
}

// A wreck too heavy to push blocks the way: the tank backs off, drives
// round it and on to its point.
TEST_F(VehicleScenarioTest, AHeavyWreckIsDrivenRound)
{
    Scenario scenario(31);
    FlatMap(scenario);
    scenario.ai.acquireTargets = false;
    scenario.services.terrainAt = [](float, float) { return kPavedRoad; };
    Vehicle* tank = scenario.AddVehicle(kShermanV, kUsForce, 40.0f, 100.0f, 0.0f);
    Vehicle* wreck = scenario.AddVehicle(kTigerII, kGermanForce, 120.0f, 100.0f, 90.0f);
    wreck->inPlay = false;
    wreck->wrecked = true;
    Scenario::SetPath(*tank, {{300.0f, 100.0f}}, kMoveFast);
    scenario.RunTurn();
    EXPECT_EQ(tank->waypointCount, 0);
    EXPECT_EQ(tank->x, 300.0f);
    EXPECT_EQ(tank->y, 100.0f);
    EXPECT_EQ(wreck->x, 120.0f);
    EXPECT_EQ(wreck->y, 100.0f);
    ExpectMatchesTextGolden("units", "vehicle_wreck_detour.txt", scenario.Log());
}

// The contact grid of the action phase answers every search of a crowded
// turn as the walk of the whole list would, with every vehicle but the
// mover standing where the grid has it: columns meeting head on in a
// street, friends queueing and making room, a lighter enemy shoved, a heavy
// wreck driven round.
TEST_F(VehicleScenarioTest, TheContactGridAnswersEverySearchAsTheWalk)
{
    Scenario scenario(55);
    FlatMap(scenario);
    scenario.ai.acquireTargets = false;
    scenario.services.terrainAt = [](float, float py) { return py > 80.0f && py < 120.0f ? kPavedRoad : kField; };
    Vehicle* wreck = scenario.AddVehicle(kTigerII, kGermanForce, 200.0f, 100.0f, 90.0f);
    wreck->inPlay = false;
    wreck->wrecked = true;
    for (int32_t i = 0; i < 6; ++i) {
        const float lag = 9.0f * static_cast<float>(i);
        const float lane = i % 2 == 0 ? 98.0f : 102.0f;
        Vehicle* us = scenario.AddVehicle(kShermanV, kUsForce, 60.0f - lag, lane, 0.0f);
        Scenario::SetPath(*us, {{340.0f, lane}}, i % 3 == 0 ? kMoveMove : kMoveFast);
        Vehicle* them =
            scenario.AddVehicle(i % 2 == 0 ? kSdKfz251 : kPanzerIvH, kGermanForce, 340.0f + lag, lane + 1.0f, 180.0f);
        Scenario::SetPath(*them, {{60.0f, lane + 1.0f}}, kMoveFast);
    }
    scenario.AddVehicle(kShermanV, kUsForce, 150.0f, 100.0f, 0.0f);
    scenario.AddVehicle(kPanzerIvH, kGermanForce, 250.0f, 99.0f, 180.0f);
    ContactIndexCheck saved = gContactIndexCheck;
    gContactIndexCheck = ContactIndexCheck{true, 0, 0};
    const uint64_t contactsBefore = GetUnitServices().VehicleCounts().contactChecks;
    scenario.sampleEvery = 0;
    scenario.RunTurn();
    const ContactIndexCheck checked = gContactIndexCheck;
    gContactIndexCheck = saved;
    EXPECT_GT(checked.searches, 10000u);
    EXPECT_GT(GetUnitServices().VehicleCounts().contactChecks - contactsBefore, 100u);
    EXPECT_EQ(checked.mismatches, 0u);
}

namespace {

// Twenty vehicles of both sides, half driving at each other across the map.
uint64_t TwentyVehicleHash(uint64_t* draws)
{
    Scenario scenario(4321);
    FlatMap(scenario);
    scenario.ai.defaultEstimate = 0.3f;
    scenario.services.terrainAt = [](float px, float) { return px > 180.0f && px < 220.0f ? kField : kOpen; };
    for (int32_t i = 0; i < 10; ++i) {
        const float y = 10.0f + 18.0f * static_cast<float>(i);
        Vehicle* us = scenario.AddVehicle(kShermanV, kUsForce, 20.0f, y, 0.0f);
        Vehicle* them = scenario.AddVehicle(kPanzerIvH, kGermanForce, 380.0f, y + 5.0f, 180.0f);
        if (i % 2 == 0)
            Scenario::SetPath(*us, {{300.0f, y}}, kMoveFast);
        else
            Scenario::SetPath(*them, {{100.0f, y + 5.0f}}, kMoveHunt);
    }
    scenario.sampleEvery = 0;
    scenario.RunTurn();
    *draws = scenario.Draws();
    return scenario.EventHash();
}

}  // namespace

TEST_F(VehicleScenarioTest, TwentyVehiclesGiveTheSameEventsFromOneSeed)
{
    ExpectSameEventsTwice(TwentyVehicleHash, "vehicle_twenty_hash.txt");
}

// The route searches of a turn where outgunned tanks look for cover among
// houses and trees take the answers they keep for points already asked
// about as the plain questions give them: the enemy's real sight traces
// and the tank's own ground, with its friends standing about.
namespace {

// Outgunned tanks among houses and trees, half of them under way, and the
// guns that outrange them.
void CoverScene(Scenario& scenario)
{
    PaintBuilder map(30, 20);
    map.AllLevels(2);
    scenario.UseMap(map);
    scenario.services.terrainAt = [](float px, float py) {
        if (px >= 200.0f && px < 400.0f && py >= 100.0f && py < 300.0f)
            return static_cast<int32_t>(px - 200.0f) % 50 < 15 || static_cast<int32_t>(py - 100.0f) % 50 < 15
                       ? kPavedRoad
                       : kBuilding;
        return py >= 300.0f && py < 360.0f ? kTrees : kOpen;
    };
    scenario.ai.estimateBySide = [](const Unit& shooter, const Unit*) {
        return shooter.side == SideByte::kGerman ? 0.9f : 0.15f;
    };
    for (int32_t k = 0; k < 8; ++k) {
        const float y = 80.0f + 30.0f * static_cast<float>(k);
        Vehicle* us = scenario.AddVehicle(kShermanV, kUsForce, 120.0f + 5.0f * static_cast<float>(k % 2), y, 0.0f);
        if (k % 2 == 0)
            Scenario::SetPath(*us, {{420.0f, y}}, kMoveMove);
        scenario.AddVehicle(kPanzerIvH, kGermanForce, 520.0f, y + 10.0f, 180.0f);
    }
    for (int32_t i = 0; i < scenario.services.units.Count(); ++i)
        scenario.services.units.GetAs<Unit>(i)->spotLevel = kSpotIdentified;
}

}  // namespace

TEST_F(VehicleScenarioTest, TheRouteSearchesKeptAnswersAreThePlainOnes)
{
    Scenario scenario(77);
    CoverScene(scenario);
    const RouteMemoCheck saved = gRouteMemoCheck;
    gRouteMemoCheck = RouteMemoCheck{true, 0, 0};
    const uint64_t searchesBefore = GetUnitServices().VehicleCounts().routeSearches;
    scenario.sampleEvery = 0;
    scenario.RunTurn();
    const RouteMemoCheck checked = gRouteMemoCheck;
    gRouteMemoCheck = saved;
    EXPECT_GT(GetUnitServices().VehicleCounts().routeSearches - searchesBefore, 5u);
    EXPECT_GT(checked.reused, 1000u);
    EXPECT_EQ(checked.mismatches, 0u);
}

// A route search whose nodes repeat earlier ones on the same spot, heading
// and level grows no tree below them; it ends as the search that grows them
// all: the same route, the same draws, the same readings of the speed rule
// left behind. Every tank searches from where it stands, forward and
// reversing, then a whole turn runs both ways.
TEST_F(VehicleScenarioTest, RouteSearchesSharingRepeatedNodesEndAsThoseGrowingThemAll)
{
    const auto run = [](bool share) {
        const RouteRepeatSharing saved = gRouteRepeatSharing;
        gRouteRepeatSharing = RouteRepeatSharing{share, 0};
        std::ostringstream out;
        {
            Scenario scenario(77);
            CoverScene(scenario);
            HandleList& units = scenario.services.units;
            // From where the tanks stand, then from the village's streets
            // and crossings, where walls close some turns and not others.
            const auto search = [&](int32_t i, float px, float py, float heading) {
                auto* v = units.GetAs<Vehicle>(i);
                auto* enemy = units.GetAs<Vehicle>(units.Count() - 1 - i);
                if (px >= 0.0f) {
                    v->SetPosition(px, py);
                    v->heading = heading;
                }
                for (bool reversing : {false, true}) {
                    gSpeedProbeX = gSpeedProbeY = gLastGroundFactor = -1.0f;
                    gContactUnit = nullptr;
                    const bool found = v->SearchLocalRoute(*enemy, true, reversing, 180.0f);
                    out << i << (reversing ? " back" : " on") << ' ' << found << " heading " << v->heading
                        << " speed " << v->speed << " countdown " << v->decisionCountdown << " readings "
                        << gSpeedProbeX << ' ' << gSpeedProbeY << ' ' << gLastGroundFactor << ' '
                        << scenario.IndexOf(gContactUnit) << " draws " << scenario.Draws() << '\n';
                    for (int32_t k = 0; k < v->waypointCount; ++k)
                        out << "  " << v->waypoints[k].x << ' ' << v->waypoints[k].y << ' '
                            << v->waypoints[k].moveKind << '\n';
                }
            };
            for (int32_t i = 0; i + 1 < units.Count(); i += 2)
                search(i, -1.0f, -1.0f, 0.0f);
            for (int32_t k = 0; k < 48; ++k) {
                const float along = 207.0f + 23.0f * static_cast<float>(k % 8);
                const float street = 107.0f + 50.0f * static_cast<float>(k / 8 % 4);
                const float heading = 45.0f * static_cast<float>(k % 8);
                if (k < 24)
                    search(2 * (k % 8), along, street, heading);
                else
                    search(2 * (k % 8), street, along, heading);
            }
        }
        {
            Scenario scenario(77);
            CoverScene(scenario);
            scenario.sampleEvery = 20;
            scenario.RunTurn();
            out << scenario.Log() << "draws " << scenario.Draws() << '\n';
        }
        const uint64_t shared = gRouteRepeatSharing.shared;
        gRouteRepeatSharing = saved;
        return std::make_pair(out.str(), shared);
    };
    const auto [plain, none] = run(false);
    const auto [sharing, shared] = run(true);
    EXPECT_EQ(none, 0u);
    EXPECT_GT(shared, 1000u);
    EXPECT_EQ(sharing, plain);
}

// A shell's area effect does not trace the exposure of a vehicle beyond
// twice its radius, which cover could only take farther off: the turn of
// tanks trading fire goes as it goes with every exposure traced, and none
// passed over would have been reached.
TEST_F(VehicleScenarioTest, AreaEffectsPassOverOnlyVehiclesCoverCannotBringNear)
{
    ExpectAreaEffectsPassOverOnlyUnreached(
        77,
        [](Scenario& scenario) {
            CoverScene(scenario);
            scenario.sampleEvery = 20;
            scenario.RunTurn();
        },
        100u);
}
