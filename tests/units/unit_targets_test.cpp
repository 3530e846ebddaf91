// Taking, stepping through and letting go of targets, and when the target
// choice is due.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "foundation/random.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/force_codes.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

// Builds small scenes of units on a ridged map and checks which target a unit takes, keeps, cycles
// to or drops, and at which counter value it is due to choose again. The engine's scoring, target
// search and order execution go through global hook objects; the tests install their own, so a
// test decides what a candidate scores and whether a search succeeds. UnitTargetsTest supplies the
// map and ready-to-fire pieces, and TargetTimingTest adds real infantry and vehicles set up from
// type numbers. Hooks must be in place before the unit method under test runs, and the order in
// which pieces are added matters wherever the engine walks the unit list.
constexpr int32_t kHetzer = 151;          // flag 0x800: slow to change targets
constexpr int32_t kGermanCrewOfThree = 206;  // no weapon
constexpr int32_t kUsMortarTeam = 16;
constexpr int32_t kPanzerschreckTeam = 177;

// A unit whose field of fire the test sets.
class AimingUnit : public TestUnit {
public:
    using TestUnit::TestUnit;
    // Left empty, the unit bears on every point; a test sets it only to close part of the arc.
    std::function<bool(float, float)> bears;
    bool CanBearOnPoint(float px, float py) override { return bears ? bears(px, py) : true; }
};

// The fire decision scores each candidate as the test says.
class ScoreHooks : public NullUnitAiHooks {
public:
    // The hooks are a single global pointer, so the object must outlive every unit call that may
    // use it; the destructor clears the pointer and leaves nothing dangling for the next test.
    ScoreHooks() { SetUnitAiHooks(this); }
    ~ScoreHooks() override { SetUnitAiHooks(nullptr); }

    void FireDecision(Unit& unit, Unit* candidate, bool flag) override
    {
        (void)unit, (void)flag;
        // The caller has to reset both values before every candidate, or one candidate's score
        // would leak into the next. A candidate missing from the map leaves bestScore at -1, which
        // counts as no score.
        EXPECT_EQ(bestScore, -1.0f);
        EXPECT_EQ(secondValue, 0.0f);
        auto found = scores.find(candidate);
        if (found != scores.end())
            bestScore = found->second;
    }
    bool AcquireTarget(Unit& unit, int32_t mode) override
    {
        EXPECT_EQ(mode, 1);
        // The counter must already stand at 9999 when the search starts; the release test relies
        // on this to tell a successful search from a failed one.
        EXPECT_EQ(unit.reactionDelay, 9999);
        ++acquisitions;
        // Returning false sends the caller down the path for a failed search.
        if (newTarget == nullptr)
            return false;
        unit.target = newTarget;
        newTarget = nullptr;  // found once
        return true;
    }

    std::map<Unit*, float> scores;
    Unit* newTarget = nullptr;
    int32_t acquisitions = 0;
};

// Records orders instead of carrying them out, so a test can see that an order was issued, but the
// unit's state does not change through it.
class HideOrderHooks : public NullUnitViewHooks {
public:
    HideOrderHooks() { SetUnitViewHooks(this); }
    ~HideOrderHooks() override { SetUnitViewHooks(nullptr); }
    void ExecuteUnitOrder(int32_t order, int32_t flag) override
    {
        EXPECT_EQ(flag, 0);
        orders.push_back(order);
    }
    std::vector<int32_t> orders;
};

}  // namespace

class UnitTargetsTest : public UnitFixture {
protected:
    // 12 x 4 cells of level ground; column 6 rises high between the left
    // and the right of the map.
    void SetUp() override
    {
        UnitFixture::SetUp();
        builder_ = std::make_unique<PaintBuilder>(12, 4);
        builder_->AllLevels(2);
        // The ridge cuts sight between a shooter at x 20 and anything at x 200, while points from
        // x 60 to 100 stay visible. The tests choose their coordinates by this.
        for (int y = 0; y < 4; ++y)
            builder_->Level(6, y, 30);
        UseMap(*builder_);
    }

    // Opens the conditions for being a target and for firing: in play, identified, in range and
    // armed. A test then closes just the one it is about.
    AimingUnit* Piece(float px, float py, SideByte unitSide)
    {
        auto* unit = Add(new AimingUnit(kUnitKindInfantry));
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        unit->side = unitSide;
        unit->spotLevel = kSpotIdentified;
        unit->inRange = true;
        unit->armed = true;
        return unit;
    }
    AimingUnit* Shooter() { return Piece(20.0f, 40.0f, SideByte::kAllied); }
    AimingUnit* Enemy(float px, float py = 40.0f) { return Piece(px, py, SideByte::kGerman); }

    // As a fixture member it is built before SetUp and the test body, so the scoring hooks are
    // installed in every test of this fixture and of those derived from it.
    ScoreHooks hooks;
    std::unique_ptr<PaintBuilder> builder_;
};

// --- Cycling

TEST_F(UnitTargetsTest, CyclingStepsFromBestToWorstAndWraps)
{
    AimingUnit* shooter = Shooter();
    AimingUnit* three = Enemy(60.0f);
    AimingUnit* five = Enemy(80.0f);
    AimingUnit* one = Enemy(100.0f);
    // List order is 3, 5, 1, so neither plain list order nor its reverse would pass for order by
    // score.
    hooks.scores = {{three, 3.0f}, {five, 5.0f}, {one, 1.0f}};

    struct Case {
        Unit* current;
        Unit* expected;
    };
    // No current target starts at the best, 5; then 5 leads to 3, 3 to 1, and the worst wraps
    // round to 5.
    const Case cases[] = {{nullptr, five}, {five, three}, {three, one}, {one, five}};
    for (const Case& c : cases) {
        shooter->target = c.current;
        // Cleared each round so that the check below proves CycleTarget wrote it, not that it was
        // left from the round before.
        shooter->pickedTarget = nullptr;
        shooter->CycleTarget();
        EXPECT_EQ(shooter->target, c.expected);
        EXPECT_EQ(shooter->pickedTarget, c.expected);
        // Cycling is a pick, not an order, so orderedTarget stays empty.
        EXPECT_EQ(shooter->orderedTarget, nullptr);
    }
}

// Candidates the unit cannot see, cannot bear on, or that score nothing are
// never offered; equal scores keep the list's order.
TEST_F(UnitTargetsTest, CyclingOffersOnlyVisibleBearableScoredEnemiesInAStableOrder)
{
    AimingUnit* shooter = Shooter();
    AimingUnit* behindRidge = Enemy(200.0f);
    AimingUnit* outOfArc = Enemy(60.0f, 70.0f);
    AimingUnit* unscored = Enemy(70.0f);
    AimingUnit* first = Enemy(80.0f);
    AimingUnit* second = Enemy(90.0f);
    AimingUnit* friendOnly = Piece(95.0f, 40.0f, SideByte::kAllied);
    // Shuts out the piece at y 70, while those at y 40 remain inside the arc.
    shooter->bears = [](float, float py) { return py < 60.0f; };
    // The excluded pieces score 9 against 4 for the valid ones, so a missing visibility, arc or
    // side check would put one of them first. The piece scoring 0 shows that zero is not enough to
    // be offered.
    hooks.scores = {{behindRidge, 9.0f}, {outOfArc, 9.0f}, {unscored, 0.0f},
                    {first, 4.0f},       {second, 4.0f},   {friendOnly, 9.0f}};

    shooter->CycleTarget();
    EXPECT_EQ(shooter->target, first);
    // Both score 4, so stepping only to a strictly lower score would never reach the second one.
    // The step has to go by position in the sorted list.
    shooter->CycleTarget();
    EXPECT_EQ(shooter->target, second);
    shooter->CycleTarget();
    EXPECT_EQ(shooter->target, first);
}

TEST_F(UnitTargetsTest, CyclingWithoutCandidatesKeepsTheTargetAndAHiddenUnitStopsHiding)
{
    HideOrderHooks view;
    AimingUnit* shooter = Shooter();
    AimingUnit* enemy = Enemy(60.0f);
    shooter->target = enemy;
    shooter->pickedTarget = enemy;
    // No scores are set, so the enemy keeps -1 and there is nothing to cycle to. The old target
    // must survive rather than be cleared.
    shooter->CycleTarget();
    EXPECT_EQ(shooter->target, enemy);
    EXPECT_EQ(shooter->pickedTarget, enemy);
    EXPECT_TRUE(view.orders.empty());

    hooks.scores = {{enemy, 2.0f}};
    shooter->target = nullptr;
    // The hide order is expected once, and only now that a target is really found for a hiding
    // unit.
    shooter->hiding = true;
    shooter->CycleTarget();
    EXPECT_EQ(shooter->target, enemy);
    EXPECT_EQ(view.orders, std::vector<int32_t>{kOrderHide});
}

// --- Setting a target

TEST_F(UnitTargetsTest, ASecondSetTargetKeepsAimAndRangingAndANewOneStartsAfresh)
{
    AimingUnit* shooter = Shooter();
    AimingUnit* enemy = Enemy(60.0f);
    AimingUnit* other = Enemy(80.0f);
    // The full aiming time; SetTarget copies it into aimTime, the running value, when the target
    // is new.
    shooter->aimTimeValue = 4.0f;
    shooter->SetTarget(enemy, 0.0f, 0.0f, false, false);
    EXPECT_EQ(shooter->target, enemy);
    EXPECT_EQ(shooter->orderedTarget, enemy);
    EXPECT_FALSE(shooter->areaFire);
    EXPECT_EQ(shooter->aimTime, 4.0f);

    shooter->aimTime = 1.5f;
    shooter->rangingCount = 3;
    // The same target again: 1.5 and 3 must survive, or repeating the order would cost the unit
    // its progress. The last argument is now true, and the enemy is no longer recorded as
    // orderedTarget.
    shooter->SetTarget(enemy, 0.0f, 0.0f, false, true);
    EXPECT_EQ(shooter->aimTime, 1.5f);
    EXPECT_EQ(shooter->rangingCount, 3);
    EXPECT_EQ(shooter->orderedTarget, nullptr);

    // A different target makes earlier aim and ranging worthless, so aimTime goes back to 4 and
    // the count to 0.
    shooter->SetTarget(other, 0.0f, 0.0f, false, false);
    EXPECT_EQ(shooter->aimTime, 4.0f);
    EXPECT_EQ(shooter->rangingCount, 0);
}

TEST_F(UnitTargetsTest, SetTargetAreaFireVariantsKeepTargetAndRefusal)
{
    AimingUnit* shooter = Shooter();
    AimingUnit* enemy = Enemy(60.0f, 50.0f);

    // The area variant fires at where the unit stands.
    shooter->SetTarget(enemy, 0.0f, 0.0f, true, false);
    // Area fire and a unit target exclude each other here: the spot is stored and the pointer is
    // dropped.
    EXPECT_EQ(shooter->target, nullptr);
    EXPECT_TRUE(shooter->areaFire);
    EXPECT_TRUE(shooter->areaFireVariant);
    // Taken from the enemy's position, not from the 0, 0 passed in.
    EXPECT_EQ(shooter->areaX, 60.0f);
    EXPECT_EQ(shooter->areaY, 50.0f);

    // A point in sight.
    shooter->SetTarget(nullptr, 90.0f, 30.0f, false, false);
    EXPECT_TRUE(shooter->areaFire);
    EXPECT_FALSE(shooter->areaFireVariant);
    // With no unit given, the passed coordinates are the aim point.
    EXPECT_EQ(shooter->areaX, 90.0f);

    // A wreck still present is kept as the target.
    enemy->inPlay = false;
    shooter->SetTarget(enemy, 0.0f, 0.0f, false, false);
    EXPECT_EQ(shooter->target, enemy);
    // The flag marks a target that is held although it is out of play.
    EXPECT_TRUE(shooter->keepTarget);

    // Out of range: everything is cancelled, the order too.
    shooter->inRange = false;
    // The same call as before with only inRange changed, so the refusal comes from range alone. It
    // also wipes the target, order and keep flag left by the earlier call.
    shooter->SetTarget(enemy, 0.0f, 0.0f, false, false);
    EXPECT_EQ(shooter->target, nullptr);
    EXPECT_EQ(shooter->orderedTarget, nullptr);
    EXPECT_FALSE(shooter->areaFire);
    EXPECT_FALSE(shooter->keepTarget);

    // A point out of sight, for a unit that is no observer.
    shooter->inRange = true;
    // This point lies behind the ridge.
    shooter->SetTarget(nullptr, 200.0f, 40.0f, false, false);
    EXPECT_FALSE(shooter->areaFire);
}

// A mortar that cannot see the enemy but knows the ground there, by its
// reference point, shells the spot instead.
TEST_F(UnitTargetsTest, AMortarWithoutSightOfItsTargetFiresAtThePoint)
{
    AimingUnit* mortar = Shooter();
    mortar->weaponId = 79;
    mortar->weaponClass = kWeaponClassMortar;
    AimingUnit* enemy = Enemy(200.0f, 30.0f);
    auto* reference = Add(new Fortification);
    // The point stands 5 away from the enemy at x 200, near enough for the ground there to count
    // as known.
    reference->InitFromType(kFortTargetReference, kNationalityUs, 205.0f, 30.0f, 0.0f);
    reference->inPlay = true;

    mortar->SetTarget(enemy, 0.0f, 0.0f, false, false);
    EXPECT_EQ(mortar->target, nullptr);
    EXPECT_TRUE(mortar->areaFire);
    // The shells go to the enemy's own spot at 200, not to the reference point at 205.
    EXPECT_EQ(mortar->areaX, 200.0f);
    EXPECT_EQ(mortar->areaY, 30.0f);

    // Without the reference point it keeps the unit as its target, for
    // when it comes into sight.
    reference->x = 500.0f;
    // The reference point is now 300 away from the enemy and no longer helps.
    mortar->SetTarget(enemy, 0.0f, 0.0f, false, false);
    EXPECT_FALSE(mortar->areaFire);
    EXPECT_EQ(mortar->target, enemy);
}

// An ambush order makes its marker where the player clicks, numbered apart
// from the units, and the unit covers it.
TEST_F(UnitTargetsTest, AnAmbushOrderMakesItsMarkerAndTargetsIt)
{
    AimingUnit* shooter = Shooter();
    shooter->ambushMarker = true;
    // The count is also the index at which the marker will appear, since new units go to the end
    // of the list.
    const int32_t before = operation.units.Count();
    shooter->SetTarget(nullptr, 80.0f, 40.0f, false, false);
    EXPECT_FALSE(shooter->ambushMarker);
    ASSERT_EQ(operation.units.Count(), before + 1);
    auto* marker = dynamic_cast<Fortification*>(Keep(operation.units.GetAs<Unit>(before)));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Subtype(), kFortAmbushMarker);
    EXPECT_EQ(marker->side, SideByte::kAllied);
    EXPECT_EQ(marker->designation, 10000);
    EXPECT_EQ(shooter->target, marker);
    // Although a point was given, the order becomes a unit target on the marker, not area fire.
    EXPECT_FALSE(shooter->areaFire);

    // Out of sight no marker is made and nothing else happens.
    shooter->ambushMarker = true;
    // An ordinary fire order replaces the old target, but a refused ambush order leaves the
    // earlier marker as the target.
    shooter->SetTarget(nullptr, 200.0f, 40.0f, false, false);
    EXPECT_EQ(operation.units.Count(), before + 1);
    EXPECT_EQ(shooter->target, marker);
    operation.units.Remove(marker, false);
}

TEST_F(UnitTargetsTest, CandidateTargets)
{
    AimingUnit* shooter = Shooter();
    AimingUnit* enemy = Enemy(60.0f);
    AimingUnit* friendly = Piece(40.0f, 40.0f, SideByte::kAllied);
    auto* ownMarker = Keep(new Fortification);
    ownMarker->InitFromType(kFortAmbushMarker, kNationalityUs, 60.0f, 60.0f, 0.0f);
    auto* enemyMarker = Keep(new Fortification);
    enemyMarker->InitFromType(kFortAmbushMarker, kNationalityGerman, 60.0f, 60.0f, 0.0f);
    auto* ownWire = Keep(new Fortification);
    ownWire->InitFromType(kFortWire, kNationalityUs, 60.0f, 60.0f, 0.0f);

    EXPECT_TRUE(shooter->IsCandidateTarget(enemy));
    // Of the unit's own side only the ambush marker qualifies; own wire and own troops do not, and
    // neither does the enemy's marker.
    EXPECT_TRUE(shooter->IsCandidateTarget(ownMarker));
    EXPECT_FALSE(shooter->IsCandidateTarget(enemyMarker));
    EXPECT_FALSE(shooter->IsCandidateTarget(ownWire));
    EXPECT_FALSE(shooter->IsCandidateTarget(friendly));
    enemy->surrendered = true;
    EXPECT_FALSE(shooter->IsCandidateTarget(enemy));
    enemy->surrendered = false;
    // Gone from play: only while it is still there and the unit has a gun.
    enemy->inPlay = false;
    EXPECT_FALSE(shooter->IsCandidateTarget(enemy));
    shooter->surrendered = true;
    // The marker was accepted above, so it is the shooter's own surrender that rules it out now.
    EXPECT_FALSE(shooter->IsCandidateTarget(ownMarker));
}

// --- Release

TEST_F(UnitTargetsTest, ReleaseLetsGoAndReacquiresFaster)
{
    AimingUnit* lost = Enemy(60.0f);
    AimingUnit* finder = Shooter();
    // Added after the finder, so it is asked second, when the one available replacement is already
    // gone.
    AimingUnit* seeker = Shooter();
    AimingUnit* ordered = Shooter();
    auto* aircraft = Add(new TestUnit(kUnitKindAircraft));
    AimingUnit* replacement = Enemy(80.0f);
    for (Unit* u : {static_cast<Unit*>(finder), static_cast<Unit*>(seeker), static_cast<Unit*>(aircraft)})
        u->target = lost;
    // Has an order on the lost unit but no current target, so it must lose the order without
    // starting a search.
    ordered->orderedTarget = lost;
    finder->aimTime = 2.0f;
    finder->hiding = true;

    // The first unit asked finds a new target, the next does not.
    hooks.newTarget = replacement;
    lost->ReleaseAsTarget(false, false, true);
    // Finder and seeker only: the aircraft is left out by the second argument, and the unit with
    // just an order does not search.
    EXPECT_EQ(hooks.acquisitions, 2);
    EXPECT_EQ(finder->target, replacement);
    EXPECT_FALSE(finder->hiding);
    // The new aim time varies, so a range is checked: 0.4 to 1.2 is 0.2 to 0.6 of the 2.0 set
    // above, shorter than a fresh start.
    EXPECT_GE(finder->aimTime, 0.4f);
    EXPECT_LE(finder->aimTime, 1.2f);
    EXPECT_EQ(finder->reactionDelay, 9999);
    EXPECT_EQ(seeker->target, nullptr);
    // A failed search replaces the 9999 with 160, a head start towards the next choice, whereas
    // the finder keeps 9999.
    EXPECT_EQ(seeker->reactionDelay, 160);
    EXPECT_TRUE(seeker->stateChanged);
    EXPECT_EQ(aircraft->target, lost);
    EXPECT_EQ(ordered->orderedTarget, nullptr);

    // With aircraft and without reacquiring: the aim is simply cancelled.
    lost->ReleaseAsTarget(false, true, false);
    // The other units let go in the first call, so the aircraft is the one still aiming at the
    // lost unit.
    EXPECT_EQ(aircraft->target, nullptr);
    EXPECT_TRUE(aircraft->stateChanged);
    EXPECT_EQ(hooks.acquisitions, 2);
}

TEST_F(UnitTargetsTest, ReleaseWithACallOutMakesTheCallOutDraws)
{
    services.battle = true;
    services.actionPhase = true;
    AimingUnit* lost = Enemy(60.0f);
    AimingUnit* shooter = Shooter();
    shooter->forceCode = kForceUsArmy;
    shooter->target = lost;
    // The random seed serves as a fingerprint of the draws made: two runs from 77 that end on the
    // same seed are taken to have drawn alike.
    SetRandomSeed(77);
    lost->ReleaseAsTarget(true, false, false);
    const uint32_t after = GetRandomSeed();
    // The call-out draws first; releasing without it draws nothing.
    SetRandomSeed(77);
    // The release cleared the target, so it is set again to give the call-out the same situation
    // as before.
    shooter->target = lost;
    shooter->MaybeShout(2, 35, 0.0f, 1.5f);
    EXPECT_EQ(GetRandomSeed(), after);
    SetRandomSeed(77);
    shooter->target = lost;
    lost->ReleaseAsTarget(false, false, false);
    // An untouched seed proves that a silent release consumes no random numbers, which would
    // otherwise shift every later draw.
    EXPECT_EQ(GetRandomSeed(), 77u);
}

// --- When the target choice is due

class TargetTimingTest : public UnitTargetsTest {
protected:
    Infantry* Team(int32_t type)
    {
        auto* team = Add(new Infantry);
        team->InitFromType(type, kForceGermanArmy, 2, 20.0f, 40.0f, 0.0f);
        team->inPlay = true;
        return team;
    }
    Vehicle* Tank(int32_t type)
    {
        auto* tank = Add(new Vehicle);
        tank->InitFromType(type, kForceGermanArmy, 2, 20.0f, 40.0f, 0.0f);
        tank->inPlay = true;
        return tank;
    }
    // The smallest counter, in steps of one, at which the choice is due.
    static int32_t DueAt(Unit& unit)
    {
        // Counting by ones finds the first due value even when it is no multiple of 40. The loop
        // overwrites the unit's counter and leaves it at the value found; -1 means it was not due
        // below 2000.
        for (int32_t c = 0; c < 2000; ++c) {
            unit.reactionDelay = static_cast<int16_t>(c);
            if (unit.CheckNearestEnemy())
                return c;
        }
        return -1;
    }
};

TEST_F(TargetTimingTest, DueCountersByWeaponTargetAndDistance)
{
    Infantry* crew = Team(kGermanCrewOfThree);
    // 40 across and 20 down from the crew, about 45 away and so within 60; the far one is 200 and
    // 100 off, about 224 away.
    AimingUnit* nearTarget = Piece(60.0f, 60.0f, SideByte::kAllied);
    nearTarget->inPlay = false;  // out of play: never counted as an enemy nearby
    AimingUnit* farTarget = Piece(220.0f, 140.0f, SideByte::kAllied);
    farTarget->inPlay = false;

    struct Case {
        const char* what;
        int32_t type;
        Unit* target;
        int32_t due;
    };
    const Case cases[] = {
        {"no weapon, target within 60", kGermanCrewOfThree, nearTarget, 200},
        {"no weapon, no target", kGermanCrewOfThree, nullptr, 320},
        {"no weapon, target far", kGermanCrewOfThree, farTarget, 480},
        {"mortar, near", kUsMortarTeam, nearTarget, 320},
        {"mortar, far", kUsMortarTeam, farTarget, 560},
        {"launcher, near", kPanzerschreckTeam, nearTarget, 200},
        {"launcher, far", kPanzerschreckTeam, farTarget, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the type number is swapped on the same crew; the interval is worked out from it at
        // each check, so no new unit is needed.
        crew->typeIndex = c.type;
        crew->target = c.target;
        EXPECT_EQ(DueAt(*crew), c.due);
    }

    // An out-of-play target held by the keep-target flag is never far.
    crew->typeIndex = kGermanCrewOfThree;
    crew->target = farTarget;
    crew->keepTarget = true;
    // About 224 away this target would give 480, but the flag brings it down to the value of a
    // near one.
    EXPECT_EQ(DueAt(*crew), 200);
}

TEST_F(TargetTimingTest, ANearEnemyBringsTheChoiceForwardOnlyAtCheckTicks)
{
    Infantry* crew = Team(kGermanCrewOfThree);
    AimingUnit* enemy = Piece(70.0f, 40.0f, SideByte::kAllied);  // 50 away
    // Due at 320 without a target; 80 counts more at a multiple of 40.
    crew->reactionDelay = 240;
    // 240 is a multiple of 40 and the enemy at 50 adds 80, which makes exactly 320.
    EXPECT_TRUE(crew->CheckNearestEnemy());
    // The 80 is only added for the comparison; the stored counter must not change, or the bonus
    // would pile up from check to check.
    EXPECT_EQ(crew->reactionDelay, 240);
    crew->reactionDelay = 239;
    EXPECT_FALSE(crew->CheckNearestEnemy());
    crew->reactionDelay = 241;
    // 241 and 80 would pass 320, so this fails only because 241 is not a check tick.
    EXPECT_FALSE(crew->CheckNearestEnemy());
    enemy->x = 120.0f;  // 100 away: no help
    // 280 is a check tick, so the refusal is due to the distance and not to the timing.
    crew->reactionDelay = 280;
    EXPECT_FALSE(crew->CheckNearestEnemy());

    // Never while the firing timer runs.
    crew->reactionDelay = 1000;
    // The counter is far beyond 320, so the timer alone holds the choice back.
    crew->firingTimer = 0.5f;
    EXPECT_FALSE(crew->CheckNearestEnemy());
}

TEST_F(TargetTimingTest, TheNearestEnemyAnywhereInTheListSetsHowMuchSooner)
{
    Infantry* crew = Team(kGermanCrewOfThree);  // due at 320 without a target
    Piece(21.0f, 40.0f, SideByte::kGerman);      // a friend alongside counts for nothing
    // Gives no bonus itself, but the search must not stop at it or the closer enemies further down
    // the list would be missed.
    Piece(20.0f, 190.0f, SideByte::kAllied);     // 150 away, the first enemy of the list
    AimingUnit* middle = Piece(95.0f, 40.0f, SideByte::kAllied);
    AimingUnit* close = Piece(45.0f, 40.0f, SideByte::kAllied);
    struct Case {
        const char* what;
        float closeX;
        bool closeInPlay;
        float middleX;
        int32_t due;
    };
    // The bonus fits 1.6 for each unit of distance below 100: 25 away gives 120, so 200 is enough
    // for 320; on the spot gives 160, and 75 away gives 40. At 99 it is under 2, too little to
    // make the tick at 280 count, so the choice waits for 320.
    const Case cases[] = {
        {"25 away, last in the list", 45.0f, true, 95.0f, 200},
        {"on the spot", 20.0f, true, 95.0f, 160},
        {"the nearest out of play: 75 away", 45.0f, false, 95.0f, 280},
        {"99 away: not enough", 45.0f, false, 119.0f, 320},
        {"100 away: none", 45.0f, false, 120.0f, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        close->x = c.closeX;
        close->inPlay = c.closeInPlay;
        middle->x = c.middleX;
        EXPECT_EQ(DueAt(*crew), c.due);
    }
}

TEST_F(TargetTimingTest, VehicleIntervalsByHatchesAndSlowTurrets)
{
    AimingUnit* farTarget = Piece(220.0f, 140.0f, SideByte::kAllied);
    farTarget->inPlay = false;
    Vehicle* hetzer = Tank(kHetzer);
    hetzer->buttonedUp = true;
    hetzer->target = farTarget;
    // No enemy is in play, so these are the plain intervals. A far target adds 480 for this
    // closed, slow vehicle, but only 160 for the open tank below.
    EXPECT_EQ(DueAt(*hetzer), 880);
    hetzer->target = nullptr;
    EXPECT_EQ(DueAt(*hetzer), 400);

    Vehicle* tank = Tank(kPanzerIvH);
    tank->buttonedUp = false;
    tank->target = farTarget;
    EXPECT_EQ(DueAt(*tank), 360);
    tank->target = nullptr;
    EXPECT_EQ(DueAt(*tank), 200);

    // A knocked-out target: due at once.
    farTarget->kind = kUnitKindVehicle;
    farTarget->knockedOut = true;
    tank->target = farTarget;
    // A counter of 1 is far below the tank's usual 200 or 360 and not a check tick, so the
    // knocked-out target alone makes the choice due.
    tank->reactionDelay = 1;
    EXPECT_TRUE(tank->CheckNearestEnemy());
}

TEST_F(UnitTargetsTest, CloseThreats)
{
    Infantry* team = Add(new Infantry);
    team->InitFromType(kGermanCrewOfThree, kForceGermanArmy, 2, 20.0f, 40.0f, 0.0f);
    AimingUnit* rifles = Piece(45.0f, 40.0f, SideByte::kAllied);  // 25 away
    auto* tank = Add(new TestUnit(kUnitKindVehicle));
    tank->x = 25.0f;
    tank->y = 40.0f;

    // At 25 away the enemy is near enough, but infantry is not threatened until that enemy aims at
    // it.
    EXPECT_FALSE(team->IsCloseThreat(rifles));
    rifles->target = team;
    EXPECT_TRUE(team->IsCloseThreat(rifles));
    // 100.5 away and still aiming at the team: just past the limit of 100.
    rifles->x = 120.5f;
    EXPECT_FALSE(team->IsCloseThreat(rifles));
    EXPECT_FALSE(team->IsCloseThreat(tank));
    // The rifles are 95.5 from the tank and aim at the team, not at it. For a vehicle, nearness of
    // infantry is enough.
    EXPECT_TRUE(tank->IsCloseThreat(rifles));
}

// The computer's bonus lifts only its own units; reaction counters start
// higher for better units, so that they choose sooner.
TEST_F(TargetTimingTest, ExperienceWithTheComputersBonusAndReactionStarts)
{
    auto* unit = Add(new TestUnit(kUnitKindInfantry));
    unit->side = SideByte::kAllied;  // not the local player's: the local side is German
    services.localSide = 0;
    services.playerMode = 1;
    services.experienceBonus = 0;

    struct Case {
        int32_t experience;
        int32_t bonus;
        int32_t playerMode;
        SideByte side;
        int32_t level;
        int32_t highestStart;
    };
    // The bonus needs player mode 1 and a side that is not the local one. 5 and 2 make 7, while 5
    // and 4 make 9 and are capped at 8. From level 2 up the highest start is 40 times the level
    // plus 2, so level 5 gives 280; levels 0 and 1 give 0 and 80.
    const Case cases[] = {
        {0, 0, 1, SideByte::kAllied, 0, 0},      {1, 0, 1, SideByte::kAllied, 1, 80},
        {2, 0, 1, SideByte::kAllied, 2, 160},    {3, 0, 1, SideByte::kAllied, 3, 200},
        {5, 0, 1, SideByte::kAllied, 5, 280},    {5, 2, 1, SideByte::kAllied, 7, 360},
        {5, 4, 1, SideByte::kAllied, 8, 400},    {5, 4, 1, SideByte::kGerman, 5, 280},
        {5, 4, 0, SideByte::kAllied, 5, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "experience " << c.experience << " bonus " << c.bonus);
        unit->experience = c.experience;
        unit->side = c.side;
        services.experienceBonus = c.bonus;
        services.playerMode = c.playerMode;
        EXPECT_EQ(unit->ExperienceLevel(), c.level);
        int32_t highest = 0;
        // The start is drawn at random, so many draws are taken to let the top value turn up; each
        // one must also stay at 0 or above.
        for (int32_t i = 0; i < 3000; ++i) {
            unit->SetReactionDelay();
            ASSERT_GE(unit->reactionDelay, 0);
            highest = std::max<int32_t>(highest, unit->reactionDelay);
        }
        EXPECT_EQ(highest, c.highestStart);
    }
}
