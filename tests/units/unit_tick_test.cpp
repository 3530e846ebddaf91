/*
 * Checks what a unit does in a tick, at the start of a turn and after it. A recording unit
 * replaces the steps of the frame with entries in a list, so tests see which steps ran and in what
 * order, while its fields show the arithmetic of timers, heading and gun. Each test gets a small
 * map, and its units start inside it, in play and well away from their next decision. Battle
 * events are counted in the fixture's services, and random draws are checked by setting the seed
 * and reading it back.
 */
#include <algorithm>

#include "foundation/truncate.h"
#include "unit_test_support.h"

namespace {

// Records the per-tick slots in the order the frame calls them.
class RecordingUnit : public TestUnit {
public:
    using TestUnit::TestUnit;

    // The steps are noted and not carried out: the base versions do not run, so they cannot alter
    // the state a test has set.
    void Behave() override { calls.push_back("Behave"); }
    void UpdateMorale() override { calls.push_back("UpdateMorale"); }
    void Decide() override { calls.push_back("Decide"); }
    void UpdateSpotting() override { calls.push_back("UpdateSpotting"); }
    void UpdateFatigue() override { calls.push_back("UpdateFatigue"); }
    void LeaveMap() override { calls.push_back("LeaveMap"); }
    void InactiveTick() override { calls.push_back("InactiveTick"); }
    void OnDeadline() override { calls.push_back("OnDeadline"); }
    void ApplyGroundTilt(bool flag) override
    {
        (void)flag;
        calls.push_back("ApplyGroundTilt");
    }
    void RefreshMoveState() override { calls.push_back("RefreshMoveState"); }
    // The base still runs here, because tests count and read the events it makes through the
    // services.
    BattleEvent* RecordState() override
    {
        calls.push_back("RecordState");
        return Unit::RecordState();
    }
};

using Calls = std::vector<std::string>;

}  // namespace

class TickTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        // Ten squares span 200 units, so x = 199 is still on the map and 200 is off it.
        builder_ = std::make_unique<PaintBuilder>(10, 10);
        builder_->AllLevels(2);
        UseMap(*builder_);
    }

    RecordingUnit* Piece(int32_t unitKind = kUnitKindInfantry)
    {
        auto* unit = Add(new RecordingUnit(unitKind));
        unit->x = 50.0f;
        unit->y = 50.0f;
        unit->inPlay = true;
        // Keeps Decide out of short tests; those about decisions set their own value.
        unit->decisionCountdown = 100;
        return unit;
    }

    std::unique_ptr<PaintBuilder> builder_;
};

TEST_F(TickTest, FrameCallsTheClassStepsInItsOrder)
{
    RecordingUnit* unit = Piece();
    // Each value arms one step: stress at tick counter 0 brings UpdateMorale, a countdown of 1
    // runs out in this tick and brings Decide, x on the width brings LeaveMap, and stateChanged
    // brings RecordState.
    unit->stress = 20.0f;
    unit->decisionCountdown = 1;
    unit->x = 200.0f;  // on the width: off the map
    unit->stateChanged = true;
    unit->Tick();
    EXPECT_EQ(unit->calls, (Calls{"Behave", "UpdateMorale", "Decide", "UpdateSpotting", "UpdateFatigue", "LeaveMap",
                                  "RecordState"}));
    EXPECT_FALSE(unit->stateChanged);
    EXPECT_EQ(unit->tickCounter, 1);

    // The next tick: no morale step (tick 1), no decision, nothing to record.
    unit->calls.clear();
    unit->x = 199.0f;
    unit->Tick();
    EXPECT_EQ(unit->calls, (Calls{"Behave", "UpdateSpotting", "UpdateFatigue"}));
}

TEST_F(TickTest, UnitOutOfPlaySpotsUntilFullyKnownThenWaitsForItsDeadline)
{
    struct Case {
        const char* name;
        int32_t spotLevel;
        int32_t deadline;
        Calls calls;
    };
    // The counter starts at 7 and the tick makes it 8, so a deadline of 8 falls due and 9 does
    // not. When it does, OnDeadline takes the place of InactiveTick.
    const Case cases[] = {
        {"partly spotted", kSpotClassKnown, kNoDeadline, {"UpdateSpotting", "InactiveTick"}},
        {"fully identified", kSpotIdentified, kNoDeadline, {"InactiveTick"}},
        {"the next tick reaches the deadline", kSpotIdentified, 8, {"OnDeadline"}},
        {"the deadline is one tick later", kSpotIdentified, 9, {"InactiveTick"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUnit* unit = Piece();
        unit->inPlay = false;
        // Off the map and one tick from a decision, this unit would call LeaveMap and Decide if it
        // were in play.
        unit->x = -5.0f;
        unit->stress = 50.0f;
        unit->spotLevel = c.spotLevel;
        unit->deadlineTick = c.deadline;
        unit->tickCounter = 7;
        unit->decisionCountdown = 1;
        unit->commandDelay = 3.0f;
        unit->Tick();
        EXPECT_EQ(unit->calls, c.calls);
        EXPECT_EQ(unit->commandDelay, 3.0f);
        EXPECT_EQ(unit->decisionCountdown, 1);
        EXPECT_EQ(unit->tickCounter, 8);
    }
}

TEST_F(TickTest, HeadingTurnsAndStaysInsideAFullCircle)
{
    struct Case {
        float heading, rate, expected;
    };
    // 359.9 + 0.5 is 360.4 and wraps to 0.4; 0.2 - 0.5 is -0.3 and wraps to 359.7. -359.5 - 0.5 is
    // a whole negative circle and must give 0, and 719 + 2 = 721 is two circles up and must give
    // 1.
    const Case cases[] = {
        {359.9f, 0.5f, 0.4f}, {0.2f, -0.5f, 359.7f}, {-359.5f, -0.5f, 0.0f}, {719.0f, 2.0f, 1.0f}, {10.0f, 0.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.heading << " + " << c.rate);
        RecordingUnit* unit = Piece();
        unit->heading = c.heading;
        unit->turnRate = c.rate;
        unit->Tick();
        EXPECT_NEAR(unit->heading, c.expected, 1e-4);
        EXPECT_GE(unit->heading, 0.0f);
        EXPECT_LT(unit->heading, 360.0f);
    }
}

TEST_F(TickTest, OnlyGroundUnitsLeaveTheMapFromTheTick)
{
    for (int32_t k : {kUnitKindInfantry, kUnitKindVehicle, kUnitKindFortification, kUnitKindAircraft}) {
        SCOPED_TRACE(k);
        RecordingUnit* unit = Piece(k);
        unit->y = -0.1f;
        unit->Tick();
        const bool left = std::count(unit->calls.begin(), unit->calls.end(), "LeaveMap") == 1;
        EXPECT_EQ(left, k != kUnitKindAircraft);
    }
}

TEST_F(TickTest, MoraleStepsEvery160TicksOfTheUnitsOwnCounterWhileStressed)
{
    for (float stress : {0.0f, 35.0f}) {
        SCOPED_TRACE(stress);
        RecordingUnit* unit = Piece();
        unit->stress = stress;
        std::vector<int32_t> at;
        // t equals the unit's counter before the tick, so the first of the 481 ticks is checked as
        // 0 and the last as 480.
        for (int32_t t = 0; t <= 480; ++t) {
            unit->calls.clear();
            unit->Tick();
            if (std::count(unit->calls.begin(), unit->calls.end(), "UpdateMorale") != 0)
                at.push_back(t);
        }
        EXPECT_EQ(at, stress == 0.0f ? std::vector<int32_t>{} : (std::vector<int32_t>{0, 160, 320, 480}));
    }
}

TEST_F(TickTest, DecisionsComeEvery80To239TicksWithOneDrawEach)
{
    RecordingUnit* unit = Piece();
    unit->decisionCountdown = -3;
    SetRandomSeed(99);
    // Takes the number the tick is going to draw; the seed is then set back so that the tick draws
    // the same one.
    const float draw = RandomFloat(4.0f);
    SetRandomSeed(99);
    unit->Tick();
    // With draws from 0 to just under 4, (2 + draw) * 40 runs from 80 to just under 240, and
    // cutting off the fraction makes 239 the highest.
    EXPECT_EQ(unit->decisionCountdown, TruncateToInt32((2.0 + draw) * 40.0));
    EXPECT_NE(GetRandomSeed(), 99u);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(seed);
        unit->decisionCountdown = 1;
        unit->Tick();
        EXPECT_GE(unit->decisionCountdown, 80);
        EXPECT_LE(unit->decisionCountdown, 239);
    }
    // A tick without a decision draws nothing.
    SetRandomSeed(5);
    unit->decisionCountdown = 2;
    unit->Tick();
    EXPECT_EQ(GetRandomSeed(), 5u);
}

TEST_F(TickTest, TimersRunDownAndTheReactionCounterStopsAtItsTop)
{
    RecordingUnit* unit = Piece();
    // A tick takes 0.025 off both timers: 0.03 leaves 0.005, while 0.02 is less than one step and
    // must stop at 0. recentFire falls by 15, so 20 becomes 5 and then 0, not -10.
    unit->commandDelay = 0.03f;
    unit->firingTimer = 0.02f;
    unit->countdown = 1;
    // One below the top of int16_t: the first tick reaches the top and the second must stay there,
    // since one more would not fit.
    unit->reactionDelay = INT16_MAX - 1;
    unit->recentFire = 20;
    unit->Tick();
    EXPECT_NEAR(unit->commandDelay, 0.005f, 1e-6);
    EXPECT_EQ(unit->firingTimer, 0.0f);
    EXPECT_EQ(unit->countdown, 0);
    EXPECT_EQ(unit->reactionDelay, INT16_MAX);
    EXPECT_EQ(unit->recentFire, 5);
    unit->Tick();
    EXPECT_EQ(unit->commandDelay, 0.0f);
    EXPECT_EQ(unit->countdown, 0);
    EXPECT_EQ(unit->reactionDelay, INT16_MAX);
    EXPECT_EQ(unit->recentFire, 0);
}

TEST_F(TickTest, GunReachesItsGoalInStepsAndRecordsOnlyTheLast)
{
    struct Case {
        const char* name;
        int32_t targetKind;  // -1: area fire
        float start, goal;
        std::vector<float> steps;
    };
    // A step is 0.15, or 0.45 against an aircraft, and the last one is cut short to end on the
    // goal: from 0.45 to 0.5, from -0.2 to -0.3 and from 0.9 to 1.0.
    const Case cases[] = {
        {"up at an area", -1, 0.0f, 0.5f, {0.15f, 0.3f, 0.45f, 0.5f}},
        {"down at a unit", kUnitKindVehicle, 0.1f, -0.3f, {-0.05f, -0.2f, -0.3f}},
        {"up at an aircraft", kUnitKindAircraft, 0.0f, 1.0f, {0.45f, 0.9f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUnit* unit = Piece();
        auto* target = Keep(new TestUnit(c.targetKind < 0 ? kUnitKindInfantry : c.targetKind));
        if (c.targetKind < 0)
            unit->areaFire = true;
        else
            unit->target = target;
        unit->gunElevation = c.start;
        unit->elevationGoal = c.goal;
        // The services last for the whole test, so events of the case before would spoil the
        // count.
        services.events.clear();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            unit->Tick();
            EXPECT_NEAR(unit->gunElevation, c.steps[i], 1e-5) << "tick " << i;
            EXPECT_EQ(services.events.size(), i + 1 == c.steps.size() ? 1u : 0u) << "tick " << i;
        }
        EXPECT_EQ(unit->gunElevation, c.goal);
    }
}

TEST_F(TickTest, GunWithoutATargetComesDown)
{
    RecordingUnit* unit = Piece();
    unit->gunElevation = 0.2f;
    unit->elevationGoal = 0.6f;
    unit->Tick();
    // The goal drops to 0 and the gun takes its first 0.15 step in the same tick, from 0.2 to
    // 0.05. The event comes now, although the gun has not arrived yet.
    EXPECT_EQ(unit->elevationGoal, 0.0f);
    EXPECT_NEAR(unit->gunElevation, 0.05f, 1e-6);
    EXPECT_EQ(services.events.size(), 1u) << "the new goal is recorded";
}

TEST_F(TickTest, TurnStartResetsTheTurnsCountersAndRecordsTheStartingState)
{
    RecordingUnit* unit = Piece();
    unit->hiding = true;
    unit->stateChanged = true;
    unit->secondaryWeapon = true;
    unit->tickCounter = 2400;
    unit->firingTimer = 1.0f;
    unit->recentFire = 300;
    unit->deadlineTick = 12;
    unit->waypointCount = 3;
    // With linkType 2, second kinds 2 and 3 become 0 and 1, and 1 stays as it is.
    unit->waypoints[0].secondKind = 2;
    unit->waypoints[1].secondKind = 3;
    unit->waypoints[2].secondKind = 1;
    services.linkType = 2;
    unit->weaponStates[1] = 4;
    unit->weaponCounters[1] = 9;
    unit->weaponTimers[2] = 5;
    unit->BeginTurn();

    EXPECT_FALSE(unit->stateChanged);
    EXPECT_FALSE(unit->secondaryWeapon);
    EXPECT_EQ(unit->tickCounter, 0);
    EXPECT_EQ(unit->firingTimer, 0.0f);
    EXPECT_EQ(unit->recentFire, 0);
    EXPECT_EQ(unit->lastMovingTick, -1);
    EXPECT_EQ(unit->pathFlag, 5);
    EXPECT_EQ(unit->turnStartValue, -9999);
    EXPECT_EQ(unit->deadlineTick, kNoDeadline);
    EXPECT_TRUE(unit->turnStartHiding);
    EXPECT_EQ(unit->waypoints[0].secondKind, 0);
    EXPECT_EQ(unit->waypoints[1].secondKind, 1);
    EXPECT_EQ(unit->waypoints[2].secondKind, 1);
    for (int32_t i = 0; i < kUnitWeapons; ++i) {
        EXPECT_EQ(unit->weaponStates[i], 2);
        EXPECT_EQ(unit->weaponCounters[i], 0);
        EXPECT_EQ(unit->weaponTimers[i], 0);
    }
    EXPECT_EQ(unit->calls, (Calls{"ApplyGroundTilt", "RecordState", "RefreshMoveState"}));
    ASSERT_EQ(services.events.size(), 1u);
    // NewBattleEvent holds ticks at 0 or above, so the -1 is written afterwards; it places the
    // starting state ahead of tick 0.
    EXPECT_EQ(services.events[0]->tick, -1);
    EXPECT_EQ(services.events[0]->state.presence, 0);

    // Out of play the recorded presence is 2 instead of 0, and with linkType 0 as well
    // RefreshMoveState is not called.
    unit->inPlay = false;
    services.linkType = 0;
    unit->calls.clear();
    unit->BeginTurn();
    EXPECT_EQ(services.events.back()->state.presence, 2);
    EXPECT_EQ(unit->calls, (Calls{"ApplyGroundTilt", "RecordState"}));
}

TEST_F(TickTest, PausesLengthenTheCommandDelayWithJitterOnlyWhenThereIsOne)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        RecordingUnit* unit = Piece();
        // Three pauses centre on 45 and the jitter moves that by up to 2 either way, hence 43 to
        // just under 47.
        unit->pauseCount = 3;
        SetRandomSeed(seed);
        unit->BeginTurn();
        EXPECT_EQ(unit->pauseCount, 0);
        EXPECT_GE(unit->commandDelay, 43.0f);
        EXPECT_LT(unit->commandDelay, 47.0f);
    }
    RecordingUnit* unit = Piece();
    SetRandomSeed(7);
    unit->BeginTurn();
    EXPECT_EQ(unit->commandDelay, 0.0f);
    EXPECT_EQ(GetRandomSeed(), 7u) << "no delay, no draw";

    // Jitter never makes a short delay negative.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(seed);
        // The same jitter could take 0.5 down to -1.5, so the result has to stop at 0; upwards it
        // stays below 2.5.
        unit->commandDelay = 0.5f;
        unit->BeginTurn();
        EXPECT_GE(unit->commandDelay, 0.0f);
        EXPECT_LT(unit->commandDelay, 2.5f);
    }
}

TEST_F(TickTest, AfterTheTurnTargetsThatAreGoneAreDropped)
{
    struct Case {
        const char* name;
        bool keep;
        bool targetInPlay;
        int32_t targetOffMap;
        bool dropped;
    };
    // keepTarget is the stricter setting: such a target goes when it is off the map or out of
    // play. Without it a target goes when out of play, and one off the map but in play is kept.
    const Case cases[] = {
        {"kept target off the map", true, true, 1, true},
        {"kept target out of play but present on the map", true, false, 0, true},
        {"kept target in play on the map", true, true, 0, false},
        {"target off the map but in play", false, true, 1, false},
        {"target out of play", false, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUnit* unit = Piece();
        auto* target = Keep(new TestUnit);
        target->inPlay = c.targetInPlay;
        target->offMapState = c.targetOffMap;
        unit->target = target;
        unit->keepTarget = c.keep;
        unit->withdrawing = true;
        unit->AfterTurnTick(true);
        EXPECT_EQ(unit->target == nullptr, c.dropped);
        EXPECT_FALSE(unit->withdrawing);
    }
}

TEST_F(TickTest, AfterTheTurnDeadlinesFallDueAndChangesAreRecorded)
{
    RecordingUnit* unit = Piece();
    // The deadline is held against the battle's current tick here, not the unit's own counter as
    // in Tick; this unit has not ticked at all.
    unit->deadlineTick = 2500;
    services.tick = 2499;
    unit->AfterTurnTick(true);
    EXPECT_TRUE(unit->calls.empty());

    services.tick = 2500;
    unit->AfterTurnTick(false);
    EXPECT_EQ(unit->calls, (Calls{"OnDeadline", "RecordState"}));

    unit->calls.clear();
    // The battle's tick is still 2500, so a deadline left in place would be due again and add
    // OnDeadline to the calls.
    unit->deadlineTick = kNoDeadline;
    unit->stateChanged = true;
    unit->AfterTurnTick(true);
    EXPECT_EQ(unit->calls, Calls{"RecordState"});
    EXPECT_FALSE(unit->stateChanged);
}
