// Halting to fire, the hull turn toward a target, the decision gate and the
// threat response; carrying, hatches and digging in; replay state and the
// upkeep between battles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "game/database_layout.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

namespace vl = dblayout::vehicle;
namespace il = dblayout::infantry;
using dblayout::kTableInfantry;
using dblayout::kTableVehicles;

constexpr int32_t kPak43Team = 159;      // 8.8 cm PaK 43, transport class 9

// The battle's answers with the sounds, questions and smoke recorded.
class RecordingServices : public FakeUnitServices {
public:
    void PlayUnitSound(int32_t number, int32_t soundType, Unit* unit, float, float, float) override
    {
        (void)unit;
        played.push_back(std::to_string(number) + "/" + std::to_string(soundType));
    }
    void StopUnitLoopSounds(Unit& unit) override
    {
        (void)unit;
        ++stopped;
    }
    void DropQueuedSounds(Unit& unit) override
    {
        (void)unit;
        ++dropped;
    }
    void AskMainGunQuestion(Unit& vehicle) override
    {
        (void)vehicle;
        ++questions;
    }
    bool MultiSelect() override { return multi; }
    void AddSmoke(float x, float y, float size) override
    {
        (void)size;
        smoke.push_back({x, y});
    }

    std::vector<std::string> played;
    int32_t stopped = 0;
    int32_t dropped = 0;
    int32_t questions = 0;
    bool multi = false;
    std::vector<std::pair<float, float>> smoke;
};

}  // namespace

class VehicleDecisionTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        PaintBuilder builder(20, 20);
        builder.AllLevels(2);
        map_ = LoadMap(builder.Take());
        recording.map = map_.get();
        recording.terrainAt = [](float, float) { return kPavedRoad; };
        recording.battle = true;
        recording.actionPhase = true;
    }

    Vehicle* Make(int32_t type, int32_t force = kUsForce, float px = 200.0f, float py = 200.0f, float heading = 0.0f)
    {
        auto* v = Add(new Vehicle);
        v->InitFromType(type, force, 2, px, py, heading);
        return v;
    }

    Infantry* Team(int32_t type, int32_t force, float px, float py)
    {
        auto* team = Add(new Infantry);
        team->InitFromType(type, force, 2, px, py, 0.0f);
        return team;
    }

    RecordingServices recording;
    std::unique_ptr<BattleMap> map_;
};

TEST_F(VehicleDecisionTest, TheMoveAndFireStateTable)
{
    Vehicle* tank = Make(kShermanV);
    // Rows: fire intent 0, 1, 2; columns: movement intent 0..3 and another.
    const int32_t expected[3][5] = {{0, 0, 1, 1, 0}, {2, 3, 4, 4, 2}, {2, 5, 5, 4, 2}};
    for (int32_t f = 0; f < 3; ++f)
        for (int32_t m = 0; m < 5; ++m)
            EXPECT_EQ(tank->ChooseMoveFireState(f, m), expected[f][m]) << "fire " << f << " move " << m;
}

TEST_F(VehicleDecisionTest, MovementIntentFromPathDelayAndCondition)
{
    Vehicle* tank = Make(kShermanV);
    EXPECT_EQ(tank->MoveIntent(), 1);
    tank->waypointCount = 1;
    tank->waypoints[0].x = 300.0f;
    tank->waypoints[0].moveKind = kMoveHunt;
    EXPECT_EQ(tank->MoveIntent(), 2);
    tank->waypoints[0].moveKind = kMoveFast;
    EXPECT_EQ(tank->MoveIntent(), 3);
    tank->commandDelay = 1.0f;
    EXPECT_EQ(tank->MoveIntent(), 1);
    tank->commandDelay = 0.0f;
    tank->driverShock = 0.5f;
    EXPECT_EQ(tank->MoveIntent(), 0);
    tank->driverShock = 0.0f;
    // A hunter that has lost its gun gives up its path.
    tank->waypoints[0].moveKind = kMoveHunt;
    tank->gunDestroyed = true;
    tank->decisionCountdown = 50;
    EXPECT_EQ(tank->MoveIntent(), 1);
    EXPECT_EQ(tank->waypointCount, 0);
    EXPECT_EQ(tank->decisionCountdown, 0);
    EXPECT_EQ(tank->FireIntent(1), 0);
}

// A rotate order that has brought the gun onto its target ends.
TEST_F(VehicleDecisionTest, ARotateOrderEndsOnceTheGunBears)
{
    Vehicle* tank = Make(kShermanV);
    Vehicle* enemy = Make(kPanzerIvH, kGermanForce, 400.0f, 200.0f, 180.0f);
    tank->target = enemy;
    tank->useMainGun = true;
    tank->waypointCount = 1;
    tank->waypoints[0].x = 400.0f;
    tank->waypoints[0].y = 200.0f;
    tank->waypoints[0].moveKind = kMoveFace;
    EXPECT_EQ(tank->MoveIntent(), 1);
    tank->turretBearing = 90.0f;
    EXPECT_EQ(tank->MoveIntent(), 3);
}

// A tank turns its front to an anti-tank gun within reach once the gun is
// more than 16.5 degrees off its heading; a hull flamethrower turns toward
// any near target.
TEST_F(VehicleDecisionTest, TheHullTurnsTowardADangerousTargetOutsideItsFrontArc)
{
    Vehicle* tank = Make(kShermanV);
    Infantry* gun = Team(kPak43Team, kGermanForce, 0.0f, 0.0f);
    gun->spotLevel = kSpotIdentified;
    tank->target = gun;
    tank->useMainGun = false;
    auto place = [&](float degrees, float distance) {
        const double a = degrees * 3.14159265358979 / 180.0;
        gun->x = static_cast<float>(tank->x + distance * std::cos(a));
        gun->y = static_cast<float>(tank->y + distance * std::sin(a));
    };
    place(20.0f, 200.0f);
    EXPECT_TRUE(tank->ShouldTurnHullToTarget(5));
    EXPECT_FALSE(tank->ShouldTurnHullToTarget(2));
    place(10.0f, 200.0f);
    EXPECT_FALSE(tank->ShouldTurnHullToTarget(5));
    // Not while the gun is reloading toward its next shot or the path waits.
    place(20.0f, 200.0f);
    tank->firingTimer = 1.0f;
    EXPECT_FALSE(tank->ShouldTurnHullToTarget(3));
    tank->firingTimer = 0.0f;
    tank->immobilised = true;
    EXPECT_FALSE(tank->ShouldTurnHullToTarget(3));
}

TEST_F(VehicleDecisionTest, AHullFlamethrowerTurnsTowardANearTargetInsideItsArc)
{
    SetInt(kTableVehicles, kShermanV, vl::kHullMgId, 4, 30);
    ASSERT_TRUE(Reload());
    Vehicle* tank = Make(kShermanV);
    tank->mgAmmo[2] = 10;
    Infantry* team = Team(kRifleSquad, kGermanForce, 300.0f, 205.0f);
    team->spotLevel = kSpotIdentified;
    tank->target = team;
    ASSERT_NE(tank->CanFireHullMachineGun(), 0);
    EXPECT_TRUE(tank->ShouldTurnHullToTarget(3));
    team->x = 360.0f;
    team->y = 200.0f;
    EXPECT_FALSE(tank->ShouldTurnHullToTarget(3));
}

// A buttoned-up, closed vehicle the enemy has seen reconsiders at 3 of 8
// decision points; unseen it never does and draws nothing.
TEST_F(VehicleDecisionTest, TheDecisionGateOpensThreeTimesInEightWhenSeenAndButtonedUp)
{
    Vehicle* tank = Make(kShermanV);
    tank->buttonedUp = true;
    tank->spotLevel = kSpotNone;
    const uint64_t before = RandomStepCount();
    EXPECT_FALSE(tank->PassesDecisionGate());
    EXPECT_EQ(RandomStepCount(), before);
    tank->spotLevel = kSpotSeen;
    int32_t open = 0;
    constexpr int32_t kTrials = 8000;
    SetRandomSeed(77);
    for (int32_t i = 0; i < kTrials; ++i)
        open += tank->PassesDecisionGate() ? 1 : 0;
    EXPECT_NEAR(open / static_cast<double>(kTrials), 3.0 / 8.0, 0.02);
    // A boat never reconsiders.
    Vehicle* halfTrack = Make(kSdKfz251, kGermanForce);
    halfTrack->spotLevel = kSpotNone;
    int32_t openTop = 0;
    for (int32_t i = 0; i < 800; ++i)
        openTop += halfTrack->PassesDecisionGate() ? 1 : 0;
    EXPECT_NEAR(openTop / 800.0, 0.75, 0.06);
}

// --- Target setting and reach

TEST_F(VehicleDecisionTest, TheMainGunTakesVehiclesAndTheQuestionIsAskedOfOneUnitOnly)
{
    Vehicle* tank = Make(kShermanV);
    Vehicle* enemy = Make(kPanzerIvH, kGermanForce, 500.0f, 200.0f, 180.0f);
    Infantry* team = Team(kRifleSquad, kGermanForce, 400.0f, 200.0f);
    tank->target = enemy;
    tank->SetTarget(enemy, enemy->x, enemy->y, false, false);
    EXPECT_TRUE(tank->useMainGun);
    tank->target = team;
    tank->SetTarget(team, team->x, team->y, false, false);
    EXPECT_FALSE(tank->useMainGun);
    EXPECT_EQ(recording.questions, 1);
    recording.multi = true;
    tank->SetTarget(team, team->x, team->y, false, false);
    EXPECT_EQ(recording.questions, 1);
    tank->SetTarget(team, team->x, team->y, false, true);
    EXPECT_TRUE(tank->useMainGun);
    tank->SetMainGunFlag(false);
    EXPECT_FALSE(tank->useMainGun);
}

// The main gun fires only once the turret bears within 0.4 degrees, and
// never at a fortification.
TEST_F(VehicleDecisionTest, TheMainGunFiresOnlyWhenItBearsAndNeverAtAFortification)
{
    Vehicle* tank = Make(kShermanV);
    Vehicle* enemy = Make(kPanzerIvH, kGermanForce, 380.0f, 200.0f, 180.0f);
    enemy->spotLevel = kSpotIdentified;
    auto* bunker = Add(new TestUnit(kUnitKindFortification));
    bunker->side = enemy->side;
    bunker->inPlay = true;
    bunker->x = 380.0f;
    bunker->y = 200.0f;
    tank->useMainGun = true;
    tank->aimTime = 0.0f;
    tank->target = bunker;
    EXPECT_FALSE(tank->FireMainGun(true, bunker->x, bunker->y));
    tank->target = enemy;
    for (const float off : {0.5f, -0.5f}) {
        tank->turretBearing = off;
        EXPECT_FALSE(tank->FireMainGun(true, enemy->x, enemy->y)) << off;
    }
    EXPECT_TRUE(recording.effects.empty());
    tank->turretBearing = -0.3f;
    EXPECT_TRUE(tank->FireMainGun(true, enemy->x, enemy->y));
    EXPECT_FALSE(recording.effects.empty());
}

// A path with a leg 100 degrees off the threat is driven in reverse by an
// armoured vehicle and forward by a soft one.
TEST_F(VehicleDecisionTest, PathsAreReMarkedToKeepTheFrontToTheThreat)
{
    Vehicle* tank = Make(kShermanV);
    Vehicle* enemy = Make(kPanzerIvH, kGermanForce, 500.0f, 200.0f, 180.0f);
    const double a = 100.0 * 3.14159265358979 / 180.0;
    auto plot = [&](Vehicle& v) {
        v.waypointCount = 1;
        v.waypoints[0] = Waypoint{};
        v.waypoints[0].x = static_cast<float>(v.x + 50.0 * std::cos(a));
        v.waypoints[0].y = static_cast<float>(v.y + 50.0 * std::sin(a));
    };
    plot(*tank);
    tank->InsertWaypoint(enemy, kMoveFast, false, 0.0f, 0.0f);
    EXPECT_EQ(tank->waypoints[0].moveKind, kMoveReverse);
    Vehicle* truck = Make(kSdKfz251, kUsForce, 200.0f, 300.0f, 0.0f);
    SetInt(kTableVehicles, kSdKfz251, vl::kPlates + 4 * 2, 2, 0);
    ASSERT_TRUE(Reload());
    ASSERT_FALSE(truck->IsArmoured(0));
    plot(*truck);
    truck->InsertWaypoint(enemy, kMoveFast, false, 0.0f, 0.0f);
    EXPECT_EQ(truck->waypoints[0].moveKind, kMoveFast);
    // With the insert flag the point comes first.
    tank->InsertWaypoint(enemy, kMoveFast, true, 210.0f, 200.0f);
    EXPECT_EQ(tank->waypointCount, 2);
    EXPECT_EQ(tank->waypoints[0].x, 210.0f);
    EXPECT_EQ(tank->waypoints[0].moveKind, kMoveFast);
}

// --- Carrying, hatches, digging in

TEST_F(VehicleDecisionTest, WhoMayBoard)
{
    Vehicle* carrier = Make(kSdKfz251, kGermanForce);
    SetInt(kTableVehicles, kSdKfz251, vl::kPassengerPlaces, 1, 2);
    SetInt(kTableVehicles, kSdKfz251, vl::kCarryCapacity, 4, 9);
    ASSERT_TRUE(Reload());
    Infantry* squad = Team(kRifleSquad, kGermanForce, 204.0f, 200.0f);
    Infantry* small = Team(kRifleSquad, kGermanForce, 204.0f, 200.0f);
    small->casualties = squad->MenRemaining() - 2;
    ASSERT_GE(squad->MenRemaining(), 7);
    EXPECT_TRUE(carrier->CanCarry(squad, true, false));
    // A big team shares only with a team of two at most.
    carrier->passenger = small;
    EXPECT_TRUE(carrier->CanCarry(squad, true, false));
    small->casualties = 0;
    EXPECT_FALSE(carrier->CanCarry(squad, true, false));
    carrier->passenger = nullptr;

    // Within 5 m of a halted vehicle, 5.0 included.
    squad->x = 205.0f;
    EXPECT_TRUE(carrier->CanCarry(squad, true, false));
    squad->x = 205.1f;
    EXPECT_FALSE(carrier->CanCarry(squad, true, false));
    EXPECT_TRUE(carrier->CanCarry(squad, false, false));
    squad->x = 204.0f;
    // A vehicle with a path takes nobody until its command delay runs.
    carrier->waypointCount = 1;
    carrier->waypoints[0].x = 300.0f;
    carrier->waypoints[0].moveKind = kMoveFast;
    EXPECT_FALSE(carrier->CanCarry(squad, true, false));
    carrier->commandDelay = 2.0f;
    EXPECT_TRUE(carrier->CanCarry(squad, true, false));
    carrier->waypointCount = 0;
    // For an order, a team already ordered onto the vehicle does not fill a
    // place against itself; another on its way in does, but a team boarding
    // at hand comes first.
    carrier->passenger = small;
    squad->boardingTarget = carrier;
    small->casualties = small->MenRemaining() - 2;
    EXPECT_TRUE(carrier->CanCarry(squad, false, false));
    carrier->passenger = nullptr;
    Infantry* other = Team(kRifleSquad, kGermanForce, 250.0f, 200.0f);
    other->boardingTarget = carrier;
    EXPECT_FALSE(carrier->CanCarry(squad, false, false));
    EXPECT_TRUE(carrier->CanCarry(squad, true, false));
    other->boardingTarget = nullptr;
    // A rider leaving under a real move order frees its place for orders.
    carrier->passenger = other;
    EXPECT_FALSE(carrier->CanCarry(squad, false, false));
    other->waypointCount = 1;
    other->waypoints[0].x = 100.0f;
    other->waypoints[0].moveKind = kMoveFast;
    EXPECT_TRUE(carrier->CanCarry(squad, false, false));
    EXPECT_FALSE(carrier->CanCarry(squad, true, false));

    // Heavy teams load only in set-up.
    Infantry* gun = Team(kPak43Team, kGermanForce, 203.0f, 200.0f);
    carrier->passenger = nullptr;
    SetInt(kTableInfantry, kPak43Team, il::kTransportClass, 4, 9);
    ASSERT_TRUE(Reload());
    EXPECT_FALSE(carrier->CanCarry(gun, true, false));
    EXPECT_TRUE(carrier->CanCarry(gun, true, true));
}

TEST_F(VehicleDecisionTest, TwoBulkyTeamsDoNotShareAVehicle)
{
    Vehicle* carrier = Make(kSdKfz251, kGermanForce);
    SetInt(kTableVehicles, kSdKfz251, vl::kPassengerPlaces, 1, 2);
    SetInt(kTableVehicles, kSdKfz251, vl::kCarryCapacity, 4, 9);
    SetInt(kTableInfantry, kRifleSquad, il::kTransportClass, 4, 4);
    SetInt(kTableInfantry, kPak43Team, il::kTransportClass, 4, 5);
    ASSERT_TRUE(Reload());
    Infantry* four = Team(kRifleSquad, kGermanForce, 203.0f, 200.0f);
    four->casualties = four->MenRemaining() - 4;
    Infantry* bulky = Team(kPak43Team, kGermanForce, 203.0f, 200.0f);
    bulky->casualties = bulky->MenRemaining() - 2;
    carrier->passenger = bulky;
    EXPECT_FALSE(carrier->CanCarry(four, true, false));
    SetInt(kTableInfantry, kRifleSquad, il::kTransportClass, 4, 2);
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(carrier->CanCarry(four, true, false));
    EXPECT_TRUE(carrier->AddPassenger(four));
    EXPECT_EQ(carrier->towedUnit, four);
    EXPECT_FALSE(carrier->AddPassenger(four));
    carrier->RemovePassenger(bulky);
    EXPECT_EQ(carrier->passenger, nullptr);
    EXPECT_EQ(carrier->towedUnit, four);
}

// A vehicle that claims room it does not have (a damaged file) is not
// boarded: the team stays on foot and stops trying.
TEST_F(VehicleDecisionTest, ABoardingRefusedForWantOfAPlaceLeavesTheTeamOnFoot)
{
    struct Roomy : Vehicle {
        bool CanCarry(Unit*, bool, bool) override { return true; }
    };
    auto* carrier = Add(new Roomy);
    carrier->InitFromType(kSdKfz251, kGermanForce, 2, 200.0f, 200.0f, 0.0f);
    Infantry* a = Team(kRifleSquad, kGermanForce, 200.0f, 200.0f);
    Infantry* b = Team(kRifleSquad, kGermanForce, 200.0f, 200.0f);
    Infantry* late = Team(kRifleSquad, kGermanForce, 204.0f, 201.0f);
    carrier->passenger = a;
    carrier->towedUnit = b;
    late->boardingTarget = carrier;
    EXPECT_FALSE(late->TryBoard());
    EXPECT_EQ(late->carrier, nullptr);
    EXPECT_EQ(late->boardingTarget, nullptr);
    EXPECT_EQ(late->x, 204.0f);
    EXPECT_EQ(late->y, 201.0f);
    EXPECT_EQ(carrier->passenger, a);
    EXPECT_EQ(carrier->towedUnit, b);
    // With a place free it boards.
    carrier->towedUnit = nullptr;
    late->boardingTarget = carrier;
    EXPECT_TRUE(late->TryBoard());
    EXPECT_EQ(late->carrier, carrier);
    EXPECT_EQ(carrier->towedUnit, late);
    EXPECT_EQ(late->x, 200.0f);
}

TEST_F(VehicleDecisionTest, HatchesSoundOnlyWhereTheRoofIsClosed)
{
    Vehicle* tank = Make(kShermanV);
    recording.actionPhase = false;
    ASSERT_TRUE(tank->HasHatches(nullptr));
    tank->buttonedUp = false;
    tank->ToggleButtonedUp();
    EXPECT_TRUE(tank->buttonedUp);
    ASSERT_EQ(recording.played.size(), 1u);
    EXPECT_EQ(recording.played[0], "702/7");
    tank->ToggleButtonedUp();
    EXPECT_EQ(recording.played.back(), "701/7");
    // In the action phase the sound is recorded.
    recording.actionPhase = true;
    tank->ToggleButtonedUp();
    ASSERT_FALSE(recording.events.empty());
    EXPECT_EQ(recording.events.back()->kind, kBattleEventSound);
    // An open-topped vehicle toggles without a sound, once the listener
    // knows it for what it is: unidentified, it is heard as the closed
    // generic type.
    SetInt(kTableVehicles, kShermanV, vl::kRoofArmour, 2, 0);
    SetInt(kTableVehicles, kShermanV, vl::kRoofArmour + 2, 2, 0);
    ASSERT_TRUE(Reload());
    recording.actionPhase = false;
    size_t sounds = recording.played.size();
    tank->ToggleButtonedUp();
    EXPECT_EQ(recording.played.size(), sounds + 1);
    tank->spotLevel = kSpotIdentified;
    sounds = recording.played.size();
    const bool was = tank->buttonedUp;
    tank->ToggleButtonedUp();
    EXPECT_NE(tank->buttonedUp, was);
    EXPECT_EQ(recording.played.size(), sounds);
}

TEST_F(VehicleDecisionTest, DiggingInLetsGoOfBothRiders)
{
    Vehicle* tank = Make(kShermanV);
    Infantry* a = Team(kRifleSquad, kUsForce, 200.0f, 200.0f);
    Infantry* b = Team(kRifleSquad, kUsForce, 200.0f, 200.0f);
    tank->passenger = a;
    tank->towedUnit = b;
    a->carrier = tank;
    b->carrier = tank;
    tank->ToggleDugIn();
    EXPECT_TRUE(tank->dugIn);
    EXPECT_FALSE(tank->CanMove());
    EXPECT_EQ(tank->passenger, nullptr);
    EXPECT_EQ(tank->towedUnit, nullptr);
    EXPECT_EQ(a->carrier, nullptr);
    EXPECT_EQ(b->carrier, nullptr);
    tank->ToggleDugIn();
    EXPECT_FALSE(tank->dugIn);
}

// --- Replay and upkeep

TEST_F(VehicleDecisionTest, ARecordedStateRestoresTheVehicleOnAFreshOne)
{
    Vehicle* tank = Make(kShermanV);
    tank->burningWreck = true;
    tank->gunDestroyed = true;
    tank->turretBearing = -35.5f;
    tank->turretTurnStep = 0.35f;
    tank->bogged = true;
    tank->buttonedUp = true;
    tank->gunCrewShock = 2.0f;
    tank->mgAmmo[0] = 7;
    tank->mgAmmo[1] = 0;
    tank->mgAmmo[2] = 3;
    BattleEvent* event = tank->RecordState();
    ASSERT_NE(event, nullptr);
    Vehicle* fresh = Make(kShermanV, kUsForce, 10.0f, 10.0f, 0.0f);
    fresh->ApplyRecordedState(*event);
    EXPECT_TRUE(fresh->burningWreck);
    EXPECT_TRUE(fresh->gunDestroyed);
    EXPECT_EQ(fresh->turretBearing, -35.5f);
    EXPECT_EQ(fresh->turretTurnStep, 0.35f);
    EXPECT_TRUE(fresh->bogged);
    EXPECT_TRUE(fresh->buttonedUp);
    EXPECT_TRUE(fresh->shockShown);
    EXPECT_EQ(fresh->mgAmmo[0], 7);
    EXPECT_EQ(fresh->mgAmmo[2], 3);
    EXPECT_EQ(fresh->x, tank->x);
    EXPECT_EQ(recording.stopped, 0);
    // Out of play: the engine falls silent and its queued sounds go.
    event->state.presence = 2;
    fresh->ApplyRecordedState(*event);
    EXPECT_EQ(recording.stopped, 1);
    EXPECT_EQ(recording.dropped, 1);
}

TEST_F(VehicleDecisionTest, PlaybackTurnsTheTurretAndScrollsTheTracks)
{
    Vehicle* tank = Make(kShermanV);
    tank->inPlay = true;
    tank->tickCounter = 100;
    tank->turretTurnStep = 1.0f;
    tank->turretBearing = 170.0f;
    tank->turnRate = 1.0f;
    Infantry* riders = Team(kRifleSquad, kUsForce, 150.0f, 150.0f);
    Infantry* towed = Team(kRifleSquad, kUsForce, 150.0f, 150.0f);
    tank->passenger = riders;
    tank->towedUnit = towed;
    riders->carrier = tank;
    towed->carrier = tank;
    // 20 ticks of 1 degree carry it past 180 and round to the other side.
    tank->AdvanceTo(120, 120, 20);
    EXPECT_FLOAT_EQ(tank->turretBearing, -170.0f);
    // What it carries goes along.
    for (const Infantry* team : {riders, towed}) {
        EXPECT_EQ(team->x, tank->x);
        EXPECT_EQ(team->y, tank->y);
    }
    // Turning on the spot only the outer, right track runs.
    EXPECT_EQ(tank->trackScroll[0], 0.0f);
    EXPECT_GT(tank->trackScroll[1], 0.0f);
    // Another class runs neither.
    Vehicle* halfTrack = Make(kSdKfz251, kGermanForce);
    halfTrack->inPlay = true;
    halfTrack->turnRate = 1.0f;
    halfTrack->AdvanceTo(20, 20, 20);
    EXPECT_EQ(halfTrack->trackScroll[0], 0.0f);
    EXPECT_EQ(halfTrack->trackScroll[1], 0.0f);
}

TEST_F(VehicleDecisionTest, BetweenBattlesCrewComesBackAndMachineGunsAreResupplied)
{
    Vehicle* tank = Make(kShermanV);
    tank->casualties = 2;
    tank->inPlay = true;
    tank->RecoverCasualties(0);
    EXPECT_EQ(tank->casualties, 0);
    tank->casualties = 2;
    tank->inPlay = false;
    tank->RecoverCasualties(0);
    EXPECT_EQ(tank->casualties, 2);
    EXPECT_TRUE(tank->lostInEarlierBattle);
    EXPECT_EQ(tank->CountedCasualties(), 0);

    const struct {
        int32_t current, load, level, expected;
    } cases[] = {{10, 40, 4, 20}, {25, 40, 4, 25}, {0, 40, 0, 40}, {0, 40, 7, 40},
                 {0, 40, 1, 30},  {0, 40, 2, 24},  {0, 40, 3, 20}, {0, 40, 5, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(ResuppliedBursts(c.current, c.load, c.level), c.expected)
            << c.current << " of " << c.load << " at level " << c.level;
}
