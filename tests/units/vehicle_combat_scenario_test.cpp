// Vehicles fighting through whole turns of the action phase: shots, hits
// and their outcome bytes, crews lost, knock-outs and wrecks, compared with
// text goldens.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "scenario/scenario_harness.h"
#include "text_golden.h"
#include "unit_test_ids.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kHalfTrackM3 = 0;
constexpr int32_t kStuG3G = 155;
constexpr int32_t kRifleSection = 65;
constexpr int32_t kPanzergrenadiers = 137;

// Open ground of 600 x 200 m at one level.
void OpenGround(Scenario& scenario)
{
    PaintBuilder map(30, 10);
    map.AllLevels(2);
    scenario.UseMap(map);
    scenario.services.terrainAt = [](float, float) { return 0; };
}

// What a sample adds for the fight: crews, knock-outs, wrecks and the last
// hit's report.
void DescribeFight(std::ostream& out, Unit& unit)
{
    out << " men " << unit.MenRemaining() << " lost " << unit.casualties << " spot " << unit.spotLevel;
    if (unit.knockedOut)
        out << " ko";
    auto* v = dynamic_cast<Vehicle*>(&unit);
    if (v == nullptr)
        return;
    if (v->buttonedUp)
        out << " closed";
    if (v->gunDestroyed)
        out << " gun-out";
    if (v->wrecked)
        out << " wreck";
    if (v->burningWreck)
        out << " burning";
    if (v->hitReport.tick >= 0) {
        out << " hit@" << v->hitReport.tick << " loc " << v->hitReport.location << " face " << v->hitReport.facing
            << " crew " << v->hitReport.crewLost << " bytes ";
        for (uint8_t b : v->hitReport.outcome)
            out << static_cast<int>(b);
    }
}

// The fight's sample with the anti-tank items a team still carries.
void DescribeFightAndItems(std::ostream& out, Unit& unit)
{
    DescribeFight(out, unit);
    if (auto* team = dynamic_cast<Infantry*>(&unit))
        out << " items " << static_cast<int>(team->antiTankItems);
    if (auto* v = dynamic_cast<Vehicle*>(&unit); v != nullptr && v->immobilised)
        out << " immobile";
}

// A Sherman and a Panzer IV 500 m apart on open ground, each free to pick
// the other once it is seen.
void Duel(Scenario& scenario, Vehicle** us, Vehicle** them)
{
    OpenGround(scenario);
    scenario.ai.defaultEstimate = 0.5f;
    scenario.describe = DescribeFight;
    scenario.sampleEvery = 100;
    *us = scenario.AddVehicle(kShermanV, kUsForce, 50.0f, 100.0f, 0.0f);
    *them = scenario.AddVehicle(kPanzerIvH, kGermanForce, 550.0f, 100.0f, 180.0f);
}

uint64_t DuelHash(uint64_t* draws)
{
    Scenario scenario(1944);
    Vehicle* us = nullptr;
    Vehicle* them = nullptr;
    Duel(scenario, &us, &them);
    scenario.sampleEvery = 0;
    scenario.RunTurn();
    *draws = scenario.Draws();
    return scenario.EventHash();
}

}  // namespace

class VehicleCombatScenarioTest : public UnitFixture {};

// Each side sees the other, turns its gun and fires until one is knocked
// out or the turn ends.
TEST_F(VehicleCombatScenarioTest, ATankDuelOnOpenGround)
{
    Scenario scenario(1944);
    Vehicle* us = nullptr;
    Vehicle* them = nullptr;
    Duel(scenario, &us, &them);
    scenario.RunTurn();
    EXPECT_GE(us->spotLevel, kSpotSeen);
    EXPECT_GE(them->spotLevel, kSpotSeen);
    EXPECT_TRUE(us->knockedOut || them->knockedOut) << "the duel had no winner";
    // The Sherman is u0 and the Panzer IV u1.
    EXPECT_NE(scenario.Log().find(" vehicle-hit u1 "), std::string::npos) << "the Sherman never hit";
    ExpectMatchesTextGolden("units", "vehicle_duel.txt", scenario.Log());
}

TEST_F(VehicleCombatScenarioTest, TheDuelGivesTheSameEventsFromOneSeed)
{
    ExpectSameEventsTwice(DuelHash, "vehicle_duel_hash.txt");
}

// A buttoned-up tank's machine guns fire only at infantry inside their
// arcs: the section ahead draws fire, the one straight behind none.
TEST_F(VehicleCombatScenarioTest, AButtonedUpTanksMachineGunsKeepToTheirArcs)
{
    Scenario scenario(31);
    OpenGround(scenario);
    scenario.ai.acquireTargets = false;
    scenario.ai.rateCandidates = true;
    scenario.ai.defaultEstimate = 0.5f;
    scenario.describe = DescribeFight;
    scenario.sampleEvery = 200;
    Vehicle* tank = scenario.AddVehicle(kPanzerIvH, kGermanForce, 300.0f, 100.0f, 0.0f);
    tank->buttonedUp = true;
    Infantry* ahead = scenario.AddInfantry(kRifleSection, kUsForce, 420.0f, 110.0f, 180.0f);
    Infantry* behind = scenario.AddInfantry(kRifleSection, kUsForce, 180.0f, 100.0f, 0.0f);
    ahead->spotLevel = kSpotIdentified;
    behind->spotLevel = kSpotIdentified;
    scenario.BeginTurn();
    scenario.RunTicks(1200);
    scenario.FinishTurn();
    // The tank is u0, the section ahead u1 and the one behind u2.
    const std::string log = scenario.Log();
    int32_t atAhead = 0;
    int32_t atBehind = 0;
    for (size_t at = log.find(" shot u0 > "); at != std::string::npos; at = log.find(" shot u0 > ", at + 1)) {
        atAhead += log.compare(at + 11, 3, "u1 ") == 0 ? 1 : 0;
        atBehind += log.compare(at + 11, 3, "u2 ") == 0 ? 1 : 0;
    }
    EXPECT_GT(atAhead, 0);
    EXPECT_EQ(atBehind, 0);
    ExpectMatchesTextGolden("units", "vehicle_mg_arcs.txt", log);
}

// An assault gun without turret against American infantry carrying
// anti-tank weapons, inside its gun's arc: a bazooka team 90 m ahead, close
// enough to strike the gun in most turns (from 140 m it does in fewer than
// half), and a rifle squad with two rifle grenades 150 m ahead
// that walks in to 60 m. The assault gun is told to fight the infantry with
// its main gun.
TEST_F(VehicleCombatScenarioTest, AnAssaultGunAgainstAntiTankTeams)
{
    Scenario scenario(1944);
    OpenGround(scenario);
    scenario.ai.defaultEstimate = 0.5f;
    scenario.describe = DescribeFightAndItems;
    scenario.sampleEvery = 200;
    scenario.services.mainGunAnswer = true;
    scenario.AddVehicle(kStuG3G, kGermanForce, 150.0f, 100.0f, 0.0f);
    scenario.AddInfantry(kBazookaTeam, kUsForce, 240.0f, 112.0f, 180.0f);
    Infantry* squad = scenario.AddInfantry(kRifleSquad, kUsForce, 300.0f, 95.0f, 180.0f);
    squad->antiTankItems = 2;
    Scenario::SetPath(*squad, {{210.0f, 95.0f}}, kMoveMove);
    scenario.RunTurn();
    // The assault gun is u0, the bazooka team u1 and the squad u2.
    const std::string log = scenario.Log();
    EXPECT_NE(log.find(" shot u1 > u0 "), std::string::npos) << "no rocket of the bazooka struck";
    EXPECT_NE(log.find(" shot u0 > "), std::string::npos) << "the assault gun never fired";
    EXPECT_NE(log.find(" vehicle-hit u0 "), std::string::npos) << "nothing struck the assault gun";
    ExpectMatchesTextGolden("units", "vehicle_assault_gun.txt", log);
}

// Under full fog of war a seen casemate is at once fully identified and a
// seen boat only to its class.
TEST_F(VehicleCombatScenarioTest, CasemateAndBoatPromotionsUnderFullFog)
{
    Scenario scenario(8);
    OpenGround(scenario);
    scenario.services.fogOfWar = 2;
    scenario.ai.acquireTargets = false;
    scenario.describe = DescribeFight;
    scenario.sampleEvery = 200;
    // Green observers at 150 m with sight held to 200 m: each sees its
    // vehicle, but makes out neither its class nor its type.
    scenario.services.visibilityLimit = 200.0f;
    Vehicle* casemate = scenario.AddVehicle(kCasemate88, kGermanForce, 400.0f, 60.0f, 180.0f);
    Vehicle* boat = scenario.AddVehicle(kStormBoat, kUsForce, 400.0f, 140.0f, 180.0f);
    scenario.AddInfantry(kRifleSection, kUsForce, 250.0f, 60.0f, 0.0f, 0);
    scenario.AddInfantry(kPanzergrenadiers, kGermanForce, 250.0f, 140.0f, 0.0f, 0);
    scenario.BeginTurn();
    scenario.RunTicks(600);
    scenario.FinishTurn();
    EXPECT_EQ(casemate->spotLevel, kSpotIdentified);
    EXPECT_EQ(boat->spotLevel, kSpotClassKnown);
    ExpectMatchesTextGolden("units", "vehicle_fog_promotions.txt", scenario.Log());
}

// An open half-track 60 m from a German section's rifles and machine gun,
// whose bullets reach its open crew, and a second one carrying a bazooka
// team under a Panzer IV's fire: the riders share the hits on their
// carrier.
TEST_F(VehicleCombatScenarioTest, OpenHalfTracksUnderFireAndTheirRiders)
{
    Scenario scenario(1202);
    OpenGround(scenario);
    scenario.ai.defaultEstimate = 0.5f;
    scenario.describe = DescribeFight;
    scenario.sampleEvery = 200;
    Vehicle* open = scenario.AddVehicle(kHalfTrackM3, kUsForce, 200.0f, 60.0f, 0.0f);
    Vehicle* carrier = scenario.AddVehicle(kHalfTrackM3, kUsForce, 200.0f, 140.0f, 0.0f);
    Infantry* riders = scenario.AddInfantry(kBazookaTeam, kUsForce, 200.0f, 140.0f, 0.0f);
    riders->boardingTarget = carrier;
    ASSERT_TRUE(riders->TryBoard());
    scenario.AddInfantry(kPanzergrenadiers, kGermanForce, 260.0f, 60.0f, 180.0f);
    scenario.AddVehicle(kPanzerIvH, kGermanForce, 500.0f, 140.0f, 180.0f);
    scenario.RunTurn();
    EXPECT_GT(open->casualties, 0) << "small arms never reached the open crew";
    EXPECT_FALSE(carrier->inPlay);
    EXPECT_GT(riders->casualties, 0);
    EXPECT_NE(open->spotLevel, kSpotNone);
    ExpectMatchesTextGolden("units", "vehicle_half_tracks.txt", scenario.Log());
}
