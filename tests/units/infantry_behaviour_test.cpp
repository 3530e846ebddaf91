/*
 * Drives infantry teams through single decisions and turn steps and reads the outcome from their
 * fields: being overrun, fleeing, surrendering, finding a commander, leaving a housing unit, and
 * carrying state through events and stream files. Each test gets a new fixture with a small level
 * map, places units through Team and Tank, and sets by hand the fields the rule depends on. It
 * then calls an entry point such as Decide, EndTurn or Behave. The fixture's services object
 * supplies the clock and collects the events that some tests count.
 */
#include <cmath>

#include "map/battle_map.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kPlatoonHq = 0;
constexpr int32_t kCompanyHq = 1;

// An armoured vehicle that drives anywhere.
class TestTank : public TestUnit {
public:
    TestTank() : TestUnit(kUnitKindVehicle) {}
    // True for every mode, so the code under test meets an armoured vehicle without any vehicle
    // type being set up.
    bool IsArmoured(int32_t mode) override
    {
        (void)mode;
        return true;
    }
};

}  // namespace

class InfantryBehaviourTest : public UnitFixture {
protected:
    // The test framework calls only this override, so the base set-up has to be called by hand,
    // and first, before the map and services are changed.
    void SetUp() override
    {
        UnitFixture::SetUp();
        builder_ = std::make_unique<PaintBuilder>(20, 10);
        builder_->AllLevels(2);
        UseMap(*builder_);
        services.battle = true;
    }

    // The cast gives null if the factory returns anything but Infantry, and the next lines would
    // then dereference it. Only position and the in-play flag are set here; a test that needs a
    // particular side sets it itself.
    Infantry* Team(int32_t type, float px, float py, int32_t force = kUsForce)
    {
        auto* unit = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 3)));
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        return unit;
    }

    // A tank at the point, driving along the heading.
    TestTank* Tank(float px, float py, float heading, SideByte side)
    {
        auto* tank = Add(new TestTank);
        tank->x = px;
        tank->y = py;
        tank->heading = heading;
        tank->side = side;
        tank->inPlay = true;
        // Heading 0 points along +x, so a tank at x = 180 closes on a team at x = 200, while one
        // at x = 220 leaves it behind.
        tank->speed = 0.2f;
        return tank;
    }

    std::unique_ptr<PaintBuilder> builder_;
};

TEST_F(InfantryBehaviourTest, AGunTeamLosesItsGunToAnEnemyTankButNotToAFriendlyOne)
{
    Infantry* gun = Team(kHeavyGun, 200.0f, 100.0f);
    ASSERT_LE(gun->MobilityClass(), 1);
    TestTank* friendly = Tank(180.0f, 100.0f, 0.0f, SideByte::kAllied);
    gun->Decide();
    EXPECT_FALSE(gun->knockedOut);
    EXPECT_EQ(friendly->tally.guns, 0);

    // With the friendly tank out of play, only the enemy can cause the loss and be credited with
    // the gun.
    friendly->inPlay = false;
    TestTank* enemy = Tank(180.0f, 100.0f, 0.0f, SideByte::kGerman);
    gun->Decide();
    EXPECT_TRUE(gun->knockedOut);
    EXPECT_EQ(enemy->tally.guns, 1);
    EXPECT_EQ(gun->waypointCount, 0);
}

TEST_F(InfantryBehaviourTest, ASquadRunsFromATankAboutToRunItOver)
{
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    squad->waypointCount = 1;
    squad->waypoints[0].x = 250.0f;
    squad->waypoints[0].y = 150.0f;
    squad->waypoints[0].moveKind = kMoveFace;
    squad->stress = 150.0f;  // pinned
    Tank(180.0f, 100.0f, 0.0f, SideByte::kGerman);

    squad->Decide();
    // The escape point goes in front of the existing path: one waypoint becomes two, and the old
    // destination (250, 150) moves to index 1. The assertion stops the test before index 1 is read
    // if that did not happen.
    ASSERT_EQ(squad->waypointCount, 2);
    const Waypoint& w = squad->waypoints[0];
    EXPECT_NEAR(std::hypot(w.x - 200.0f, w.y - 100.0f), 12.0f, 1e-3f);
    // Off to one side of the tank's course, 45 to 90 degrees.
    const float off = std::fabs(std::atan2(w.y - 100.0f, w.x - 200.0f)) * 57.29578f;
    // The tank drives along +x, so the angle from the x axis is the angle off its course. The
    // absolute value accepts an escape to either side, and the margin covers float rounding.
    EXPECT_GE(off, 45.0f - 1e-3f);
    EXPECT_LE(off, 90.0f + 1e-3f);
    EXPECT_EQ(w.moveKind, kMoveRun);
    EXPECT_EQ(squad->waypoints[1].x, 250.0f);
    EXPECT_EQ(squad->stress, 240.0f);
    EXPECT_EQ(squad->commandDelay, 0.0f);

    // Not from a tank driving away from it.
    Infantry* other = Team(kRifleSquad, 200.0f, 300.0f);
    Tank(220.0f, 300.0f, 0.0f, SideByte::kGerman);
    other->Decide();
    EXPECT_EQ(other->waypointCount, 0);
}

TEST_F(InfantryBehaviourTest, SurrenderToACloseCapturerAndReleaseByAFriend)
{
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    // The surrender is staged from several conditions together: losses, shaken stress, being
    // identified, an enemy 20 m away aiming at the squad, and no means of running.
    squad->casualties = 11;
    squad->stress = 100.0f;  // shaken
    squad->spotLevel = kSpotIdentified;
    Infantry* enemy = Team(kRifleSquad, 220.0f, 100.0f, kGermanForce);
    enemy->side = SideByte::kGerman;
    enemy->target = squad;
    // Nowhere to run: the map's edge is its own and it stays put.
    squad->immobilised = true;

    squad->Decide();
    ASSERT_TRUE(squad->surrendered);
    EXPECT_FALSE(squad->released);
    EXPECT_EQ(enemy->tally.menCaptured, 1);
    EXPECT_EQ(squad->stress, 0.0f);
    // Surrender leaves nothing to fire: every ammunition count has to be zero, not just the first.
    for (int16_t count : squad->ammunition)
        EXPECT_EQ(count, 0);
    EXPECT_EQ(squad->MobilityClass(), 4);

    // A friend close by frees it once the enemy is gone; the draw that tells
    // whether the friend noticed may need a few decisions.
    Infantry* friendUnit = Team(kRifleSquad, 190.0f, 100.0f);
    enemy->inPlay = false;
    // Stops at the first release. The limit of 100 decisions turns a release that never comes into
    // a failed check instead of an endless loop.
    for (int32_t i = 0; i < 100 && squad->surrendered; ++i)
        squad->Decide();
    EXPECT_FALSE(squad->surrendered);
    EXPECT_TRUE(squad->released);
    EXPECT_EQ(squad->spotLevel, kSpotIdentified);
    EXPECT_EQ(squad->stress, 0.0f);
    (void)friendUnit;
}

TEST_F(InfantryBehaviourTest, DeadlinesPlaceTheTeamBesideItsHousing)
{
    Infantry* team = Team(kRifleSquad, 0.0f, 0.0f);
    auto* gun = Team(kAntiTankGun, 200.0f, 100.0f);
    team->inPlay = false;
    team->housing = gun;
    // Without a deadline, EndTurn must neither place the team nor record an event, even though its
    // housing is set.
    team->deadlineTick = kNoDeadline;
    team->EndTurn();
    EXPECT_FALSE(team->inPlay);
    EXPECT_TRUE(services.events.empty());

    team->deadlineTick = 300;
    services.tick = 2400;
    services.tickOffset = 2000;
    team->EndTurn();
    EXPECT_TRUE(team->inPlay);
    // The old deadline of 300 comes back raised by 100000, which marks it as spent, so the second
    // EndTurn below adds no event.
    EXPECT_EQ(team->deadlineTick, 100300);
    // There is no path to give a direction, so only the 3 m distance from the housing is checked.
    EXPECT_NEAR(std::hypot(team->x - 200.0f, team->y - 100.0f), 3.0f, 1e-3f);
    ASSERT_EQ(services.events.size(), 1u);
    // The event time counts from the tick offset: 2400 + 300 - 2000 = 700.
    EXPECT_EQ(services.events[0]->tick, 2400 + 300 - 2000);
    // Spent: nothing more happens.
    team->EndTurn();
    EXPECT_EQ(services.events.size(), 1u);

    // Toward the path when it has one; the housing's own place when the
    // point lies off the map.
    Infantry* second = Team(kRifleSquad, 0.0f, 0.0f);
    second->inPlay = false;
    second->housing = gun;
    second->deadlineTick = 10;
    second->waypointCount = 1;
    second->waypoints[0].x = 200.0f;
    second->waypoints[0].y = 150.0f;
    second->waypoints[0].moveKind = kMoveFast;
    second->OnDeadline();
    EXPECT_NEAR(second->x, 200.0f, 1e-4f);
    // The waypoint lies straight along +y from the gun at (200, 100), so 3 m toward it is (200,
    // 103).
    EXPECT_NEAR(second->y, 103.0f, 1e-4f);

    gun->x = 1.0f;
    gun->y = 1.0f;
    Infantry* third = Team(kRifleSquad, 50.0f, 50.0f);
    third->inPlay = false;
    third->housing = gun;
    third->deadlineTick = 10;
    third->waypointCount = 1;
    // From the gun at (1, 1), 3 m toward this waypoint would be (-2, 1), which is off the map, so
    // the team takes the gun's own position.
    third->waypoints[0].x = -100.0f;
    third->waypoints[0].y = 1.0f;
    third->waypoints[0].moveKind = kMoveFast;
    third->OnDeadline();
    EXPECT_EQ(third->x, 1.0f);
    EXPECT_EQ(third->y, 1.0f);
}

TEST_F(InfantryBehaviourTest, SkillLevelsWithLeadersNeverPassEight)
{
    Infantry* hq = Team(kCompanyHq, 200.0f, 100.0f);
    // 0xAA is 10 10 10 10 in binary: four two-bit fields, each holding 2.
    hq->leaderBonuses = 0xFF & 0xAA;  // every field 2
    hq->experience = 8;
    for (int32_t aspect = 0; aspect <= 5; ++aspect)
        EXPECT_EQ(hq->SkillLevel(aspect), 8) << aspect;

    hq->experience = 1;
    const int32_t base = hq->ExperienceLevel();
    // A headquarters gains by aspect: 5 for aspect 0, 2 for aspect 1, 3 for aspects 2 and 3. The
    // base is read from the unit, and the minimum repeats the cap, so the expectations hold for
    // any base level.
    EXPECT_EQ(hq->SkillLevel(0), std::min(8, base + 5));
    EXPECT_EQ(hq->SkillLevel(1), std::min(8, base + 2));
    EXPECT_EQ(hq->SkillLevel(2), std::min(8, base + 3));
    EXPECT_EQ(hq->SkillLevel(3), std::min(8, base + 3));
    EXPECT_EQ(hq->SkillLevel(4), hq->SkillLevel(0));

    Infantry* squad = Team(kRifleSquad, 210.0f, 100.0f);
    const int32_t own = squad->ExperienceLevel();
    squad->commander = hq;
    // A led squad gains 3 in aspect 0, where the headquarters itself gains 5 from the same
    // bonuses.
    EXPECT_EQ(squad->SkillLevel(0), std::min(8, own + 3));
    EXPECT_EQ(squad->SkillLevel(2), std::min(8, own + 3));
    // The fire bonus only when the leader sees what the squad shoots at.
    EXPECT_EQ(squad->SkillLevel(1), own);
    hq->stress = 600.0f;  // a broken leader leads nobody
    EXPECT_EQ(squad->SkillLevel(0), own);
}

TEST_F(InfantryBehaviourTest, CommandersByOrganisationThenDistance)
{
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    Infantry* platoon = Team(kPlatoonHq, 210.0f, 100.0f);
    Infantry* company = Team(kCompanyHq, 230.0f, 100.0f);
    Infantry* ownPlatoon = Team(kPlatoonHq, 240.0f, 100.0f);

    // A platoon headquarters leads only its own squads.
    squad->FindCommander();
    // The platoon headquarters 10 m away is passed over because it is not the squad's parent, so
    // the company at 30 m leads.
    EXPECT_EQ(squad->commander, company);
    squad->parentHeadquarters = ownPlatoon;
    squad->FindCommander();
    // The squad's own platoon headquarters wins at 40 m although the company is nearer at 30 m:
    // organisation comes before distance.
    EXPECT_EQ(squad->commander, ownPlatoon);
    EXPECT_TRUE(squad->stateChanged);
    squad->parentHeadquarters = platoon;
    squad->FindCommander();
    EXPECT_EQ(squad->commander, platoon);

    // Any other team takes the nearest.
    Infantry* mortar = Team(kMortarTeam, 205.0f, 100.0f);
    mortar->FindCommander();
    EXPECT_EQ(mortar->commander, platoon);
    platoon->inPlay = false;
    mortar->FindCommander();
    // With the nearest headquarters out of play, the company at 25 m beats the other platoon
    // headquarters at 35 m.
    EXPECT_EQ(mortar->commander, company);
    company->FindCommander();
    // A company headquarters gets no commander, although a platoon headquarters is in play 10 m
    // away.
    EXPECT_EQ(company->commander, nullptr);
}

TEST_F(InfantryBehaviourTest, APanickedTeamNeitherChoosesTargetsNorFightsButStillRecords)
{
    // Never passed to anything: constructing it is enough for Behave to reach it, so it must exist
    // before the first call.
    FakeAiHooks ai;
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    squad->Behave();
    EXPECT_EQ(ai.asked.size(), 1u);
    squad->stress = 600.0f;
    // Forgets the first request, so an empty list afterwards proves the panicked squad asked for
    // nothing.
    ai.asked.clear();
    squad->Behave();
    EXPECT_TRUE(ai.asked.empty());
    EXPECT_TRUE(squad->brokenOnce);
}

TEST_F(InfantryBehaviourTest, StateEventsCarryTheTeamsOwnFields)
{
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    squad->antiTankItems = 3;
    squad->charges = 2;
    squad->moveMode = kMoveCrawl;
    squad->fatigueLevel = 4;
    squad->brokenOnce = true;
    squad->released = true;
    squad->menByWeapon[0] = 7;
    squad->lostMenThisTick = true;
    BattleEvent* event = squad->RecordState();
    ASSERT_NE(event, nullptr);
    // Recording uses up the flag, so one loss is not reported again by the next event.
    EXPECT_FALSE(squad->lostMenThisTick);

    // A fresh team of the same type, so the values checked below must have come from the event.
    Infantry* copy = Team(kRifleSquad, 0.0f, 0.0f);
    copy->ApplyRecordedState(*event);
    EXPECT_EQ(copy->antiTankItems, 3);
    EXPECT_EQ(copy->charges, 2);
    EXPECT_EQ(copy->moveMode, kMoveCrawl);
    EXPECT_EQ(copy->fatigueLevel, 4);
    EXPECT_TRUE(copy->brokenOnce);
    EXPECT_TRUE(copy->released);
    EXPECT_FALSE(copy->surrendered);
    EXPECT_EQ(copy->menByWeapon[0], 7);
    const int32_t fallen = event->state.infantryFlags[0] & 3;
    EXPECT_GE(fallen, 1);
    // The low two bits must be nonzero because men were lost this tick; zero would mean the loss
    // never reached the event.
    EXPECT_LE(fallen, 3);
}

TEST_F(InfantryBehaviourTest, ResetForBattleRestsTheTeam)
{
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    squad->fatigue = 325.0f;
    squad->brokenOnce = true;
    squad->assaultCooldown = 1.0f;
    squad->moveMode = kMoveRun;
    squad->immobilised = true;
    squad->ResetForBattle();
    // Fatigue is reduced, not cleared: 325 falls to 100 here, and the second reset takes 100 to 0
    // and no lower.
    EXPECT_NEAR(squad->fatigue, 100.0f, 0.1f);
    EXPECT_FALSE(squad->brokenOnce);
    EXPECT_EQ(squad->assaultCooldown, 0.0f);
    EXPECT_EQ(squad->moveMode, kMoveNone);
    EXPECT_FALSE(squad->immobilised);
    squad->fatigue = 100.0f;
    squad->ResetForBattle();
    EXPECT_NEAR(squad->fatigue, 0.0f, 0.1f);
}

// A team in the middle of a move at the end of a turn: the next turn starts
// the same whether the game stayed in memory or went through a file, whose
// fixed-point fields round what they hold and which keeps no activity.
TEST_F(InfantryBehaviourTest, ATurnStartsTheSameFromMemoryAsFromAFile)
{
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    squad->waypointCount = 1;
    squad->waypoints[0] = Waypoint{};
    squad->waypoints[0].x = 120.0f;
    squad->waypoints[0].y = 60.0f;
    squad->waypoints[0].moveKind = kMoveRun;
    squad->RefreshMoveState();
    squad->heading = 259.99998f;
    squad->speed = 0.08953f;
    // The nearest step is -0.75; cutting toward zero would give a smaller magnitude and fail the
    // check below.
    squad->turnRate = -0.7496f;  // to its nearest step, not toward zero
    squad->stress = 1191.59f;
    squad->fatigue = 36.86f;
    squad->reloadCountdown = 0.7491f;
    squad->firingTimer = 0.975f;
    squad->assaultCooldown = 0.5f;
    for (int32_t& state : squad->weaponStates)
        state = 3;

    UnitStreamFile file;
    std::unique_ptr<Unit> read = file.Read(file.Written(*squad));
    ASSERT_NE(read, nullptr);
    auto* copy = dynamic_cast<Infantry*>(read.get());
    ASSERT_NE(copy, nullptr);
    // Links to other units are resolved before the copy is used, as a loaded unit needs them in
    // place for its turn.
    ASSERT_TRUE(copy->ResolveStreamLinks(&operation));
    ASSERT_EQ(copy->moveMode, squad->moveMode);

    uint32_t next[2] = {};
    Infantry* teams[2] = {squad, copy};
    for (int32_t k = 0; k < 2; ++k) {
        SetRandomSeed(77);
        teams[k]->BeginTurn();
        // Both teams start from the same seed, so the next number drawn matches only if BeginTurn
        // left the generator in the same state for both.
        next[k] = static_cast<uint32_t>(RandomInt(1000000));
    }
    EXPECT_EQ(next[0], next[1]) << "the turn start drew differently";
    // Compared exactly, without tolerance: the team kept in memory must take on the same rounding
    // as the one read from the file.
    EXPECT_EQ(squad->heading, copy->heading);
    EXPECT_EQ(squad->speed, copy->speed);
    EXPECT_EQ(squad->turnRate, copy->turnRate);
    EXPECT_NEAR(squad->turnRate, -0.75f, 1e-6f);
    EXPECT_EQ(squad->stress, copy->stress);
    EXPECT_EQ(squad->fatigue, copy->fatigue);
    EXPECT_EQ(squad->reloadCountdown, copy->reloadCountdown);
    EXPECT_EQ(squad->assaultCooldown, copy->assaultCooldown);
    for (int32_t i = 0; i < kInfantryFigures; ++i)
        EXPECT_EQ(squad->weaponStates[i], copy->weaponStates[i]) << "figure " << i;
}
