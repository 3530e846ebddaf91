/*
 * Checks how infantry boards a vehicle, rides in it and gets off again. Boarding starts from
 * boardingTarget, set directly or by GiveOrder(); ApproachVehicleToBoard() keeps the path on the
 * vehicle and TryBoard() makes the link, held on both sides as the team's carrier and the
 * vehicle's passenger. From then on SyncWithTransport() decides on each call whether the team
 * stays or leaves, by its path and morale and by the carrier's speed. Getting off can delay both
 * the carrier and the team's weapon.
 */
#include <cmath>

#include "map/battle_map.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace dbi = dblayout::infantry;

namespace {

constexpr int32_t kObserver = 24;        // 2 men, the smallest load

}  // namespace

// Every test starts with a fresh map and with the battle and action phase flags on; a test that
// needs the set-up phase switches it on itself.
class InfantryRidingTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        builder_ = std::make_unique<PaintBuilder>(20, 10);
        builder_->AllLevels(2);
        UseMap(*builder_);
        services.battle = true;
        services.actionPhase = true;
    }

    Infantry* Team(int32_t type, float px, float py)
    {
        auto* unit = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, kUsForce, 3)));
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        return unit;
    }

    // The heading is in degrees, with 0 along +x and 90 along +y; the tests on getting off depend
    // on it.
    Vehicle* Carrier(int32_t type, float px, float py, float heading = 0.0f)
    {
        auto* vehicle = Add(new Vehicle);
        vehicle->InitFromType(type, kUsForce, 3, px, py, heading);
        vehicle->inPlay = true;
        return vehicle;
    }

    // The team aboard the carrier, as boarding leaves it.
    void Aboard(Infantry& team, Vehicle& carrier)
    {
        // Puts the team on the very spot of the carrier, so that the distance rule cannot refuse
        // it. A failed ASSERT here leaves only this helper, and the calling test runs on.
        team.boardingTarget = &carrier;
        team.x = carrier.x;
        team.y = carrier.y;
        ASSERT_TRUE(team.TryBoard());
    }

    // Takes a Unit, so that it serves carriers as well as teams.
    void Path(Unit& unit, float px, float py)
    {
        unit.waypointCount = 1;
        unit.waypoints[0] = Waypoint{};
        unit.waypoints[0].x = px;
        unit.waypoints[0].y = py;
        unit.waypoints[0].moveKind = kMoveFast;
    }

    std::unique_ptr<PaintBuilder> builder_;
};

TEST_F(InfantryRidingTest, BoardingWithinFiveMetresAndNotWhenBroken)
{
    Vehicle* carrier = Carrier(kHalfTrack, 200.0f, 100.0f);
    // 5.1 metres away is too far. The 5.0 used next is just near enough, so the limit itself
    // counts as within reach.
    Infantry* team = Team(kMachineGunTeam, 205.1f, 100.0f);
    team->boardingTarget = carrier;
    EXPECT_FALSE(team->TryBoard());
    team->x = 205.0f;
    // Now in reach, so that only the broken morale can be the reason for the refusal.
    team->stress = 1000.0f;  // routed
    EXPECT_FALSE(team->TryBoard());
    team->stress = 0.0f;

    // Whoever aimed at it loses it once it is under armour.
    Infantry* enemy = Team(kRifleSquad, 400.0f, 100.0f);
    // Team() makes units of the US force, so the side is changed by hand.
    enemy->side = SideByte::kGerman;
    enemy->target = team;
    // Hiding, running and a path are set beforehand so that the checks below show boarding
    // clearing all three.
    team->hiding = true;
    team->moveMode = kMoveRun;
    Path(*team, 300.0f, 100.0f);
    EXPECT_TRUE(team->TryBoard());
    EXPECT_EQ(team->carrier, carrier);
    EXPECT_EQ(carrier->passenger, team);
    EXPECT_EQ(team->boardingTarget, nullptr);
    EXPECT_EQ(team->waypointCount, 0);
    EXPECT_FALSE(team->hiding);
    EXPECT_EQ(team->moveMode, kMoveNone);
    EXPECT_EQ(team->x, 200.0f);
    EXPECT_EQ(enemy->target, nullptr);
    // Told to board the carrier it is already on, it takes no second place.
    team->boardingTarget = carrier;
    EXPECT_FALSE(team->TryBoard());
    // The carrier has a second link, towedUnit, which must not be filled with the team it already
    // carries.
    EXPECT_EQ(carrier->towedUnit, nullptr);
    team->boardingTarget = nullptr;

    // A full squad does not fit beside it.
    Infantry* squad = Team(kRifleSquad, 201.0f, 100.0f);
    squad->boardingTarget = carrier;
    EXPECT_FALSE(squad->TryBoard());
}

TEST_F(InfantryRidingTest, WaitingForAMovingCarrierButWalkingToABoat)
{
    Vehicle* carrier = Carrier(kHalfTrack, 200.0f, 100.0f);
    Infantry* team = Team(kMachineGunTeam, 150.0f, 100.0f);
    team->boardingTarget = carrier;
    carrier->speed = 0.1f;
    // True is the answer while the carrier is moving; the call also lays a point at the carrier's
    // present place.
    EXPECT_TRUE(team->ApproachVehicleToBoard());
    ASSERT_EQ(team->waypointCount, 1);
    EXPECT_EQ(team->waypoints[0].x, 200.0f);
    carrier->x = 210.0f;
    EXPECT_TRUE(team->ApproachVehicleToBoard());
    EXPECT_EQ(team->waypoints[0].x, 210.0f);  // the point follows it
    carrier->speed = 0.0f;
    EXPECT_FALSE(team->ApproachVehicleToBoard());

    Vehicle* boat = Carrier(kStormBoat, 200.0f, 300.0f);
    boat->speed = 0.1f;
    team->boardingTarget = boat;
    // The boat moves at the same 0.1 as the carrier did, so it is the kind of vehicle that changes
    // the answer.
    EXPECT_FALSE(team->ApproachVehicleToBoard());

    // A carrier that can no longer move ends the order.
    boat->immobilised = true;
    // False is also the answer for a boat that can still move, so only the cleared target and path
    // show that the order has ended.
    EXPECT_FALSE(team->ApproachVehicleToBoard());
    EXPECT_EQ(team->boardingTarget, nullptr);
    EXPECT_EQ(team->waypointCount, 0);
}

TEST_F(InfantryRidingTest, GettingOffBehindAStoppedCarrierWithTheSetUpDelay)
{
    Vehicle* carrier = Carrier(kHalfTrack, 200.0f, 100.0f, 90.0f);
    Infantry* team = Team(kMortarTeam, 0.0f, 0.0f);
    Aboard(*team, *carrier);
    // The team takes over the carrier's heading, or the opposite one, 90 + 180 = 270, if it rides
    // facing the rear.
    EXPECT_EQ(team->heading, team->FacesRearWhenCarried() ? 270.0f : 90.0f);

    // Without a reason to leave it rides on.
    EXPECT_TRUE(team->SyncWithTransport(true));
    EXPECT_EQ(team->carrier, carrier);

    // Too fast, also for a wreck.
    Path(*team, 200.0f, 80.0f);
    carrier->speed = 0.11f;
    carrier->burningWreck = true;
    team->SyncWithTransport(true);
    EXPECT_EQ(team->carrier, carrier);
    carrier->burningWreck = false;

    carrier->speed = 0.0f;
    // Cleared so that the 45 found afterwards can only come from the team getting off.
    carrier->commandDelay = 0.0f;
    team->SyncWithTransport(true);
    ASSERT_EQ(team->carrier, nullptr);
    EXPECT_EQ(carrier->passenger, nullptr);
    const float dx = team->x - 200.0f;
    const float dy = team->y - 100.0f;
    // The way off lies within 40 degrees of straight behind. For a heading of 90 that is 230 to
    // 310 degrees, centred on -y, so at 5 metres the team ends at least 5 x cos(40), about 3.83
    // metres, below the carrier.
    EXPECT_NEAR(std::hypot(dx, dy), 5.0f, 1e-3f);
    // 140 to 220 degrees off the carrier's heading of 90: below it.
    EXPECT_LT(dy, -5.0f * std::cos(40.0f * 0.0174533f) + 1e-3f);
    EXPECT_EQ(carrier->commandDelay, 45.0f);
    // A negative countdown is the set-up time of the weapon, started by getting off.
    EXPECT_LT(team->reloadCountdown, 0.0f);
    EXPECT_TRUE(team->stateChanged);
}

TEST_F(InfantryRidingTest, FarPointsRideOnAndNearOnesLeaveBehindTheCarrier)
{
    Vehicle* carrier = Carrier(kHalfTrack, 200.0f, 100.0f, 0.0f);
    Infantry* squad = Team(kMachineGunTeam, 0.0f, 0.0f);
    SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kSpeedClass, 4, 4);
    ASSERT_TRUE(Reload());
    Aboard(*squad, *carrier);
    Path(*carrier, 400.0f, 100.0f);
    carrier->speed = 0.05f;
    // 31 m away while the carrier drives on: stays.
    Path(*squad, 169.0f, 100.0f);
    // The point at 169 is also behind the carrier, like the next one at 180, so the distance alone
    // makes the difference.
    squad->SyncWithTransport(true);
    EXPECT_EQ(squad->carrier, carrier);
    // Behind it within 30 m: off, and the carrier stops for it.
    Path(*squad, 180.0f, 100.0f);
    squad->SyncWithTransport(true);
    EXPECT_EQ(squad->carrier, nullptr);
    EXPECT_EQ(carrier->speed, 0.0f);

    // Reversing, a point behind is ahead of the way it moves.
    Aboard(*squad, *carrier);
    // A negative speed is driving backwards. With heading 0 the carrier now moves towards -x, so
    // 180 lies ahead of it and the team rides on, while 220 lies behind its movement and the team
    // gets off.
    carrier->speed = -0.05f;
    carrier->waypoints[0].moveKind = kMoveReverse;
    Path(*squad, 180.0f, 100.0f);
    squad->SyncWithTransport(true);
    EXPECT_EQ(squad->carrier, carrier);
    Path(*squad, 220.0f, 100.0f);
    squad->SyncWithTransport(true);
    EXPECT_EQ(squad->carrier, nullptr);
}

TEST_F(InfantryRidingTest, AShakenTeamWithoutAPathGetsOffAStoppedCarrier)
{
    Vehicle* carrier = Carrier(kHalfTrack, 200.0f, 100.0f);
    Infantry* team = Team(kMortarTeam, 0.0f, 0.0f);
    Aboard(*team, *carrier);
    team->stress = 0.0f;
    team->SyncWithTransport(true);
    EXPECT_EQ(team->carrier, carrier);
    team->stress = 100.0f;
    // Makes sure that a stress of 100 really counts as shaken; otherwise a changed morale
    // threshold would look like a fault in getting off.
    ASSERT_GE(team->MoraleLevel(), kMoraleShaken);
    carrier->commandDelay = 0.0f;
    team->SyncWithTransport(true);
    EXPECT_EQ(team->carrier, nullptr);
    // A crewed weapon makes the carrier stop for it.
    EXPECT_EQ(carrier->commandDelay, 45.0f);
}

TEST_F(InfantryRidingTest, NobodyLeavesABoatOnTheWater)
{
    Vehicle* boat = Carrier(kStormBoat, 200.0f, 100.0f);
    Infantry* team = Team(kObserver, 0.0f, 0.0f);
    Aboard(*team, *boat);
    // Water everywhere, so neither the boat's place nor the point beside it offers a way off.
    services.terrainAt = [](float, float) { return 25; };
    Path(*team, 190.0f, 100.0f);
    team->SyncWithTransport(true);
    EXPECT_EQ(team->carrier, boat);
    // Path and terrain stay as they were; the set-up phase alone lifts the ban.
    services.setupPhase = true;
    team->SyncWithTransport(true);
    EXPECT_EQ(team->carrier, nullptr);
}

TEST_F(InfantryRidingTest, SetUpTimesByTransportClass)
{
    struct Case {
        int32_t transportClass;
        int32_t flags;
        float seconds;
    };
    // Flag 2 shortens the time to 0.6 of its length: class 10 goes from 1200 to 720 seconds. By
    // the same factor, the 144 of class 8 stands for 240 without the flag.
    const Case cases[] = {{1, 0, -30.0f}, {4, 0, -60.0f},  {5, 0, -90.0f},   {7, 0, -120.0f},
                          {8, 2, -144.0f}, {9, 0, -480.0f}, {10, 0, -1200.0f}, {10, 2, -720.0f}};
    for (const Case& c : cases) {
        SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kTransportClass, 4, c.transportClass);
        SetInt(dblayout::kTableInfantry, kMachineGunTeam, dbi::kMovementFlags, 2, c.flags);
        ASSERT_TRUE(Reload());
        // Made after the reload, so that each pass has a fresh team under the new class and flags.
        Infantry* team = Team(kMachineGunTeam, 0.0f, 0.0f);
        team->StartSetUpDelay();
        EXPECT_NEAR(team->reloadCountdown, c.seconds, 1e-3f) << c.transportClass;
    }
}

// Only the four moves name a vehicle: the path becomes the first waypoint
// kept and the vehicle's place; any other order, or one naming no vehicle,
// ends the boarding.
TEST_F(InfantryRidingTest, AnOrderNamingTheCarrierBoardsAndAnyOtherCancels)
{
    Vehicle* carrier = Carrier(kHalfTrack, 200.0f, 100.0f);
    Infantry* other = Team(kRifleSquad, 120.0f, 140.0f);
    struct Case {
        int32_t order;
        bool boards;
    } const cases[] = {
        {kOrderMoveFast, true}, {kOrderSneak, true},  {kOrderCrawl, true}, {kOrderRun, true},
        {kOrderMove, false},    {kOrderHunt, false},  {kOrderFace, false},
    };
    for (const Case& c : cases) {
        Infantry* team = Team(kMachineGunTeam, 150.0f, 100.0f);
        // These two points give the path something to lose: a boarding order must reduce it to one
        // point, while any other order becomes the third.
        team->GiveOrder(160.0f, 120.0f, kOrderMove, nullptr, true, false, false, true);
        team->GiveOrder(170.0f, 120.0f, kOrderMove, nullptr, true, false, false, true);
        team->GiveOrder(180.0f, 130.0f, c.order, carrier, true, false, false, true);
        EXPECT_EQ(team->boardingTarget, c.boards ? carrier : nullptr) << c.order;
        if (c.boards) {
            ASSERT_EQ(team->waypointCount, 1) << c.order;
            // The carrier's place, 200 and 100, replaces the 180 and 130 given with the order.
            EXPECT_EQ(team->waypoints[0].x, 200.0f) << c.order;
            EXPECT_EQ(team->waypoints[0].y, 100.0f) << c.order;
        } else {
            ASSERT_EQ(team->waypointCount, 3) << c.order;
            EXPECT_EQ(team->waypoints[2].x, 180.0f) << c.order;
        }
        // A later order naming nobody, or naming a team, ends it.
        team->GiveOrder(160.0f, 120.0f, kOrderMoveFast, c.boards ? nullptr : other, true, false, false, false);
        EXPECT_EQ(team->boardingTarget, nullptr) << c.order;
        EXPECT_EQ(team->waypoints[team->waypointCount - 1].x, 160.0f) << c.order;
    }
    // A hiding toggle is an order too.
    Infantry* team = Team(kMachineGunTeam, 150.0f, 100.0f);
    team->GiveOrder(0.0f, 0.0f, kOrderMoveFast, carrier, true, false, false, false);
    ASSERT_EQ(team->boardingTarget, carrier);
    // Names the same carrier as before, so the kind of order alone ends the boarding.
    team->GiveOrder(0.0f, 0.0f, kOrderHide, carrier, true, false, false, false);
    EXPECT_EQ(team->boardingTarget, nullptr);
}
