/*
 * Exercises how infantry fights at close quarters and how crewed weapons and observers run their
 * timers. A fixture lays out a flat map with the battle in its action phase, and each test places
 * teams, tanks or obstacles at chosen distances and calls one fighting method directly. Outcomes
 * that depend on chance are reached by calling the method in a bounded loop until a visible effect
 * appears. Where the point is that nothing happens, the random step counter or the event count
 * must stay put.
 */
#include <cmath>

#include "foundation/random.h"
#include "map/battle_map.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {


// Fortification subtypes, stored in typeIndex; BreachMinefield treats the two differently, one
// costing a charge and the other not.
constexpr int32_t kApMines = 4;
constexpr int32_t kDaisyChain = 6;

}  // namespace

class InfantryFightingTest : public UnitFixture {
protected:
    // The base fixture is set up first. The even level keeps ground height out of the results, and
    // the two service flags put each test into a running battle before any unit is made.
    void SetUp() override
    {
        UnitFixture::SetUp();
        builder_ = std::make_unique<PaintBuilder>(20, 10);
        builder_->AllLevels(2);
        UseMap(*builder_);
        services.battle = true;
        services.actionPhase = true;
    }

    // Force follows side, so a German team also gets German force data. The unit starts in play
    // and identified, so a test that needs a less well spotted enemy has to lower spotLevel
    // itself.
    Infantry* Team(int32_t type, float px, float py, SideByte side = SideByte::kAllied)
    {
        const int32_t force = side == SideByte::kGerman ? kGermanForce : kUsForce;
        auto* unit = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 3)));
        unit->x = px;
        unit->y = py;
        unit->side = side;
        unit->inPlay = true;
        unit->spotLevel = kSpotIdentified;
        return unit;
    }

    // A plain TestUnit stands in for the obstacle; it is German, so the Allied teams made by
    // default meet it as an enemy's.
    TestUnit* Fortification(int32_t subtype, float px, float py)
    {
        auto* unit = Add(new TestUnit(kUnitKindFortification));
        unit->typeIndex = subtype;
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        unit->side = SideByte::kGerman;
        unit->spotLevel = kSpotSeen;
        return unit;
    }

    std::unique_ptr<PaintBuilder> builder_;
};

TEST_F(InfantryFightingTest, AntiTankItemsOnlyEveryThreeSecondsOnlyHaltedAndRarelyUnderStress)
{
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    squad->antiTankItems = 1;
    squad->moveMode = kMoveNone;

    // Off the 120-tick beat nothing is drawn.
    squad->tickCounter = 119;
    // Comparing the step counter before and after shows whether chance was consulted at all, which
    // the unit's own state would not reveal.
    uint64_t before = RandomStepCount();
    squad->UseAntiTankWeapon();
    EXPECT_EQ(RandomStepCount(), before);

    // On the beat at stress 99 the draw of the stress test is made; a moving
    // team gets no further.
    squad->tickCounter = 240;
    squad->stress = 99.0f;
    squad->moveMode = kMoveFast;
    before = RandomStepCount();
    squad->UseAntiTankWeapon();
    // One draw advances the counter by two steps, so exactly two means the stress test was rolled
    // and nothing after it.
    EXPECT_EQ(RandomStepCount(), before + 2);
    EXPECT_FALSE(squad->secondaryWeapon);

    // About one check in 67 passes at stress 99: with no target around, a
    // pass shows as the one-in-three grenade draw after it.
    squad->moveMode = kMoveNone;
    // tickCounter stays at 240 throughout the loop, a multiple of 120, so each call is a full
    // check.
    int32_t passes = 0;
    constexpr int32_t kChecks = 6700;
    for (int32_t i = 0; i < kChecks; ++i) {
        before = RandomStepCount();
        squad->UseAntiTankWeapon();
        if (RandomStepCount() > before + 2)
            ++passes;
    }
    // 6700 checks at one in 67 give about 100 passes with a standard deviation near 10, so the
    // bounds lie some four deviations out on either side.
    EXPECT_GT(passes, 60);
    EXPECT_LT(passes, 145);
    EXPECT_EQ(squad->antiTankItems, 1);
}

TEST_F(InfantryFightingTest, AnAntiTankItemAtAnExposedTank)
{
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    squad->antiTankItems = 2;
    squad->tickCounter = 120;
    auto* tank = Add(new Vehicle);
    tank->InitFromType(kSherman, kGermanForce, 3, 240.0f, 100.0f, 180.0f);
    tank->side = SideByte::kGerman;
    tank->inPlay = true;
    tank->spotLevel = kSpotIdentified;
    squad->target = tank;
    // The loop stops at the first item used, so the count must end at exactly 1; 50 calls bound
    // the wait for the stress test to pass.
    for (int32_t i = 0; i < 50 && squad->antiTankItems == 2; ++i)
        squad->UseAntiTankWeapon();
    EXPECT_EQ(squad->antiTankItems, 1);
    EXPECT_EQ(squad->target, tank);
    // Firing the item must leave no trace in the team's state: the target is still the tank and
    // the secondary weapon is no longer selected.
    EXPECT_FALSE(squad->secondaryWeapon);
    EXPECT_FALSE(services.effects.empty());
}

TEST_F(InfantryFightingTest, HandToHandNeverAcrossAWallOrAFloor)
{
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    Infantry* enemy = Team(kRifleSquad, 205.0f, 100.0f, SideByte::kGerman);
    squad->target = enemy;

    struct Case {
        const char* what;
        float enemyHeight;
        bool enemyInBuilding;
        bool fights;
    };
    const Case cases[] = {
        {"both outside", 0.0f, false, true},
        {"one upstairs", 1.0f, true, false},
        {"one inside", 0.0f, true, false},
    };
    for (const Case& c : cases) {
        // Casualties from the case before would end the loop below at once and count as a fight.
        enemy->casualties = 0;
        enemy->heightAboveGround = c.enemyHeight;
        // Only ground beyond x = 202 changes, so the enemy at 205 is indoors while the squad at
        // 200 stays outside. The lambda holds a reference to c, which is why it is cleared after
        // the loop.
        services.terrainAt = [&c](float px, float) { return c.enemyInBuilding && px > 202.0f ? 31 : 0; };
        for (int32_t i = 0; i < 400 && enemy->casualties == 0; ++i)
            squad->FightAtCloseRange();
        EXPECT_EQ(enemy->casualties > 0, c.fights) << c.what;
    }
    services.terrainAt = nullptr;
}

TEST_F(InfantryFightingTest, HandToHandCostsTheEnemyMenAndTurnsItOnTheAttacker)
{
    Infantry* squad = Team(kRifleSquad, 200.0f, 100.0f);
    Infantry* enemy = Team(kRifleSquad, 204.0f, 100.0f, SideByte::kGerman);
    Infantry* elsewhere = Team(kRifleSquad, 400.0f, 100.0f);
    // The enemy starts busy with another team and only seen, so the later checks can tell that the
    // fight itself changed its target and spotting level.
    enemy->target = elsewhere;
    enemy->spotLevel = kSpotSeen;
    squad->target = enemy;
    squad->hiding = true;
    // Speed, a waypoint and hiding are set so that stopping and coming out of cover show up as
    // changes.
    squad->speed = 0.01f;
    squad->waypointCount = 1;
    squad->waypoints[0].x = 300.0f;
    squad->waypoints[0].y = 100.0f;
    squad->waypoints[0].moveKind = kMoveFast;
    for (int32_t i = 0; i < 400 && enemy->casualties == 0; ++i)
        squad->FightAtCloseRange();
    ASSERT_GT(enemy->casualties, 0);
    EXPECT_EQ(services.activity[static_cast<int32_t>(SideIndex::kGerman)], 99999);
    EXPECT_EQ(enemy->spotLevel, kSpotIdentified);
    EXPECT_EQ(enemy->target, squad);
    EXPECT_EQ(enemy->decisionCountdown, 0);
    EXPECT_FALSE(squad->hiding);
    // Closer than 5 m it stops.
    EXPECT_EQ(squad->waypointCount, 0);
    EXPECT_EQ(squad->speed, 0.0f);
    // The credit for casualties is held in a global only during the fight; left set, it would
    // carry over to later losses.
    EXPECT_EQ(gCreditedUnit, nullptr);
}

TEST_F(InfantryFightingTest, ChargeAndGrenadeAssaultsOnAClosedTank)
{
    Infantry* squad = Team(kEngineerSquad, 200.0f, 100.0f);
    ASSERT_EQ(squad->charges, 2);
    auto* tank = Add(new Vehicle);
    tank->InitFromType(kSherman, kGermanForce, 3, 215.0f, 100.0f, 180.0f);
    tank->side = SideByte::kGerman;
    tank->inPlay = true;
    tank->spotLevel = kSpotIdentified;
    squad->target = tank;

    // A moving team only throws grenades.
    squad->speed = 0.01f;
    // A nonzero assaultCooldown marks that an assault took place. The chance per call is small,
    // hence the high limit.
    for (int32_t i = 0; i < 100000 && squad->assaultCooldown == 0.0f; ++i)
        squad->AssaultVehicle();
    ASSERT_EQ(squad->assaultCooldown, 1.5f);
    EXPECT_EQ(squad->charges, 2);
    // State 8 is what a grenade throw leaves in the first figure, and 9 below is what placing a
    // charge leaves.
    EXPECT_EQ(squad->weaponStates[0], 8);

    // Standing within 20 m it places a charge.
    squad->speed = 0.0f;
    // Without this reset the loop below would not run even once, as the first assault left 1.5
    // here.
    squad->assaultCooldown = 0.0f;
    for (int32_t i = 0; i < 100000 && squad->assaultCooldown == 0.0f; ++i)
        squad->AssaultVehicle();
    EXPECT_EQ(squad->charges, 1);
    EXPECT_EQ(squad->weaponStates[0], 9);

    // Grenades do nothing to a closed tank beyond 25 m: no draw is made.
    squad->assaultCooldown = 0.0f;
    // With no charges left only grenades remain, and the tank now stands 30 m away.
    squad->charges = 0;
    tank->x = 230.0f;
    const uint64_t before = RandomStepCount();
    squad->AssaultVehicle();
    EXPECT_EQ(RandomStepCount(), before);
}

TEST_F(InfantryFightingTest, EngineersClearADaisyChainWithoutCharges)
{
    Infantry* engineers = Team(kEngineerSquad, 200.0f, 100.0f);
    engineers->charges = 0;
    TestUnit* chain = Fortification(kDaisyChain, 215.0f, 100.0f);
    TestUnit* mines = Fortification(kApMines, 210.0f, 100.0f);
    // The chain is 15 m off and the mines 10 m, so being nearer does not get the mines cleared.
    // Clearing the chain leaves no cooldown, unlike spending a charge.
    for (int32_t i = 0; i < 200000 && chain->inPlay; ++i)
        engineers->BreachMinefield();
    EXPECT_FALSE(chain->inPlay);
    EXPECT_TRUE(mines->inPlay);  // that one needs a charge
    EXPECT_EQ(engineers->assaultCooldown, 0.0f);

    engineers->charges = 1;
    for (int32_t i = 0; i < 200000 && mines->inPlay; ++i)
        engineers->BreachMinefield();
    EXPECT_FALSE(mines->inPlay);
    EXPECT_EQ(engineers->charges, 0);
    EXPECT_EQ(engineers->assaultCooldown, 1.5f);
}

TEST_F(InfantryFightingTest, SetUpCountsDownUnlessPinnedAndOnlyForCrewedWeapons)
{
    Infantry* gun = Team(kAntiTankGun, 200.0f, 100.0f);
    // A negative reloadCountdown is set-up time still to run, rising towards zero by 0.025 s a
    // step: -60 becomes -59.975.
    gun->reloadCountdown = -60.0f;
    gUnitStateChanged = false;
    gun->FightStep();
    EXPECT_FLOAT_EQ(gun->reloadCountdown, -59.975f);
    EXPECT_TRUE(gUnitStateChanged);  // a whole minute no more
    gUnitStateChanged = false;
    gun->FightStep();
    EXPECT_FALSE(gUnitStateChanged);
    // At this stress the crew is pinned, and the countdown must hold its value exactly.
    gun->stress = 150.0f;
    const float held = gun->reloadCountdown;
    gun->FightStep();
    EXPECT_EQ(gun->reloadCountdown, held);

    Infantry* squad = Team(kRifleSquad, 300.0f, 100.0f);
    squad->reloadCountdown = -30.0f;
    squad->FightStep();
    // A rifle squad has no weapon to set up, so a single step drops the whole 30 s.
    EXPECT_EQ(squad->reloadCountdown, 0.0f);
}

TEST_F(InfantryFightingTest, ObserverRangesAtHalfMinuteBoundaries)
{
    Infantry* observer = Team(kObserver105, 200.0f, 100.0f);
    observer->areaFire = true;
    observer->areaX = 300.0f;
    observer->areaY = 100.0f;
    observer->ammunition[0] = 20;
    observer->reloadCountdown = 0.0f;
    // Just above 60 s, so that one step of 0.025 s crosses the boundary.
    observer->aimTime = 60.0f + 0.02f;
    const size_t events = services.events.size();
    observer->AdvanceFireTimers();  // 60.02 -> 59.995: the second boundary
    const size_t afterSecond = services.events.size();
    EXPECT_GT(afterSecond, events);
    // 400 steps take 10 s, from 59.995 to about 49.995, well short of the next boundary at 30 s.
    for (int32_t i = 0; i < 400; ++i)
        observer->AdvanceFireTimers();  // within the half-minute: nothing
    EXPECT_EQ(services.events.size(), afterSecond);

    // Hidden, the countdown runs at half speed.
    observer->hiding = true;
    const float aim = observer->aimTime;
    observer->AdvanceFireTimers();
    EXPECT_NEAR(observer->aimTime, aim - 0.0125f, 1e-4f);
}
