// Infantry scenes run tick by tick through the scenario harness, each
// against a text golden of the units every 40 ticks and the events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "foundation/truncate.h"
#include "scenario/scenario_harness.h"
#include "map/battle_map.h"
#include "text_golden.h"
#include "unit_test_ids.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kGermanMachineGun = 179;
constexpr int32_t kGermanNationality = 0;

// Edges by side index: the Germans hold the east, the Americans the west.
constexpr int32_t kWestEdge = 0;
constexpr int32_t kEastEdge = 2;

// The infantry's own fields in a sample line.
void DescribeInfantry(std::ostream& out, Unit& unit)
{
    auto* team = dynamic_cast<Infantry*>(&unit);
    if (team == nullptr)
        return;
    char text[160];
    std::snprintf(text, sizeof text, " z %.4f mode %d fatigue %.1f stress %.1f men", team->heightAboveGround,
                  team->moveMode, static_cast<double>(team->fatigue), static_cast<double>(team->stress));
    out << text;
    for (uint8_t men : team->menByWeapon)
        out << " " << int(men);
    out << " left " << team->MenRemaining() << " ammo";
    for (int16_t rounds : team->ammunition)
        out << " " << rounds;
    if (team->reloadCountdown < 0.0f) {
        std::snprintf(text, sizeof text, " setting up %.1f", static_cast<double>(-team->reloadCountdown));
        out << text;
    }
    if (team->surrendered)
        out << " surrendered";
    if (team->released)
        out << " released";
    if (team->carrier != nullptr)
        out << " riding";
    if (team->target != nullptr)
        out << " target";
}

// A village of 20 m cells: open ground to the west, a wood, a wall, a light
// building, a building with an upper floor and rubble, fields to the east.
void PaintVillage(PaintBuilder& b)
{
    b.AllLevels(2);
    b.Code(3, 1, 14).Code(3, 2, 14).Code(3, 3, 14);  // a wood
    b.Code(5, 3, 100);                               // a wall
    b.Code(6, 2, 59);                                // a light building
    b.Code(6, 3, 83);                                // a building with an upper floor
    b.Code(7, 3, 19);                                // rubble
    b.Code(8, 1, 16).Code(9, 1, 16).Code(8, 4, 16);  // fields
}

void MarkAllSeen(Scenario& scenario)
{
    for (int32_t i = 0; i < scenario.services.units.Count(); ++i)
        scenario.services.units.GetAs<Unit>(i)->spotLevel = kSpotSeen;
}

}  // namespace

class InfantryScenarioTest : public UnitFixture {
protected:
    // A scenario on the village map with the edges owned.
    static void Prepare(Scenario& scenario, PaintBuilder& map)
    {
        PaintVillage(map);
        PrepareOn(scenario, map);
    }

    // A scenario on the map painted, with the edges owned.
    static void PrepareOn(Scenario& scenario, PaintBuilder& map)
    {
        scenario.sampleEvery = 40;
        scenario.areaEffects = true;
        scenario.describe = DescribeInfantry;
        scenario.UseMap(map);
        scenario.services.edgeOwners[kWestEdge] = static_cast<int32_t>(SideIndex::kAllied);
        scenario.services.edgeOwners[kEastEdge] = static_cast<int32_t>(SideIndex::kGerman);
    }

    // Open ground of the size given, the edges owned, and no target picked
    // by the stand-in opponent: the scene sets each unit's own.
    static void PrepareOpen(Scenario& scenario, int32_t cellsX, int32_t cellsY)
    {
        PaintBuilder map(cellsX, cellsY);
        map.AllLevels(2);
        PrepareOn(scenario, map);
        scenario.ai.acquireTargets = false;
    }
};

// A rifle squad advances across the open on a machine gun: hit, it runs on,
// then makes for the wood and, panicked, stays hidden there. A second squad
// crawls up unseen by the gun, tiring as it goes.
TEST_F(InfantryScenarioTest, ASquadAdvancesUnderFire)
{
    Scenario scenario(4401);
    PaintBuilder map(12, 6);
    Prepare(scenario, map);
    Infantry* mg = scenario.AddInfantry(kGermanMachineGun, kGermanForce, 130.0f, 70.0f, 180.0f);
    Infantry* lead = scenario.AddInfantry(kRifleSquad, kUsForce, 15.0f, 90.0f, 0.0f);
    Scenario::SetPath(*lead, {{100.0f, 90.0f}}, kMoveFast);
    Infantry* second = scenario.AddInfantry(kRifleSquad, kUsForce, 15.0f, 50.0f, 0.0f);
    Scenario::SetPath(*second, {{90.0f, 50.0f}}, kMoveCrawl);
    MarkAllSeen(scenario);
    scenario.RunTurn();
    ExpectMatchesTextGolden("units", "infantry_advance.txt", scenario.Log());
    EXPECT_GT(lead->stress + second->stress, 0.0f);
    EXPECT_TRUE(mg->inPlay);
}

// A pinned squad caught in the open crawls into the wood; once the gun has
// no ammunition left its stress falls away and it fires back.
TEST_F(InfantryScenarioTest, APinnedSquadTakesCoverAndRecoversWhenTheFireStops)
{
    Scenario scenario(4402);
    PaintBuilder map(12, 6);
    Prepare(scenario, map);
    Infantry* mg = scenario.AddInfantry(kGermanMachineGun, kGermanForce, 150.0f, 50.0f, 180.0f);
    Infantry* squad = scenario.AddInfantry(kRifleSquad, kUsForce, 60.0f, 20.0f, 0.0f);
    Scenario::SetPath(*squad, {{110.0f, 20.0f}}, kMoveFast);
    squad->stress = 120.0f;
    MarkAllSeen(scenario);
    scenario.BeginTurn();
    scenario.RunTicks(800);
    // The gun's ammunition runs out.
    for (int16_t& rounds : mg->ammunition)
        rounds = 0;
    scenario.FinishTurn();
    ExpectMatchesTextGolden("units", "infantry_pinned.txt", scenario.Log());
    EXPECT_LT(squad->stress, 100.0f);
}

// Engineers run up to a halted tank, throw a grenade on the way and, once
// halted within 20 m, place charges and throw more grenades; a rifle squad
// six metres from a German squad fights it at close range until both fall
// back into cover.
TEST_F(InfantryScenarioTest, CloseAssaults)
{
    Scenario scenario(4403);
    PaintBuilder map(12, 6);
    Prepare(scenario, map);
    Vehicle* tank = scenario.AddVehicle(kPanzerIvH, kGermanForce, 160.0f, 30.0f, 180.0f);
    Infantry* engineers = scenario.AddInfantry(kEngineerSquad, kUsForce, 125.0f, 24.0f, 0.0f);
    Scenario::SetPath(*engineers, {{146.0f, 26.0f}}, kMoveFast);
    Infantry* defenders = scenario.AddInfantry(kGermanSquad, kGermanForce, 150.0f, 100.0f, 180.0f);
    Infantry* attackers = scenario.AddInfantry(kRifleSquad, kUsForce, 144.0f, 103.0f, 0.0f);
    const int32_t defendersAtStart = defenders->MenRemaining();
    const int32_t attackersAtStart = attackers->MenRemaining();
    MarkAllSeen(scenario);
    scenario.RunTurn();
    ExpectMatchesTextGolden("units", "infantry_assault.txt", scenario.Log());
    EXPECT_LT(defenders->MenRemaining() + attackers->MenRemaining(), defendersAtStart + attackersAtStart);
    (void)tank;
}

// Two squads advance on a machine gun: the one already near panic is hit,
// falls back toward its own edge into the wood and hides there; the other,
// shaken but not fired on, reaches its point and knocks the gun out.
TEST_F(InfantryScenarioTest, BrokenAndPinnedSquadsFallBackIntoCover)
{
    Scenario scenario(4404);
    PaintBuilder map(12, 6);
    Prepare(scenario, map);
    scenario.AddInfantry(kGermanMachineGun, kGermanForce, 170.0f, 60.0f, 180.0f);
    Infantry* breaking = scenario.AddInfantry(kRifleSquad, kUsForce, 120.0f, 95.0f, 0.0f);
    Scenario::SetPath(*breaking, {{145.0f, 95.0f}}, kMoveFast);
    breaking->stress = 300.0f;
    Infantry* shaken = scenario.AddInfantry(kRifleSquad, kUsForce, 95.0f, 45.0f, 0.0f);
    Scenario::SetPath(*shaken, {{135.0f, 45.0f}}, kMoveFast);
    shaken->stress = 90.0f;
    MarkAllSeen(scenario);
    scenario.RunTurn();
    ExpectMatchesTextGolden("units", "infantry_fall_back.txt", scenario.Log());
    EXPECT_LT(breaking->x, 120.0f);
}

// A squad walks into the building and climbs to its upper floor in 400
// ticks; ordered on to another cell it first spends 400 ticks coming down.
// A squad sent to an upper floor on the rubble stays on the ground.
TEST_F(InfantryScenarioTest, StoreysUpAndDown)
{
    Scenario scenario(4405);
    PaintBuilder map(12, 6);
    Prepare(scenario, map);
    Infantry* climber = scenario.AddInfantry(kRifleSquad, kUsForce, 112.0f, 50.0f, 0.0f);
    Scenario::SetPath(*climber, {{130.0f, 70.0f}}, kMoveFast);
    climber->waypoints[0].upperLevel = true;
    Infantry* rubble = scenario.AddInfantry(kRifleSquad, kUsForce, 135.0f, 105.0f, 0.0f);
    Scenario::SetPath(*rubble, {{150.0f, 70.0f}}, kMoveFast);
    rubble->waypoints[0].upperLevel = true;
    scenario.BeginTurn();
    scenario.RunTicks(1400);
    Scenario::SetPath(*climber, {{170.0f, 30.0f}}, kMoveFast);
    scenario.FinishTurn();
    ExpectMatchesTextGolden("units", "infantry_storeys.txt", scenario.Log());
    EXPECT_EQ(rubble->heightAboveGround, 0.0f);
    EXPECT_EQ(climber->heightAboveGround, 0.0f);
}

// A mortar team ordered onto a half-track 5.1 m away walks up and boards
// once within 5 m; it rides 150 m east and, its point within 30 m behind
// the stopped carrier, gets off behind it, holding the carrier 45 seconds,
// and sets its mortar up again before it can fire.
TEST_F(InfantryScenarioTest, BoardingRidingAndGettingOff)
{
    Scenario scenario(4406);
    PaintBuilder map(12, 6);
    Prepare(scenario, map);
    Vehicle* carrier = scenario.AddVehicle(kHalfTrack, kUsForce, 30.0f, 110.0f, 0.0f);
    Infantry* team = scenario.AddInfantry(kMortarTeam, kUsForce, 24.9f, 110.0f, 0.0f);
    team->GiveOrder(0.0f, 0.0f, kOrderMoveFast, carrier, true, false, false, false);
    ASSERT_EQ(team->boardingTarget, carrier);
    scenario.BeginTurn();
    scenario.RunTicks(120);
    ASSERT_EQ(team->carrier, carrier);
    Scenario::SetPath(*carrier, {{180.0f, 110.0f}}, kMoveFast);
    Scenario::SetPath(*team, {{170.0f, 104.0f}}, kMoveFast);
    scenario.FinishTurn();
    ExpectMatchesTextGolden("units", "infantry_riding.txt", scenario.Log());
    EXPECT_EQ(team->carrier, nullptr);
    EXPECT_EQ(carrier->passenger, nullptr);
    EXPECT_GT(team->x, 150.0f);
}

// Two squads sent to one point in the open: the first to arrive holds it,
// the second is crowded off to a spot clear of both squads' room.
TEST_F(InfantryScenarioTest, TwoSquadsCrowdEachOtherApart)
{
    Scenario scenario(4407);
    PaintBuilder map(12, 6);
    Prepare(scenario, map);
    Infantry* first = scenario.AddInfantry(kRifleSquad, kUsForce, 20.0f, 35.0f, 0.0f);
    Scenario::SetPath(*first, {{60.0f, 40.0f}}, kMoveFast);
    Infantry* second = scenario.AddInfantry(kRifleSquad, kUsForce, 20.0f, 45.0f, 0.0f);
    Scenario::SetPath(*second, {{60.0f, 40.0f}}, kMoveFast);
    scenario.RunTurn();
    ExpectMatchesTextGolden("units", "infantry_crowding.txt", scenario.Log());
    const float apart = std::hypot(first->x - second->x, first->y - second->y);
    EXPECT_GE(apart, std::max(first->CrowdRadius(), second->CrowdRadius()));
}

// The last man of a shaken squad, out of ammunition and unable to run,
// gives himself up to the German squad 25 m off that has him in its sights;
// the Germans walk on, and an American squad coming up within 30 m sets him
// free.
TEST_F(InfantryScenarioTest, ASurrenderAndARelease)
{
    Scenario scenario(4413);
    PaintBuilder map(12, 6);
    Prepare(scenario, map);
    scenario.ai.acquireTargets = false;
    Infantry* last = scenario.AddInfantry(kRifleSquad, kUsForce, 130.0f, 30.0f, 0.0f);
    last->casualties = 11;
    last->menByWeapon[0] = 1;
    last->menByWeapon[1] = 0;
    last->menByWeapon[2] = 0;
    last->stress = 140.0f;
    last->immobilised = true;
    for (int16_t& rounds : last->ammunition)
        rounds = 0;
    Infantry* germans = scenario.AddInfantry(kGermanSquad, kGermanForce, 155.0f, 30.0f, 180.0f);
    germans->target = last;
    Scenario::SetPath(*germans, {{230.0f, 10.0f}}, kMoveFast);
    Infantry* friends = scenario.AddInfantry(kRifleSquad, kUsForce, 10.0f, 36.0f, 0.0f);
    Scenario::SetPath(*friends, {{115.0f, 36.0f}}, kMoveFast);
    MarkAllSeen(scenario);
    last->spotLevel = kSpotIdentified;
    scenario.RunTurn();
    EXPECT_EQ(germans->tally.menCaptured, 1);
    scenario.RunTurn();
    ExpectMatchesTextGolden("units", "infantry_surrender.txt", scenario.Log());
    EXPECT_FALSE(last->surrendered);
    EXPECT_TRUE(last->released);
    EXPECT_EQ(last->MenRemaining(), 1);
}

// The view draws frames between the turns, at moments of the wall clock
// that no two runs share: the next turn's events and draws are those of a
// battle nobody watched.
TEST_F(InfantryScenarioTest, FramesDrawnBetweenTurnsChangeNothing)
{
    auto run = [](int32_t frames, uint64_t* draws) {
        Scenario scenario(4412);
        PaintBuilder map(12, 6);
        Prepare(scenario, map);
        scenario.sampleEvery = 0;
        scenario.AddInfantry(kGermanMachineGun, kGermanForce, 130.0f, 70.0f, 180.0f);
        Infantry* squad = scenario.AddInfantry(kRifleSquad, kUsForce, 15.0f, 90.0f, 0.0f);
        Scenario::SetPath(*squad, {{100.0f, 90.0f}}, kMoveFast);
        MarkAllSeen(scenario);
        scenario.RunTurn();
        for (int32_t n = 0; n < frames; ++n) {
            for (int32_t i = 0; i < scenario.services.units.Count(); ++i) {
                auto* unit = scenario.services.units.GetAs<Unit>(i);
                // Figures left far behind the clock start their frames again.
                for (int32_t& end : unit->weaponCounters)
                    end = 0;
                unit->UpdateAnimation();
            }
        }
        scenario.RunTurn();
        *draws = scenario.Draws();
        return scenario.EventHash();
    };
    uint64_t unwatched = 0;
    uint64_t watched = 0;
    const uint64_t events = run(0, &unwatched);
    EXPECT_EQ(run(30, &watched), events);
    EXPECT_EQ(watched, unwatched);
}

// Twenty teams on the village map, run twice from one seed: the same
// events and draws, whose hash is kept.
TEST_F(InfantryScenarioTest, ATwentyTeamBattleIsTheSameFromOneSeed)
{
    auto run = [](uint64_t* draws) {
        Scenario scenario(1944);
        PaintBuilder map(12, 6);
        Prepare(scenario, map);
        scenario.sampleEvery = 0;
        for (int32_t k = 0; k < 20; ++k) {
            const bool german = k % 2 == 0;
            const float y = 10.0f + 10.0f * static_cast<float>(k / 2);
            const int32_t type = german ? (k % 6 == 0 ? kGermanMachineGun : kGermanSquad)
                                        : (k % 6 == 1 ? kMachineGunTeam : kRifleSquad);
            Infantry* team = scenario.AddInfantry(type, german ? kGermanForce : kUsForce, german ? 190.0f : 20.0f, y,
                                                  german ? 180.0f : 0.0f);
            if (!german)
                Scenario::SetPath(*team, {{120.0f, y}}, k % 4 == 1 ? kMoveCrawl : kMoveFast);
        }
        MarkAllSeen(scenario);
        scenario.RunTurn();
        *draws = scenario.Draws();
        return scenario.EventHash();
    };
    ExpectSameEventsTwice(run, "infantry_twenty_hash.txt");
}

namespace {

// Open ground with a wood just south of the lane the tank drives along.
void PaintOverrun(PaintBuilder& b)
{
    b.AllLevels(2);
    b.Code(2, 3, 14).Code(3, 3, 14);  // a wood south of the squad
}

// The turn run tick by tick: for each pair of a team and a vehicle, the
// decisions the team made while the vehicle was about to run it over (the
// teams stand before the vehicles in the list, so they see the vehicles
// where the tick before left them).
std::vector<int32_t> RunTurnCountingDecisions(Scenario& scenario,
                                              const std::vector<std::pair<Infantry*, Unit*>>& pairs)
{
    std::vector<int32_t> counts(pairs.size(), 0);
    scenario.BeginTurn();
    while (scenario.Tick() <= kScenarioLastTick) {
        std::vector<bool> inPath;
        std::vector<int32_t> countdowns;
        for (const auto& [team, vehicle] : pairs) {
            inPath.push_back(team->inPlay && IsVehicleInPath(vehicle, team));
            countdowns.push_back(team->decisionCountdown);
        }
        scenario.RunTicks(1);
        for (size_t i = 0; i < pairs.size(); ++i)
            if (inPath[i] && pairs[i].first->decisionCountdown > countdowns[i])
                ++counts[i];
    }
    scenario.FinishTurn();
    return counts;
}

}  // namespace

// German tanks drive over American infantry with nobody firing: the rifle
// squad about to be run over runs 12 m aside into the wood; the gun team in
// the other tank's way cannot move its gun and loses it, its crew leaving
// on foot.
TEST_F(InfantryScenarioTest, AnEnemyTankAboutToRunTeamsOver)
{
    Scenario scenario(4408);
    scenario.sampleEvery = 40;
    scenario.describe = DescribeInfantry;
    scenario.ai.acquireTargets = false;
    PaintBuilder map(14, 6);
    PaintOverrun(map);
    scenario.UseMap(map);
    Infantry* squad = scenario.AddInfantry(kRifleSquad, kUsForce, 50.0f, 86.0f, 0.0f);
    Infantry* gun = scenario.AddInfantry(kHeavyAntiTankGun, kUsForce, 40.0f, 30.0f, 0.0f);
    Vehicle* first = scenario.AddVehicle(kPanzerIvH, kGermanForce, 200.0f, 86.0f, 180.0f);
    Scenario::SetPath(*first, {{10.0f, 86.0f}}, kMoveFast);
    Vehicle* second = scenario.AddVehicle(kPanzerIvH, kGermanForce, 200.0f, 30.0f, 180.0f);
    Scenario::SetPath(*second, {{10.0f, 30.0f}}, kMoveFast);
    ASSERT_EQ(gun->MobilityClass(), 1);
    const std::vector<int32_t> decisions = RunTurnCountingDecisions(scenario, {{squad, first}, {gun, second}});
    ExpectMatchesTextGolden("units", "infantry_overrun.txt", scenario.Log());
    EXPECT_EQ(decisions, (std::vector<int32_t>{1, 1}));
    EXPECT_GE(std::hypot(squad->x - 50.0f, squad->y - 86.0f), 8.0f);
    EXPECT_TRUE(scenario.Map()->IsConcealingAt(squad->x, squad->y, false));
    EXPECT_TRUE(gun->knockedOut);
    EXPECT_EQ(second->tally.guns, 1);
    EXPECT_EQ(first->tally.guns, 0);
}

// A friendly tank about to run over a gun team changes nothing: the team
// keeps its gun, where an enemy's would take it.
TEST_F(InfantryScenarioTest, AFriendlyTankAboutToRunAGunTeamOver)
{
    Scenario scenario(4409);
    scenario.sampleEvery = 40;
    scenario.describe = DescribeInfantry;
    scenario.ai.acquireTargets = false;
    PaintBuilder map(14, 6);
    PaintOverrun(map);
    scenario.UseMap(map);
    Infantry* gun = scenario.AddInfantry(kHeavyAntiTankGun, kUsForce, 40.0f, 30.0f, 0.0f);
    Vehicle* tank = scenario.AddVehicle(kShermanV, kUsForce, 200.0f, 30.0f, 180.0f);
    Scenario::SetPath(*tank, {{10.0f, 30.0f}}, kMoveFast);
    const std::vector<int32_t> decisions = RunTurnCountingDecisions(scenario, {{gun, tank}});
    ExpectMatchesTextGolden("units", "infantry_overrun_friend.txt", scenario.Log());
    EXPECT_GE(decisions[0], 1);
    EXPECT_FALSE(gun->knockedOut);
    EXPECT_TRUE(gun->inPlay);
    EXPECT_TRUE(gun->HasGun(true));
    EXPECT_EQ(tank->tally.guns, 0);
}

// A squad of nine, in entries of five and four men, splits into halves of
// five (3 + 2) and four (2 + 2) that walk apart for a turn and back
// together in the next; the battle's pass at the turn's end joins them
// again, keeping at most three anti-tank items of the four they hold.
TEST_F(InfantryScenarioTest, ANineManSquadSplitsAndRejoins)
{
    SetInt(dblayout::kTableInfantry, kRifleSquad, dblayout::infantry::kMen, 2, 9);
    SetInt(dblayout::kTableInfantry, kRifleSquad, dblayout::infantry::kSmallArmsCount, 2, 2);
    SetInt(dblayout::kTableInfantry, kRifleSquad, dblayout::infantry::kSmallArmsMen, 2, 5);
    SetInt(dblayout::kTableInfantry, kRifleSquad, dblayout::infantry::kSmallArmsMen + 2, 2, 4);
    ASSERT_TRUE(Reload());
    Scenario scenario(4410);
    PaintBuilder map(12, 6);
    Prepare(scenario, map);
    Infantry* squad = scenario.AddInfantry(kRifleSquad, kUsForce, 30.0f, 100.0f, 0.0f);
    squad->antiTankItems = 3;
    ASSERT_TRUE(squad->CanSplit());
    Infantry* half = squad->SplitSquad();
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(scenario.IndexOf(half), 1);
    Scenario::SetPath(*squad, {{70.0f, 110.0f}}, kMoveFast);
    Scenario::SetPath(*half, {{60.0f, 30.0f}}, kMoveFast);
    scenario.RunTurn();
    EXPECT_GT(squad->DistanceToUnit(half), 40.0f);
    // Each half has found another item on the way.
    squad->antiTankItems = 2;
    half->antiTankItems = 2;
    Scenario::SetPath(*squad, {{45.0f, 70.0f}}, kMoveFast);
    Scenario::SetPath(*half, {{45.0f, 74.0f}}, kMoveFast);
    scenario.RunTurn();
    std::string log = scenario.Log();
    const int32_t men = squad->MenRemaining() + half->MenRemaining();
    scenario.CurrentBattle().RejoinSplitTeams();
    ASSERT_EQ(scenario.services.units.Count(), 1);
    char text[200];
    std::snprintf(text, sizeof text, "rejoined at %.2f %.2f left %d men %d %d %d %d anti-tank items %d stress %.1f\n",
                  static_cast<double>(squad->x), static_cast<double>(squad->y), squad->MenRemaining(),
                  squad->menByWeapon[0], squad->menByWeapon[1], squad->menByWeapon[2], squad->menByWeapon[3],
                  squad->antiTankItems, static_cast<double>(squad->stress));
    log += text;
    ExpectMatchesTextGolden("units", "infantry_split.txt", log);
    EXPECT_EQ(squad->MenRemaining(), men);
    EXPECT_EQ(squad->antiTankItems, 3);
    EXPECT_EQ(squad->splitPartner, nullptr);
}

namespace {

// Open ground, a burning building, a wood, a wall, a river with a bridge,
// a building with an upper floor, rubble and a field.
void PaintWalk(PaintBuilder& b)
{
    b.AllLevels(2);
    b.Code(2, 4, 59).Fire(2, 4, 1);  // a burning light building
    b.Code(2, 2, 14).Code(2, 1, 14);  // a wood
    b.Code(3, 2, 100);                // a wall, the road to the bridge through it
    for (int32_t y = 0; y < 6; ++y)
        b.Code(4, y, 25);  // a river
    b.Code(4, 2, 91);      // a wooden bridge
    b.Code(6, 2, 83);      // a building with an upper floor
    b.Code(7, 2, 19);      // rubble
    b.Code(8, 1, 16);      // a field
}

}  // namespace

// A squad runs a path: the point just inside the burning building is given
// up once the fire stops the squad at its edge (a point deeper inside would
// have the path ahead found blocked first); then on through the wood, over
// the wall beside the road, across the bridge, through the building and the
// rubble; the point in the known minefield is dropped as the squad looks
// ahead, and it ends on its last point exactly. A sneaking squad never
// looks ahead and walks into the minefield.
TEST_F(InfantryScenarioTest, ASquadWalksThroughEveryTerrain)
{
    Scenario scenario(4411);
    scenario.sampleEvery = 40;
    scenario.describe = DescribeInfantry;
    PaintBuilder map(12, 6);
    PaintWalk(map);
    scenario.UseMap(map);
    scenario.services.minefields.push_back({190.0f, 40.0f, 215.0f, 60.0f, false});
    // Stopped short of the minefield, the squad asks for a way on to its
    // next point: a straight one.
    scenario.ai.pathLegs = 1;
    Infantry* walker = scenario.AddInfantry(kRifleSquad, kUsForce, 10.0f, 70.0f, 0.0f);
    Scenario::SetPath(*walker,
                      {{40.05f, 85.0f}, {30.0f, 60.0f}, {50.0f, 50.0f}, {76.0f, 42.0f}, {78.0f, 50.0f},
                       {90.0f, 50.0f}, {130.0f, 50.0f}, {150.0f, 50.0f}, {205.0f, 50.0f}, {200.0f, 100.0f}},
                      kMoveRun);
    Infantry* sneaker = scenario.AddInfantry(kRifleSquad, kUsForce, 200.0f, 28.0f, 90.0f);
    Scenario::SetPath(*sneaker, {{200.0f, 50.0f}}, kMoveSneak);
    scenario.RunTurn();
    scenario.RunTurn();
    ExpectMatchesTextGolden("units", "infantry_walk.txt", scenario.Log());
    EXPECT_EQ(walker->waypointCount, 0);
    EXPECT_EQ(walker->x, 200.0f);
    EXPECT_EQ(walker->y, 100.0f);
    EXPECT_TRUE(scenario.services.IsMinefieldAt(sneaker->x, sneaker->y, false));
}

namespace {

// Open ground with two buildings that have upper floors, a wide gap
// between them.
void PaintTwoHouses(PaintBuilder& b)
{
    b.AllLevels(2);
    b.Code(6, 0, 83);  // the house whose floors part a pair
    b.Code(6, 4, 83);  // the house whose wall parts a pair
}

// No wall and no floor between the two: both in a building or both
// outside, at one height.
bool OnOneSide(Unit& a, Unit& b)
{
    auto inside = [](Unit& u) {
        const int32_t terrain = u.TerrainTypeHere();
        return terrain >= 31 && terrain <= 35;
    };
    return inside(a) == inside(b) && a.heightAboveGround == b.heightAboveGround;
}

}  // namespace

// Three American squads, out of ammunition for their weapons, each aim at
// a German squad a few metres off that has no target of its own: in the
// open the Americans fight hand to hand, and the Germans turn on them; a
// squad outside a house never fights the one inside, nor a squad
// downstairs the one upstairs, though each sees its enemy, fires and
// throws grenades at it, so those Germans never turn on them.
TEST_F(InfantryScenarioTest, HandToHandNeverAcrossAWallOrAFloor)
{
    Scenario scenario(4414);
    PaintBuilder map(12, 6);
    PaintTwoHouses(map);
    PrepareOn(scenario, map);
    scenario.ai.acquireTargets = false;
    Infantry* openUs = scenario.AddInfantry(kRifleSquad, kUsForce, 30.0f, 60.0f, 0.0f);
    Infantry* openGerman = scenario.AddInfantry(kGermanSquad, kGermanForce, 38.0f, 60.0f, 180.0f);
    Infantry* outside = scenario.AddInfantry(kRifleSquad, kUsForce, 117.0f, 90.0f, 0.0f);
    Infantry* inside = scenario.AddInfantry(kGermanSquad, kGermanForce, 128.0f, 90.0f, 180.0f);
    Infantry* downstairs = scenario.AddInfantry(kRifleSquad, kUsForce, 126.0f, 10.0f, 0.0f);
    Infantry* upstairs = scenario.AddInfantry(kGermanSquad, kGermanForce, 134.0f, 10.0f, 180.0f);
    upstairs->heightAboveGround = 1.0f;
    const std::pair<Infantry*, Infantry*> pairs[] = {{openUs, openGerman}, {outside, inside}, {downstairs, upstairs}};
    for (const auto& [a, b] : pairs) {
        a->target = b;
        for (Infantry* team : {a, b})
            for (int16_t& rounds : team->ammunition)
                rounds = 0;
        ASSERT_TRUE(a->TraceSightToUnit(b, nullptr));
        ASSERT_TRUE(b->TraceSightToUnit(a, nullptr));
    }
    ASSERT_FALSE(OnOneSide(*outside, *inside));
    ASSERT_FALSE(OnOneSide(*downstairs, *upstairs));
    MarkAllSeen(scenario);

    // Per pair: the ticks the American squad spent aiming at the German
    // one within reach of a fight but with a wall or a floor between; the
    // pair's fights; those of them across a wall or a floor. A fight shows
    // as its sound at the attacker.
    int32_t parted[3] = {}, fights[3] = {}, fightsAcross[3] = {};
    scenario.BeginTurn();
    while (scenario.Tick() <= kScenarioLastTick) {
        const int32_t seen = scenario.Events().Count();
        scenario.RunTicks(1);
        for (int32_t i = 0; i < 3; ++i) {
            auto [a, b] = pairs[i];
            if (a->inPlay && b->inPlay && a->target == b && a->DistanceToUnit(b) <= 15.0f &&
                !OnOneSide(*a, *b))
                ++parted[i];
        }
        for (int32_t e = seen; e < scenario.Events().Count(); ++e) {
            const BattleEvent& event = *scenario.Events().At(e);
            if (event.kind != kBattleEventSound || event.sound.soundKind != 14)
                continue;
            for (int32_t i = 0; i < 3; ++i) {
                auto [a, b] = pairs[i];
                for (auto [attacker, defender] : {std::pair{a, b}, std::pair{b, a}}) {
                    if (attacker->x != event.x || attacker->y != event.y)
                        continue;
                    ++fights[i];
                    fightsAcross[i] += OnOneSide(*attacker, *defender) ? 0 : 1;
                }
            }
        }
    }
    const bool turned[3] = {openGerman->target == openUs, inside->target == outside, upstairs->target == downstairs};
    scenario.FinishTurn();
    ExpectMatchesTextGolden("units", "infantry_hand_to_hand.txt", scenario.Log());
    EXPECT_GT(fights[0], 0);
    EXPECT_TRUE(turned[0]);
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_GT(parted[i], 2000) << i;
        EXPECT_EQ(fightsAcross[i], 0) << i;
        EXPECT_FALSE(turned[i]) << i;
    }
}

// Engineers carrying charges are sent onto a known daisy chain of
// anti-tank mines in the open and, within 25 m of it, clear it without
// spending one: the chain leaves play, its state recorded 40 ticks after
// the clearing, and no charge is thrown.
TEST_F(InfantryScenarioTest, EngineersClearADaisyChainWithoutCharges)
{
    Scenario scenario(4415);
    // The stand-in opponent would have the engineers aim at the mines.
    PrepareOpen(scenario, 12, 6);
    auto* chain = new Fortification;
    chain->InitFromType(kFortDaisyChain, kGermanNationality, 150.0f, 60.0f, 90.0f);
    chain->inPlay = true;
    scenario.Add(chain);
    Infantry* engineers = scenario.AddInfantry(kEngineerSquad, kUsForce, 90.0f, 60.0f, 0.0f);
    Scenario::SetPath(*engineers, {{150.0f, 60.0f}}, kMoveFast);
    const int32_t charges = engineers->charges;
    ASSERT_GT(charges, 0);
    MarkAllSeen(scenario);

    int32_t clearings = 0;
    int32_t clearedAt = -1;
    float reach = 0.0f;
    std::string record;
    for (int32_t turn = 0; turn < 2 && clearings == 0; ++turn) {
        scenario.BeginTurn();
        int32_t seen = 0;
        while (scenario.Tick() <= kScenarioLastTick) {
            const bool before = chain->inPlay;
            const int32_t tick = scenario.Tick();
            seen = scenario.Events().Count();
            scenario.RunTicks(1);
            if (!before || chain->inPlay)
                continue;
            ++clearings;
            clearedAt = tick;
            reach = engineers->DistanceToUnit(chain);
            for (int32_t e = seen; e < scenario.Events().Count(); ++e) {
                const BattleEvent& event = *scenario.Events().At(e);
                if (event.kind == kBattleEventUnitState && event.state.unit == chain)
                    record += "chain state at " + std::to_string(event.tick) + " presence " +
                              std::to_string(event.state.presence) + "\n";
            }
        }
        scenario.FinishTurn();
    }
    char text[160];
    std::snprintf(text, sizeof text, "cleared at %d from %.2f m, charges %d of %d\n", clearedAt,
                  static_cast<double>(reach), engineers->charges, charges);
    ExpectMatchesTextGolden("units", "infantry_daisy_chain.txt", scenario.Log() + text + record);
    ASSERT_EQ(clearings, 1);
    EXPECT_FALSE(chain->inPlay);
    EXPECT_LE(reach, 25.0f);
    EXPECT_EQ(engineers->charges, charges);
    EXPECT_EQ(record, "chain state at " + std::to_string(clearedAt + 40) + " presence 2\n");
}

// Two shaken squads come under fire: one aiming at a tank 130 m off, fired
// on by a machine gun, and one aiming at the German squad 60 m off that
// fires on it. Pinned, the first drops the tank at once, the second keeps
// its target, a close threat since it aims back; the samples name each
// target.
TEST_F(InfantryScenarioTest, APinnedSquadDropsAVehicleTarget)
{
    Scenario scenario(4416);
    PrepareOpen(scenario, 12, 10);
    scenario.describe = [&scenario](std::ostream& out, Unit& unit) {
        DescribeInfantry(out, unit);
        if (unit.IsInfantry() && unit.target != nullptr)
            out << " u" << scenario.IndexOf(unit.target);
    };
    Infantry* mg = scenario.AddInfantry(kGermanMachineGun, kGermanForce, 200.0f, 100.0f, 180.0f);
    Infantry* facingTank = scenario.AddInfantry(kRifleSquad, kUsForce, 110.0f, 100.0f, 0.0f);
    Vehicle* tank = scenario.AddVehicle(kPanzerIvH, kGermanForce, 230.0f, 150.0f, 180.0f);
    Infantry* facingSquad = scenario.AddInfantry(kRifleSquad, kUsForce, 110.0f, 40.0f, 0.0f);
    Infantry* germans = scenario.AddInfantry(kGermanSquad, kGermanForce, 170.0f, 40.0f, 180.0f);
    mg->target = facingTank;
    facingTank->target = tank;
    facingTank->stress = 90.0f;
    facingSquad->target = germans;
    facingSquad->stress = 90.0f;
    germans->target = facingSquad;
    MarkAllSeen(scenario);
    int32_t vehicleDrops = 0, closeDrops = 0, pinnedTicksWithTank = 0, pinnedTicksWithSquad = 0;
    scenario.BeginTurn();
    while (scenario.Tick() <= kScenarioLastTick) {
        const Unit* tankBefore = facingTank->target;
        const Unit* squadBefore = facingSquad->target;
        scenario.RunTicks(1);
        if (facingTank->MoraleLevel() == kMoralePinned) {
            pinnedTicksWithTank += tankBefore == tank;
            vehicleDrops += tankBefore == tank && facingTank->target == nullptr;
        }
        if (facingSquad->MoraleLevel() == kMoralePinned) {
            pinnedTicksWithSquad += squadBefore == germans;
            closeDrops += squadBefore == germans && facingSquad->target != germans;
        }
    }
    scenario.FinishTurn();
    ExpectMatchesTextGolden("units", "infantry_pinned_vehicle_target.txt", scenario.Log());
    EXPECT_EQ(pinnedTicksWithTank, 1);
    EXPECT_EQ(vehicleDrops, 1);
    EXPECT_GT(pinnedTicksWithSquad, 1000);
    EXPECT_EQ(closeDrops, 0);
}

namespace {

// Open ground with a wood on the way to the enemy and one off to the side.
void PaintTwoWoods(PaintBuilder& b)
{
    b.AllLevels(2);
    b.Code(7, 3, 14);  // toward the enemy: 40 to 60 m east of the squad
    b.Code(4, 0, 14);  // 40 to 60 m south, out of the line of fire
}

}  // namespace

// A squad without orders, uneasy in the open under a machine gun 120 m
// east, looks for cover on the 5 m grid around it once a burst makes it
// (with the chance stress / 50) and takes the best point, which must score
// below 20: not in the wood on the way to the gun, whose points lie farther
// than 20 m and within 70 degrees of it, but in the wood to the south.
// Hit again on its way, it keeps its path, which reaches the wood within
// 50 m; there it is concealed and stays.
TEST_F(InfantryScenarioTest, CoverOnTheFiveMetreGrid)
{
    Scenario scenario(4433);
    PaintBuilder map(12, 6);
    PaintTwoWoods(map);
    PrepareOn(scenario, map);
    scenario.ai.acquireTargets = false;
    BattleMap& ground = *scenario.Map();
    Infantry* mg = scenario.AddInfantry(kGermanMachineGun, kGermanForce, 220.0f, 60.0f, 180.0f);
    Infantry* squad = scenario.AddInfantry(kRifleSquad, kUsForce, 100.0f, 60.0f, 0.0f);
    squad->stress = 50.0f;
    mg->target = squad;
    MarkAllSeen(scenario);
    struct Order {
        int32_t tick;
        float fromX, fromY, toX, toY;
    };
    std::vector<Order> orders;
    scenario.BeginTurn();
    while (scenario.Tick() <= kScenarioLastTick) {
        const int32_t tick = scenario.Tick();
        const float fromX = squad->x, fromY = squad->y;
        const bool had = squad->waypointCount > 0 && squad->waypoints[0].moveKind != kMoveFace;
        const float oldX = had ? squad->waypoints[0].x : 0.0f, oldY = had ? squad->waypoints[0].y : 0.0f;
        scenario.RunTicks(1);
        if (squad->waypointCount > 0 && squad->waypoints[0].moveKind != kMoveFace &&
            (!had || squad->waypoints[0].x != oldX || squad->waypoints[0].y != oldY))
            orders.push_back({tick, fromX, fromY, squad->waypoints[0].x, squad->waypoints[0].y});
    }
    scenario.FinishTurn();
    ExpectMatchesTextGolden("units", "infantry_cover.txt", scenario.Log());
    ASSERT_EQ(orders.size(), 1u);
    const Order& o = orders[0];
    // A point of the grid around where the squad stood.
    const float stepsX = (o.toX - o.fromX) / 5.0f, stepsY = (o.toY - o.fromY) / 5.0f;
    EXPECT_NEAR(stepsX, std::round(stepsX), 1e-3f);
    EXPECT_NEAR(stepsY, std::round(stepsY), 1e-3f);
    EXPECT_LE(std::fabs(stepsX), 12.0f);
    EXPECT_LE(std::fabs(stepsY), 12.0f);
    EXPECT_TRUE(ground.IsConcealingAt(o.toX, o.toY, false));
    // Off the line to the gun by 70 degrees or more.
    const double toCover = std::atan2(o.toY - o.fromY, o.toX - o.fromX);
    const double toGun = std::atan2(mg->y - o.fromY, mg->x - o.fromX);
    EXPECT_GE(std::fabs(std::remainder(toCover - toGun, 2.0 * M_PI)) * 180.0 / M_PI, 70.0);
    EXPECT_EQ(squad->x, o.toX);
    EXPECT_EQ(squad->y, o.toY);
}

// An observer calls a barrage on a German squad 150 m off and waits out
// its aim time, which stands still while it reloads: a ranging shot as the
// count crosses 60 s and another as it crosses 30 s, then, at 0, the fire
// for effect, four rounds at a time until the rounds are spent. The squad,
// broken by the first round, runs off by its own edge.
TEST_F(InfantryScenarioTest, AnObserverRangesAtHalfMinuteBoundaries)
{
    Scenario scenario(4418);
    PrepareOpen(scenario, 12, 6);
    Infantry* observer = scenario.AddInfantry(kObserver105, kUsForce, 40.0f, 60.0f, 0.0f);
    Infantry* germans = scenario.AddInfantry(kGermanSquad, kGermanForce, 190.0f, 60.0f, 180.0f);
    ASSERT_TRUE(observer->IsArtilleryObserver());
    observer->SetTarget(nullptr, germans->x, germans->y, false, false);
    ASSERT_GT(observer->aimTime, 90.0f);
    const int32_t rounds = observer->ammunition[0];
    MarkAllSeen(scenario);

    // The observer's shots with its aim time before and after the tick.
    struct Shot {
        int32_t turn, tick;
        float aimBefore, aimAfter;
    };
    std::vector<Shot> shots;
    for (int32_t turn = 0; turn < 3; ++turn) {
        scenario.BeginTurn();
        while (scenario.Tick() <= kScenarioLastTick) {
            const int32_t seen = scenario.Events().Count();
            const int32_t tick = scenario.Tick();
            const float aim = observer->aimTime;
            scenario.RunTicks(1);
            for (int32_t e = seen; e < scenario.Events().Count(); ++e) {
                const BattleEvent& event = *scenario.Events().At(e);
                if (event.kind == kBattleEventShot && event.shot.shooter == observer)
                    shots.push_back({turn, tick, aim, observer->aimTime});
            }
        }
        scenario.FinishTurn();
    }
    std::string log = scenario.Log();
    int32_t ranging = 0, forEffect = 0;
    for (const Shot& shot : shots) {
        char text[120];
        std::snprintf(text, sizeof text, "shot in turn %d at %d, aim time %.4f to %.4f\n", shot.turn, shot.tick,
                      static_cast<double>(shot.aimBefore), static_cast<double>(shot.aimAfter));
        log += text;
        if (shot.aimAfter > 0.0f) {
            // A half-minute boundary crossed in this tick: 60 s, then 30 s.
            ++ranging;
            EXPECT_EQ(TruncateToInt32(shot.aimBefore) / 30, 3 - ranging) << text;
            EXPECT_EQ(TruncateToInt32(shot.aimAfter) / 30, 2 - ranging) << text;
        } else {
            ++forEffect;
        }
    }
    ExpectMatchesTextGolden("units", "infantry_observer.txt", log);
    EXPECT_EQ(ranging, 2);
    EXPECT_EQ(forEffect, rounds - 2);
    EXPECT_EQ(observer->ammunition[0], 0);
    // No more than four rounds in a tick.
    for (size_t i = 4; i < shots.size(); ++i)
        EXPECT_FALSE(shots[i].turn == shots[i - 4].turn && shots[i].tick == shots[i - 4].tick);
}

// Mortar rounds and a barrage fall among German teams holding still,
// crawling and running across the points of aim: an area effect does not
// trace the exposure of a team beyond twice its radius times the most that
// team's exposure can be, and the turns go as they go with every exposure
// traced, none passed over having been reached. (Running teams show twice
// what they show at rest: a ceiling of 1 would miss some of them.)
TEST_F(InfantryScenarioTest, AreaEffectsPassOverOnlyTeamsCoverCannotBringNear)
{
    ExpectAreaEffectsPassOverOnlyUnreached(
        4418,
        [](Scenario& scenario) {
            PrepareOpen(scenario, 12, 6);
            Infantry* observer = scenario.AddInfantry(kObserver105, kUsForce, 40.0f, 60.0f, 0.0f);
            const int32_t modes[] = {kMoveRun, kMoveNone, kMoveFast, kMoveCrawl, kMoveRun, kMoveStayHidden};
            for (int32_t k = 0; k < 6; ++k) {
                const float y = 20.0f + 16.0f * static_cast<float>(k);
                Infantry* team = scenario.AddInfantry(k % 2 == 0 ? kGermanSquad : kGermanMachineGun, kGermanForce,
                                                      150.0f + 12.0f * static_cast<float>(k), y, 180.0f);
                if (modes[k] != kMoveNone)
                    Scenario::SetPath(*team, {{230.0f - 40.0f * static_cast<float>(k % 3), 120.0f - y}}, modes[k]);
            }
            observer->SetTarget(nullptr, 190.0f, 60.0f, false, false);
            for (int32_t k = 0; k < 3; ++k) {
                const float step = static_cast<float>(k);
                Infantry* mortar = scenario.AddInfantry(kMortarTeam, kUsForce, 30.0f, 30.0f + 30.0f * step, 0.0f);
                mortar->SetTarget(nullptr, 170.0f + 20.0f * step, 40.0f + 20.0f * step, false, false);
            }
            MarkAllSeen(scenario);
            for (int32_t turn = 0; turn < 5; ++turn)
                scenario.RunTurn();
        },
        500u);
}
