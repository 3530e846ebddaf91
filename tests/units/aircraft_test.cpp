/*
 * Steps an Aircraft through its turns tick by tick against faked services and checks its state,
 * its events and its random draws. Many tests set a seed, let the plane act, set the same seed
 * again and repeat the draws by hand to predict the outcome, so the order and number of draws in
 * Aircraft are part of what is held fixed. Tick 0 of a turn moves the state on, tick 1 draws the
 * arrival, and the arrival tick starts the run. Other tests skip those steps and set state, damage
 * or loads directly before calling a single method.
 */
#include <cmath>

#include "foundation/truncate.h"
#include "units/aircraft.h"
#include "units/force_codes.h"
#include "unit_test_support.h"

namespace {

// A ground unit that an aircraft rates as the test says.
class GroundUnit : public TestUnit {
public:
    using TestUnit::TestUnit;
    // At 0 the unit stays below the smallest target threshold, 0.1, so it is not attacked unless a
    // test raises the score.
    float airScore = 0.0f;
    bool armoured = false;
    float AirTargetScore(int32_t attackKind) override
    {
        (void)attackKind;
        return airScore;
    }
    bool IsArmoured(int32_t mode) override
    {
        (void)mode;
        return armoured;
    }
};

// Turn 2 of 10 in weather 0 by default, so the first turn's grounding stays out of the way unless
// a test sets turn to 1.
class AirServices : public FakeUnitServices {
public:
    int32_t CurrentTurn() override { return turn; }
    int32_t LastTurn() override { return lastTurn; }
    int32_t Weather() override { return weather; }

    int32_t turn = 2;
    int32_t lastTurn = 10;
    int32_t weather = 0;
};

}  // namespace

class AircraftTest : public UnitFixture {
protected:
    // Experience is fixed at 3, and the Init draws run under whatever seed is in force. Tests that
    // predict draws therefore seed after this call.
    Aircraft* Plane(int32_t nationality)
    {
        auto* plane = Add(new Aircraft);
        plane->Init(nationality, 3);
        return plane;
    }

    GroundUnit* Ground(SideByte unitSide, float px, float py, float score)
    {
        auto* unit = Add(new GroundUnit);
        unit->inPlay = true;
        unit->side = unitSide;
        unit->x = px;
        unit->y = py;
        unit->airScore = score;
        return unit;
    }

    // Sets the services' clock and the plane's own counter to the same tick before acting. Ticks
    // may be skipped, so a test can jump straight to the arrival.
    void At(Aircraft& plane, int32_t t)
    {
        air.tick = t;
        plane.tickCounter = t;
        plane.Behave();
    }

    // The turn start and the arrival draw; the arrival tick results.
    int32_t StartTurn(Aircraft& plane)
    {
        // The order matters: the state that tick 0 settles is the one in force when tick 1 draws
        // the arrival.
        At(plane, 0);
        At(plane, 1);
        return plane.arrivalTick;
    }

    // Shot events of the turn at each tick.
    int32_t ShotsAt(int32_t t)
    {
        // Events pile up in the services until a test clears them, and the match is on the tick
        // stamped in the event, not the tick on which it was recorded.
        int32_t n = 0;
        for (const auto& e : air.events)
            n += e->kind == kBattleEventShot && e->tick == t ? 1 : 0;
        return n;
    }

    AirServices air;
};

TEST_F(AircraftTest, SetUp)
{
    Aircraft* plane = Plane(kNationalityUs);
    EXPECT_EQ(plane->kind, kUnitKindAircraft);
    EXPECT_EQ(plane->state, kAircraftWaiting);
    EXPECT_EQ(plane->attackKind, kAttackNotChosen);
    // Starts one below zero, so the first completed pass brings it to 0 and the second to 1.
    EXPECT_EQ(plane->passesFlown, -1);
    EXPECT_EQ(plane->ordnanceLoads, 2);
    EXPECT_GE(plane->passesAllowed, 3) << "one more for the United States";
    EXPECT_LE(plane->passesAllowed, 7);
    EXPECT_EQ(plane->Nationality(), kNationalityUs);
    EXPECT_TRUE(plane->inPlay);

    // Goes through the general factory instead of the fixture's helper, to show that kind,
    // nationality and experience reach the Aircraft from there too.
    std::unique_ptr<Unit> made(CreateUnitOfKind(kUnitKindAircraft, 0, FirstForceOfNationality(kNationalityGerman), 5));
    ASSERT_NE(dynamic_cast<Aircraft*>(made.get()), nullptr);
    EXPECT_TRUE(made->IsGerman());
    EXPECT_EQ(made->experience, 5);
    EXPECT_EQ(made->MarkerClass(), 6);
    // A negative score cannot beat the threshold, which is at least 0.1, so aircraft do not pick
    // each other as targets.
    EXPECT_EQ(made->AirTargetScore(0), -1.0f);
    EXPECT_FALSE(made->RemainsWhenLost());
    EXPECT_EQ(made->MenRemaining(), 1);
    PString255 name;
    made->GetDisplayName(name, false);
    PString255 text400;
    text400.LoadResourceString(400);
    EXPECT_EQ(std::string(name.View()), std::string(text400.View()));
    int32_t cls = 0;
    EXPECT_EQ(made->FirepowerAtRange(100.0f, &cls, 1, false), 200.0f);
    EXPECT_EQ(cls, 2);
}

// The first turn grounds it unless the day is clear, and then one time in
// ten.
TEST_F(AircraftTest, FirstTurnGroundsItAtDawnAtNightAndInWeather)
{
    air.turn = 1;
    struct Case {
        const char* name;
        int32_t light;
        int32_t weather;
    };
    // Each case spoils a single condition and leaves the other at 0, so either one alone must
    // ground the plane.
    for (const Case& c : {Case{"dawn", 1, 0}, Case{"night", 2, 0}, Case{"rain", 0, 2}, Case{"cloud", 0, 1}}) {
        SCOPED_TRACE(c.name);
        air.light = c.light;
        air.weather = c.weather;
        // Forty seeds show that grounding here does not hang on a draw. In clear daylight only
        // about one seed in ten would ground it.
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Aircraft* plane = Plane(kNationalityBritish);
            SetRandomSeed(seed);
            At(*plane, 0);
            EXPECT_EQ(plane->state, kAircraftGone);
            // A plane out of the battle is parked at x -7000, far off the map. The end of a run
            // and a shooting down use the same place.
            EXPECT_EQ(plane->x, -7000.0f);
        }
    }
    air.light = 0;
    air.weather = 0;
    int32_t grounded = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Aircraft* plane = Plane(kNationalityBritish);
        SetRandomSeed(seed);
        At(*plane, 0);
        SetRandomSeed(seed);
        // The grounding draw has to be the first one of the turn; a draw added ahead of it would
        // shift this prediction.
        const bool expected = RandomInt(100) < 10;
        EXPECT_EQ(plane->state == kAircraftGone, expected) << seed;
        grounded += expected ? 1 : 0;
    }
    // Guards against a set of seeds in which no plane is grounded, which would leave that branch
    // untested.
    EXPECT_GT(grounded, 0);
}

// Waiting, it is called in with a chance of 3 in the battle's turns (at most
// 40); one call in four brings an attack at once.
TEST_F(AircraftTest, CalledInAtRandom)
{
    // The three lengths give chances of 3/2, 3/10 and, with 60 held to 40, 3/40. The first is
    // above 1, so a two-turn battle calls the plane in at once.
    for (int32_t lastTurn : {2, 10, 60}) {
        air.lastTurn = lastTurn;
        const float chance = 3.0f / static_cast<float>(std::min(lastTurn, 40));
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            Aircraft* plane = Plane(kNationalityGerman);
            SetRandomSeed(seed);
            At(*plane, 0);
            SetRandomSeed(seed);
            int32_t expected = kAircraftWaiting;
            // The second draw is made only after the first succeeds, so a plane that stays waiting
            // uses up one draw.
            if (RandomFraction() < chance)
                expected = RandomInt(4) == 0 ? kAircraftRunDue : kAircraftHeard;
            EXPECT_EQ(plane->state, expected) << lastTurn << " " << seed;
        }
    }
    // Heard this turn, attacking the next; spent passes or damage end it.
    Aircraft* plane = Plane(kNationalityGerman);
    plane->state = kAircraftHeard;
    At(*plane, 0);
    EXPECT_EQ(plane->state, kAircraftRunDue);
    plane->state = kAircraftRunOver;
    // Reaching the allowed number is enough to end it; the count need not go past it.
    plane->passesFlown = static_cast<int8_t>(plane->passesAllowed);
    At(*plane, 0);
    EXPECT_EQ(plane->state, kAircraftGone);
    plane->state = kAircraftRunOver;
    // With passes still in hand, only the damage can send it away here.
    plane->passesFlown = 0;
    plane->damage = 250;
    At(*plane, 0);
    EXPECT_EQ(plane->state, kAircraftGone);
}

// A plane that is only heard leaves one sound behind and does not attack. The sound belongs to no
// unit, is audible to both sides, and leaves the state for the next turn start to move on.
TEST_F(AircraftTest, HeardOnlyFliesOver)
{
    Aircraft* plane = Plane(kNationalityBritish);
    plane->state = kAircraftHeard;
    SetRandomSeed(3);
    At(*plane, 1);
    SetRandomSeed(3);
    // Arrivals fall on multiples of 40: a draw of 0 gives tick 40, the highest draw, 32, gives
    // tick 1320.
    const int32_t arrival = (RandomInt(33) + 1) * 40;
    ASSERT_EQ(plane->arrivalTick, arrival);
    At(*plane, arrival);
    ASSERT_EQ(air.events.size(), 1u);
    const BattleEvent& e = *air.events[0];
    EXPECT_EQ(e.kind, kBattleEventSound);
    // The event is stamped 400 ticks after the tick on which the plane acts.
    EXPECT_EQ(e.tick, arrival + 400);
    EXPECT_EQ(e.sound.soundNumber, 800);
    EXPECT_EQ(e.sound.soundKind, 24);
    EXPECT_EQ(e.sound.soundUnit, nullptr);
    EXPECT_EQ(e.sound.sidePoints[0][2], -100.0f);
    EXPECT_EQ(e.sound.sidePoints[1][2], -100.0f);
    EXPECT_TRUE(e.sound.audible[0] && e.sound.audible[1]);
    EXPECT_EQ(plane->state, kAircraftHeard);

    plane->state = kAircraftGone;
    At(*plane, 1);
    // Far past 1320, the latest arrival that can be drawn, so a plane that is gone does not come
    // in.
    EXPECT_EQ(plane->arrivalTick, 99999);
}

// A German aircraft bombs while it has loads, then attacks twice a pass
// with its cannon.
TEST_F(AircraftTest, GermanBombsThenStrafesWithCannon)
{
    Aircraft* plane = Plane(kNationalityGerman);
    // A score of 50 beats even the highest threshold, 20.1, so the choice of the tank does not
    // depend on the seed.
    GroundUnit* tank = Ground(SideByte::kAllied, 300.0f, 300.0f, 50.0f);
    // Heading 90 points along +y, so at speed 1 the tank covers 265 in 265 ticks and the aim point
    // becomes (300, 565).
    tank->speed = 1.0f;
    tank->heading = 90.0f;
    GroundUnit* flak = Ground(SideByte::kAllied, 500.0f, 500.0f, 0.0f);
    flak->weaponId = 2;  // a loud gun
    flak->reactionDelay = 0;
    GroundUnit* rifles = Ground(SideByte::kAllied, 520.0f, 500.0f, 0.0f);
    rifles->reactionDelay = 0;

    plane->state = kAircraftRunDue;
    const int32_t t0 = StartTurn(*plane);
    At(*plane, t0);
    ASSERT_EQ(plane->state, kAircraftAttacking);
    EXPECT_EQ(plane->target, tank);
    EXPECT_EQ(plane->attackKind, kAttackBombs);
    EXPECT_EQ(plane->ordnanceLoads, 0) << "a bomb run drops both loads";
    EXPECT_EQ(plane->spotLevel, 4);
    EXPECT_FLOAT_EQ(plane->speed, 2.8f);
    // 1863 behind the point the tank will reach in 265 ticks.
    const double a = plane->heading * 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(plane->x + 1863.0 * std::cos(a), 300.0, 1e-2);
    EXPECT_NEAR(plane->y + 1863.0 * std::sin(a), 300.0 + 265.0, 1e-2);
    // The loud gun gets a delay of 200 to 279 ticks as the run begins. The rifles stand 20 away
    // with the same delay of 0 beforehand and keep it, so the weapon makes the difference.
    EXPECT_GE(flak->reactionDelay, 200);
    EXPECT_LE(flak->reactionDelay, 279);
    EXPECT_EQ(rifles->reactionDelay, 0);
    const BattleEvent& sound = *air.events[0];
    EXPECT_EQ(sound.sound.soundNumber, 803);
    EXPECT_EQ(sound.sound.soundUnit, plane);
    EXPECT_EQ(sound.sound.sidePoints[0][2], -500.0f);

    // Every tick is stepped because the release, the end of the run and the clearing of the target
    // each happen on a tick of their own. By 900 ticks after arrival all of them have passed.
    for (int32_t t = t0 + 1; t <= t0 + 900; ++t)
        At(*plane, t);
    EXPECT_EQ(ShotsAt(t0 + 505), 1);
    EXPECT_EQ(ShotsAt(t0 + 506), 1) << "the second bomb a tick later";
    EXPECT_EQ(ShotsAt(t0 + 585), 0);
    EXPECT_EQ(plane->passesFlown, 0);
    EXPECT_EQ(plane->state, kAircraftRunOver);
    EXPECT_EQ(plane->x, -7000.0f);
    EXPECT_EQ(plane->target, nullptr);

    // Next turn: no loads, so cannon, twice in the pass.
    air.events.clear();
    // The turn start takes the plane from run over back to run due, since its passes are not used
    // up and it has no damage.
    const int32_t t1 = StartTurn(*plane);
    ASSERT_EQ(plane->state, kAircraftRunDue);
    At(*plane, t1);
    ASSERT_EQ(plane->state, kAircraftAttacking);
    EXPECT_EQ(plane->attackKind, kAttackCannon);
    EXPECT_EQ(air.events[0]->sound.soundNumber, 802);
    for (int32_t t = t1 + 1; t <= t1 + 900; ++t)
        At(*plane, t);
    // Cannon fire comes at 505 and again 80 ticks later, with nothing at 506, where the second
    // bomb fell in the run before.
    EXPECT_EQ(ShotsAt(t1 + 505), 1);
    EXPECT_EQ(ShotsAt(t1 + 506), 0);
    EXPECT_EQ(ShotsAt(t1 + 585), 1);
    EXPECT_EQ(plane->passesFlown, 1);
}

TEST_F(AircraftTest, AlliedAttackKinds)
{
    struct Case {
        int32_t nationality;
        int8_t loads;
        int32_t rocketChance;  // percent; -1: no draw
        int32_t withoutLoads;
    };
    const Case cases[] = {
        {kNationalityUs, 2, 45, kAttackMachineGuns},
        {kNationalityFrench, 1, 45, kAttackMachineGuns},
        {kNationalityBritish, 2, 60, kAttackCannon},
        {kNationalityPolish, 1, 60, kAttackCannon},
        {kNationalityUs, 0, -1, kAttackMachineGuns},
        {kNationalityCanadian, 0, -1, kAttackCannon},
    };
    // Scores above any threshold, so the choice always succeeds and the loop tests only the attack
    // kind and the loads.
    Ground(SideByte::kGerman, 300.0f, 300.0f, 50.0f);
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(testing::Message() << c.nationality << " loads " << int{c.loads} << " seed " << seed);
            Aircraft* plane = Plane(c.nationality);
            plane->ordnanceLoads = c.loads;
            SetRandomSeed(seed);
            float px = 0.0f, py = 0.0f;
            // One call picks the target, settles the attack kind and takes the loads, so each seed
            // needs a fresh plane.
            ASSERT_TRUE(plane->ChooseTargetPoint(px, py));
            SetRandomSeed(seed);
            // Without loads no draw is made for the kind. With loads it is the first draw of the
            // call, ahead of the target threshold.
            int32_t expected = c.withoutLoads;
            if (c.rocketChance >= 0)
                expected = RandomInt(100) < c.rocketChance ? kAttackRockets : kAttackBombs;
            EXPECT_EQ(plane->attackKind, expected);
            // Bombs empty the plane whatever it carries, while rockets take one load: 2 becomes 1.
            // The lower bound keeps a plane with no loads at 0.
            const int8_t left = expected == kAttackBombs ? 0 : static_cast<int8_t>(std::max(c.loads - 1, 0));
            EXPECT_EQ(plane->ordnanceLoads, left);
        }
    }
}

// The threshold a target must beat: up to 20.1, and 0.0125 a point of
// damage; the present target counts half as much again, own vehicles a
// quarter when the pilot mistakes them.
TEST_F(AircraftTest, TargetChoice)
{
    Aircraft* plane = Plane(kNationalityBritish);
    // Set beforehand so that no draw is spent on the kind and the threshold is the first draw
    // repeated below.
    plane->attackKind = kAttackRockets;
    GroundUnit* weak = Ground(SideByte::kGerman, 100.0f, 100.0f, 3.8f);
    float px = 0.0f, py = 0.0f;
    // The lowest threshold becomes 0.1 + 300 x 0.0125 = 3.85, just above the score of 3.8.
    plane->damage = 300;
    int32_t taken = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SetRandomSeed(seed);
        // A target left over from an earlier seed would count 1.5 times, and 5.7 could beat the
        // threshold.
        plane->target = nullptr;
        taken += plane->ChooseTargetPoint(px, py) ? 1 : 0;
    }
    EXPECT_EQ(taken, 0) << "3.8 never beats 3.85";
    weak->airScore = 3.86f;
    SetRandomSeed(1);
    const float threshold = RandomFloat(20.0f) + 0.1f + 300.0f * 0.0125f;
    SetRandomSeed(1);
    EXPECT_EQ(plane->ChooseTargetPoint(px, py), 3.86f > threshold);

    // Equal scores keep the first; the present target scores 1.5 times.
    plane->damage = 0;
    // Above the undamaged maximum of 20.1, so from here on the threshold no longer decides and
    // only the ranking does.
    weak->airScore = 30.0f;
    GroundUnit* second = Ground(SideByte::kGerman, 200.0f, 100.0f, 30.0f);
    plane->target = nullptr;
    plane->ordnanceLoads = 2;
    ASSERT_TRUE(plane->ChooseTargetPoint(px, py));
    EXPECT_EQ(plane->target, weak);
    second->airScore = 40.0f;
    ASSERT_TRUE(plane->ChooseTargetPoint(px, py));
    EXPECT_EQ(plane->target, weak) << "45 against 40";
    // A target out of play loses its claim, even with the bonus for being the present one.
    weak->inPlay = false;
    ASSERT_TRUE(plane->ChooseTargetPoint(px, py));
    EXPECT_EQ(plane->target, second);
    EXPECT_EQ(px, 200.0f);
    EXPECT_EQ(py, 100.0f);
}

// With nothing on the ground to attack, the run is over on the arrival tick, and a coin toss
// decides whether it uses up a pass.
TEST_F(AircraftTest, RunWithoutTargetCountsHalfTheTime)
{
    int32_t counted = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Aircraft* plane = Plane(kNationalityGerman);
        plane->state = kAircraftRunDue;
        plane->passesFlown = 0;
        // Tick 0 is skipped because the state is set by hand; tick 1 is still needed for the
        // arrival.
        At(*plane, 1);
        SetRandomSeed(seed);
        At(*plane, plane->arrivalTick);
        EXPECT_EQ(plane->state, kAircraftRunOver);
        SetRandomSeed(seed);
        (void)RandomFloat(20.0f);   // the threshold
        (void)RandomFraction();     // friendly fire
        // The toss is the third draw: the search for a target makes its two draws even when it
        // finds nothing.
        const bool counts = RandomInt(2) == 0;
        EXPECT_EQ(plane->passesFlown, counts ? 1 : 0) << seed;
        counted += counts ? 1 : 0;
    }
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, 40);
}

TEST_F(AircraftTest, HitsBreakItOffAndShootItDown)
{
    // A seed whose first draw leaves the damage as it comes.
    uint32_t plain = 1;
    // Draws below 25 multiply the damage. A seed outside that range lets a hit of 1 add exactly 1,
    // so the cases below can sit right on the limits.
    for (;; ++plain) {
        SetRandomSeed(plain);
        if (RandomInt(100) >= 25)
            break;
    }
    struct Case {
        int32_t before;
        int32_t expectedState;
    };
    // The limits are 400 and 1200, and reaching them is enough: 399 + 1 breaks the attack off,
    // 1199 + 1 brings the plane down. One point less leaves the state as it was.
    for (const Case& c : {Case{398, kAircraftAttacking}, Case{399, kAircraftBreakingOff},
                          Case{1198, kAircraftBreakingOff}, Case{1199, kAircraftGone}}) {
        SCOPED_TRACE(c.before);
        Aircraft* plane = Plane(kNationalityUs);
        plane->state = kAircraftAttacking;
        plane->x = 400.0f;
        plane->heading = 10.0f;
        plane->damage = c.before;
        GroundUnit* gunner = Ground(SideByte::kGerman, 0.0f, 0.0f, 0.0f);
        // The shooting down is credited through this global, so it has to be set before the hit
        // and cleared after each case.
        gCreditedUnit = gunner;
        air.events.clear();
        SetRandomSeed(plain);
        plane->ResolveHit(1.0f, 0, nullptr);
        EXPECT_EQ(plane->damage, c.before + 1);
        EXPECT_EQ(plane->state, c.expectedState);
        if (c.expectedState == kAircraftBreakingOff) {
            SetRandomSeed(plain);
            (void)RandomInt(100);
            // The turn is the second draw, after the one for the damage, and lies within 45
            // degrees to either side.
            const float turn = RandomFloat(90.0f) - 45.0f;
            EXPECT_FLOAT_EQ(plane->heading, 10.0f + turn);
        }
        const bool down = c.expectedState == kAircraftGone;
        EXPECT_EQ(plane->inPlay, !down);
        EXPECT_EQ(gunner->tally.aircraft, down ? 1 : 0);
        if (down) {
            EXPECT_EQ(plane->x, -7000.0f);
            ASSERT_EQ(air.events.size(), 1u);
            EXPECT_EQ(air.events[0]->kind, kBattleEventSound);
            EXPECT_EQ(air.events[0]->sound.sidePoints[0][2], -200.0f);
        }
        gCreditedUnit = nullptr;
    }

    // The multipliers of a lucky hit.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        Aircraft* plane = Plane(kNationalityUs);
        SetRandomSeed(seed);
        plane->ResolveHit(2.0f, 0, nullptr);
        SetRandomSeed(seed);
        const int32_t r = RandomInt(100);
        // For a hit of 2 the steps are 300, 60, 18 to 33, 10 and 4 times, falling on 1, 2, 4, 8
        // and 10 draws in a hundred. The other 75 leave it at 2.
        float value = 2.0f;
        if (r == 0)
            value = 600.0f;
        else if (r < 3)
            value = 120.0f;
        else if (r < 7)
            value = 2.0f * (18.0f + RandomFloat(15.0f));
        else if (r < 15)
            value = 20.0f;
        else if (r < 25)
            value = 8.0f;
        // The product is cut to a whole number, not rounded: 2 x 18.4 = 36.8 adds 36.
        EXPECT_EQ(plane->damage, TruncateToInt32(value)) << seed;
    }
}

TEST_F(AircraftTest, DiveHeight)
{
    Aircraft* plane = Plane(kNationalityBritish);
    plane->arrivalTick = 400;
    struct Case {
        int32_t state;
        int32_t t;
        float height;
    };
    // The dive falls from 200 to 30 in 265 ticks after arrival. At tick 532 that is 200 - 170 x
    // 132 / 265 = 115.3. One tick past the bottom the height is 200 again, and a plane breaking
    // off does not dive.
    const Case cases[] = {
        {kAircraftAttacking, 400, 200.0f},  {kAircraftAttacking, 401, 200.0f - 170.0f / 265.0f},
        {kAircraftAttacking, 532, 115.3f},  {kAircraftAttacking, 665, 30.0f},
        {kAircraftAttacking, 666, 200.0f},  {kAircraftBreakingOff, 532, 200.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        plane->state = c.state;
        plane->tickCounter = c.t;
        EXPECT_NEAR(plane->Elevation(), c.height, 0.05f);
    }
}

TEST_F(AircraftTest, DamageSpoilsTheAim)
{
    Aircraft* plane = Plane(kNationalityBritish);
    struct Case {
        int32_t experience;
        int32_t damage;
        int32_t atTurnStart;
        float factor;
    };
    // The weight on the damage falls by 2 for each step of experience: 8 at 3, 2 at 6, none at 7.
    // At 8 it would turn negative, so the factor is held at 1.
    const Case cases[] = {
        {3, 0, 0, 1.0f},
        {3, 600, 0, 5.0f},     // 1 + 600 x 8 / 1200
        {3, 900, 300, 5.0f},   // this turn's damage only
        {6, 600, 0, 2.0f},
        {7, 600, 0, 1.0f},
        {8, 600, 0, 1.0f},     // a better pilot than ever never aims better for a hit
    };
    for (const Case& c : cases) {
        plane->experience = c.experience;
        plane->damage = c.damage;
        plane->damageAtTurnStart = c.atTurnStart;
        EXPECT_FLOAT_EQ(plane->AimPenaltyFactor(), c.factor) << c.experience << " " << c.damage;
        EXPECT_FLOAT_EQ(AircraftAimPenaltyFactor(*plane), c.factor);
    }
    // The free function takes any unit and answers 1 for one that is not an aircraft, so callers
    // can multiply by it without checking the kind.
    GroundUnit* other = Ground(SideByte::kAllied, 0, 0, 0);
    EXPECT_EQ(AircraftAimPenaltyFactor(*other), 1.0f);
}

TEST_F(AircraftTest, StateTravelsInTheRecordedEvent)
{
    Aircraft* plane = Plane(kNationalityBritish);
    plane->state = kAircraftBreakingOff;
    // Recorded in tenths, 51.2 becomes 512, or 0x200. The state takes over the low byte, so only
    // the high byte of the aim time survives.
    plane->aimTime = 51.2f;
    BattleEvent* event = plane->RecordState();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->state.aimTime & 0xFF, kAircraftBreakingOff);
    EXPECT_EQ(event->state.aimTime & 0xFF00, 512 & 0xFF00);
    // Changed first, so the final check passes only if the event really restores the state.
    plane->state = kAircraftWaiting;
    plane->ApplyRecordedState(*event);
    EXPECT_EQ(plane->state, kAircraftBreakingOff);
}

TEST_F(AircraftTest, StreamRoundTrip)
{
    Aircraft* plane = Plane(kNationalityUs);
    plane->state = kAircraftAttacking;
    plane->passesFlown = 2;
    plane->ordnanceLoads = 1;
    plane->attackKind = kAttackRockets;
    // Four different bytes, so the expected tail shows that damage is written with its highest
    // byte first.
    plane->damage = 0x01020304;
    UnitStreamFile file;
    const std::vector<uint8_t> bytes = file.Written(*plane);
    ASSERT_GE(bytes.size(), 17u);
    // The aircraft's own fields are the last 17 bytes. The size check above keeps this subtraction
    // from wrapping round.
    const size_t tail = bytes.size() - 17;
    // From offset 8 on: state, passes flown, passes allowed, loads, attack kind, then four bytes
    // of damage.
    const std::vector<uint8_t> expectedTail = {0, 0, 0, 0, 0, 0, 0, 0, 3, 2, plane->passesAllowed, 1, 1,
                                               1, 2, 3, 4};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(tail), bytes.end()), expectedTail);

    std::unique_ptr<Unit> read = file.Read(bytes);
    auto* copy = dynamic_cast<Aircraft*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->state, kAircraftAttacking);
    EXPECT_EQ(copy->passesFlown, 2);
    EXPECT_EQ(copy->passesAllowed, plane->passesAllowed);
    EXPECT_EQ(copy->ordnanceLoads, 1);
    EXPECT_EQ(copy->attackKind, kAttackRockets);
    EXPECT_EQ(copy->damage, 0x01020304);
    // Writing the copy again compares the whole stream, including the fields not checked one by
    // one.
    EXPECT_EQ(file.Written(*copy), bytes);

    // Before the first pass: -1 passes, no attack kind yet.
    plane->passesFlown = -1;
    plane->attackKind = kAttackNotChosen;
    read = file.Read(file.Written(*plane));
    copy = dynamic_cast<Aircraft*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->passesFlown, -1);
    EXPECT_EQ(copy->attackKind, kAttackNotChosen);

    struct Bad {
        size_t offset;
        uint8_t value;
    };
    // Offset 8 is the state and offset 12 the attack kind. A value outside their range makes the
    // whole read fail instead of giving a plane in an unknown state.
    for (const Bad& b : {Bad{8, 7}, Bad{8, 0xFF}, Bad{12, 5}, Bad{12, 0xFF}}) {
        SCOPED_TRACE(b.offset);
        std::vector<uint8_t> damaged = bytes;
        damaged[tail + b.offset] = b.value;
        EXPECT_EQ(file.Read(damaged), nullptr);
    }
    // Two bytes short, the stream ends in the middle of the damage, and no half-read unit may come
    // back.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
    EXPECT_EQ(file.Read(cut), nullptr);
}
