/*
 * Checks what shells, charges, sniper shots and smoke do to a battle once they land. A test puts
 * recording units on a small map, then schedules an effect and resolves it, or calls one step
 * directly, and reads the outcome from the units, the hooks and the battle's event list. Random
 * results are tested by seeding the generator, making the expected draws in the test, and seeding
 * it again before the real call, so the order and number of draws are part of the checked
 * behaviour. The tick, the time of day, the installed hooks and gCreditedUnit are shared state
 * that a test sets or checks around the call.
 */
#include <array>
#include <cmath>
#include <map>

#include "battle/battle_effects.h"
#include "replay_test_support.h"
#include "foundation/random.h"
#include "map/smoke_source.h"
#include "units/firing_formulas.h"
#include "units/unit_globals.h"
#include "units/vehicle/vehicle.h"

namespace {

// A unit that keeps what the area effect did to it.
class TargetUnit : public TestUnit {
public:
    // The unit starts in play because blasts pass over units that are not; a test that wants such
    // a unit clears the flag itself.
    explicit TargetUnit(int32_t unitKind = kUnitKindInfantry) : TestUnit(unitKind) { inPlay = true; }

    bool IsRiding(bool open) override
    {
        (void)open;
        return riding;
    }
    bool IsArmoured(int32_t mode) override
    {
        (void)mode;
        return armoured;
    }
    // The same answer for any point and height, so the target's surroundings cannot change the
    // strength through this call.
    float ExposureAt(float, float, float, bool, bool, bool, int32_t) override { return exposure; }
    // Keeps the strength and leaves men and inPlay alone, so one target can be hit again and again
    // without dropping out of the battle. The credited unit has to be copied here, during the hit,
    // because it is null again once ResolveDue returns.
    void ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect) override
    {
        (void)closeRange, (void)effect;
        hits.push_back(strength);
        creditedWhenHit = gCreditedUnit;
    }
    void TakeNearMiss() override { ++nearMisses; }

    bool riding = false;
    bool armoured = false;
    float exposure = 1.0f;
    std::vector<float> hits;
    int32_t nearMisses = 0;
    Unit* creditedWhenHit = nullptr;
};

// The recent fire blasts leave, kept per unit.
class BlastHooks : public UnitRuleHooks {
public:
    // Constructing the object installs it as the global hooks and destroying it sets them back to
    // null. It must therefore outlive the calls under test, and two must not overlap, or the end
    // of one would remove the other.
    BlastHooks() { SetBattleUnitHooks(this); }
    ~BlastHooks() override { SetBattleUnitHooks(nullptr); }
    // Looking up an unknown unit inserts 0, so a unit the blast never touched reads as no recent
    // fire instead of failing.
    int32_t RecentFire(Unit& unit) override { return fire[&unit]; }
    void SetRecentFire(Unit& unit, int32_t value) override { fire[&unit] = value; }
    std::map<Unit*, int32_t> fire;
};

// Supplies a fresh map for each test and an effects object working on the fixture's battle.
class BattleEffectsTest : public BattleFixture {
protected:
    void SetUp() override
    {
        BattleFixture::SetUp();
        // Twenty cells of 20 units a side give coordinates from 0 to just below 400. The woods
        // cell (5, 5) thus has its centre at (110, 110) and the water cell (10, 10) at (210, 210),
        // the points the tests below use.
        PaintBuilder b(20, 20);
        b.Code(5, 5, 14);   // woods
        b.Code(10, 10, 25);  // water
        battle.map = &UseMap(b);
    }

    // The four men are only a starting value: tests that depend on a share per man, or on an empty
    // team, set men again afterwards.
    TargetUnit* Target(float px, float py, SideByte side, int32_t unitKind = kUnitKindInfantry)
    {
        auto* unit = Join(new TargetUnit(unitKind));
        unit->x = px;
        unit->y = py;
        unit->side = side;
        unit->men = 4;
        return unit;
    }

    int32_t CountEvents(BattleEventKind kind) const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < battle.events.Count(); ++i)
            n += battle.events.At(i)->kind == kind ? 1 : 0;
        return n;
    }

    // The battle belongs to the base class and so exists before this member is built. Tests change
    // its tick, map and time of day later, and the effects follow without being rebuilt.
    BattleEffects effects{battle};
};

// Follows one smoke start into the three places that must agree: the event for the playback, the
// source on the map and the scheduled mark.
TEST_F(BattleEffectsTest, SmokeOfSizeTwentyLastsItsDurationFromFourteen)
{
    SetRandomSeed(99);
    const float factor = RandomFloat(0.6f) + 0.7f;
    // The 1,200 ticks before the smoke shows are part of its remaining time. A factor of 1.0 would
    // give 1,200 + 160 x 40 = 7,600. The cast cuts to whole steps before the multiplication, so
    // the total stays a multiple of the 40 ticks taken off at each ageing.
    const int32_t expected = 1200 + static_cast<int32_t>(factor * 160.0f) * 40;
    // Without seeding again, AddSmoke would draw the next number and get a different factor from
    // the one expected above.
    SetRandomSeed(99);
    effects.AddSmoke(50.0f, 60.0f, 20.0f);

    ASSERT_EQ(battle.events.Count(), 1);
    const BattleEvent& start = *battle.events.At(0);
    EXPECT_EQ(start.kind, kBattleEventSmokeStart);
    EXPECT_EQ(start.tick, 1200);
    EXPECT_EQ(start.smoke.startTick, 1200);
    EXPECT_EQ(start.smoke.remainingTicks, expected);
    EXPECT_EQ(start.smoke.smokeSize, 20.0f);
    HandleList& sources = battle.map->SmokeSources();
    ASSERT_EQ(sources.Count(), 1);
    EXPECT_EQ(sources.GetAs<SmokeSource>(0)->smokeSize, 20.0f);
    EXPECT_EQ(sources.GetAs<SmokeSource>(0)->remainingTicks, expected);
    // The start waits apart, due one tick after the smoke shows.
    ASSERT_EQ(effects.Scheduled().Count(), 1);
    EXPECT_EQ(effects.Pending().Count(), 0);
    const auto* mark = effects.Scheduled().GetAs<ScheduledEffect>(0);
    EXPECT_TRUE(mark->smokeStart);
    EXPECT_EQ(mark->dueTick, 1201);
    // In a smoke mark the third coordinate carries the smoke's size, not a height.
    EXPECT_EQ(mark->impactPoint[2], 20.0f);
}

// The wait is halved while the start would come too late. The cases bracket the limit: 2,300 + 150
// = 2,450 is accepted, but 2,390 + 100 = 2,490 is halved once more to 2,440. A start may thus fall
// after tick 2,400.
TEST_F(BattleEffectsTest, LateSmokeStartsSooner)
{
    struct Case {
        int32_t tick;
        float size;
        int32_t start;
    };
    const Case cases[] = {
        {0, 20.0f, 1200},     // 30 s
        {1000, 20.0f, 2200},  // still inside the phase
        {1500, 20.0f, 2100},  // 600
        {2300, 20.0f, 2450},  // 1200, 600, 300, then 150: after the phase
        {2300, 0.0f, 2400},   // the default: 400, 200, 100
        {2390, 0.0f, 2440},   // 400, 200, 100, 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        // Each case reads event 0, so the event of the case before must be gone.
        battle.events.Clear(true);
        battle.tick = c.tick;
        effects.AddSmoke(50.0f, 60.0f, c.size);
        ASSERT_EQ(battle.events.Count(), 1);
        EXPECT_EQ(battle.events.At(0)->tick, c.start);
        // A size of 0 asks for the default, which is 7 and begins with a wait of 400 ticks where
        // size 20 begins with 1,200.
        EXPECT_EQ(battle.events.At(0)->smoke.smokeSize, c.size > 0.0f ? c.size : 7.0f);
    }
}

TEST_F(BattleEffectsTest, NoSmokeOffTheMapOrOnWater)
{
    // Left of the map, just past the last row, just past the last column, and on the water cell.
    // The coordinate 400 is already outside, since the cells end there.
    const std::pair<float, float> points[] = {{-1.0f, 50.0f}, {50.0f, 400.0f}, {400.0f, 50.0f}, {210.0f, 210.0f}};
    for (auto [x, y] : points)
        effects.AddSmoke(x, y, 5.0f);
    // A refused smoke must leave no trace in any of the three lists, or the playback and the map
    // would disagree.
    EXPECT_EQ(battle.events.Count(), 0);
    EXPECT_EQ(battle.map->SmokeSources().Count(), 0);
    EXPECT_EQ(effects.Scheduled().Count(), 0);
}

TEST_F(BattleEffectsTest, SmokeAgesByFortyAndEndsBelowZero)
{
    auto* source = new SmokeSource;
    source->x = 50.0f;
    source->y = 60.0f;
    // Seventy lasts one step and ends at the second: 70 - 40 = 30, then 30 - 40 = -10.
    source->remainingTicks = 70;
    source->smokeSize = 7.0f;
    battle.map->SmokeSources().Append(source);
    battle.tick = 39;
    effects.AgeSmokeSources();
    EXPECT_EQ(source->remainingTicks, 30);
    // Ageing alone writes no event while the smoke lasts; the single event counted next comes from
    // this call, which records the time left.
    effects.RecordSmokeStates();
    ASSERT_EQ(battle.events.Count(), 1);
    EXPECT_EQ(battle.events.At(0)->kind, kBattleEventSmokeChange);
    EXPECT_EQ(battle.events.At(0)->smoke.remainingTicks, 30);
    battle.tick = 79;
    effects.AgeSmokeSources();
    EXPECT_EQ(battle.map->SmokeSources().Count(), 0);
    ASSERT_EQ(battle.events.Count(), 2);
    EXPECT_EQ(battle.events.At(1)->kind, kBattleEventSmokeEnd);
    EXPECT_EQ(battle.events.At(1)->tick, 79);
    // The source has left the map's list by now, so the end event has to carry the position
    // itself.
    EXPECT_EQ(battle.events.At(1)->x, 50.0f);
}

// A blast of 100 counts as 120 up to 13 units away and then falls with distance, on both sides
// alike. The fortification at the very centre and the unit out of play get nothing.
TEST_F(BattleEffectsTest, BlastFallsOffPastThirteenAndIsCapped)
{
    BlastHooks hooks;
    auto* far = Target(126.0f, 100.0f, SideByte::kGerman);
    auto* near = Target(105.0f, 100.0f, SideByte::kAllied, kUnitKindVehicle);
    auto* bunker = Target(100.0f, 100.0f, SideByte::kAllied, kUnitKindFortification);
    auto* gone = Target(100.0f, 101.0f, SideByte::kAllied);
    gone->inPlay = false;
    effects.ApplyBlast(100, 100.0f, 100.0f);
    EXPECT_EQ(hooks.fire[far], 60);  // 120 x 13 / 26
    EXPECT_EQ(hooks.fire[near], 120);
    EXPECT_EQ(hooks.fire[bunker], 0);
    EXPECT_EQ(hooks.fire[gone], 0);
    // A weaker blast leaves the stronger value.
    effects.ApplyBlast(10, 100.0f, 100.0f);
    EXPECT_EQ(hooks.fire[near], 120);
    effects.ApplyBlast(20000, 100.0f, 100.0f);
    // The same factor of 1.2 would make this 24,000; the value is held at 20,000.
    EXPECT_EQ(hooks.fire[near], 20000);
}

// For a sniper the threat is worked out from the shooter's experience and the distance to the
// impact point: experience 3 at 450 units gives 290. The effect's own value is left unset here.
TEST_F(BattleEffectsTest, SniperThreatFallsWithRangeAndRisesWithExperience)
{
    auto* sniper = Target(0.0f, 0.0f, SideByte::kGerman);
    sniper->experience = 3;
    ScheduledEffect effect;
    effect.effectKind = 7;
    effect.impactPoint[0] = 450.0f;
    BattleEvent shot;
    shot.shot.shooter = sniper;
    effect.shotEvent = &shot;
    EXPECT_NEAR(ThreatValue(effect, false, nullptr), 290.0f, 0.01f);
    // Without a shot the firing unit counts.
    effect.shotEvent = nullptr;
    effect.sourceUnit = sniper;
    EXPECT_NEAR(ThreatValue(effect, false, nullptr), 290.0f, 0.01f);

    // Small arms carry their two values.
    ScheduledEffect rifle;
    rifle.value = 12.5f;
    rifle.valueOut = 3;
    // Starting from -1 shows that the 3 was really written through the pointer. The sniper calls
    // above pass null, so the second result is optional.
    int32_t out = -1;
    EXPECT_EQ(ThreatValue(rifle, false, &out), 12.5f);
    EXPECT_EQ(out, 3);
}

// The offsets of 270 and 360 make a distance of exactly 450, so the total is the 290 of the test
// before. It is shared among the men, which is why a team of none must be skipped: there is nobody
// to divide by.
TEST_F(BattleEffectsTest, SniperShareGoesPerManAndSkipsAnEmptyTeam)
{
    // 450 units apart, both on the ground.
    auto* sniper = Target(10.0f, 10.0f, SideByte::kGerman);
    sniper->experience = 3;
    auto* team = Target(280.0f, 370.0f, SideByte::kAllied);
    team->men = 2;
    team->armed = true;  // unarmed men would take the mean of two ranges
    auto* empty = Target(280.0f, 370.0f, SideByte::kAllied);
    empty->men = 0;
    const float ground = battle.map->GroundHeightAt(280.0f, 370.0f);
    ScheduledEffect* effect = effects.Schedule(sniper, team, 0, static_cast<uint8_t>(SideByte::kGerman), false);
    effect->effectKind = 7;
    effect->sourcePoint[0] = 10.0f;
    effect->sourcePoint[1] = 10.0f;
    // Both ends take the ground height at the target, so no height difference lengthens the 450
    // units.
    effect->sourcePoint[2] = ground;
    effect->impactPoint[0] = 280.0f;
    effect->impactPoint[1] = 370.0f;
    effect->impactPoint[2] = ground;
    effects.ResolveDue(0);
    ASSERT_EQ(team->hits.size(), 1u);
    float expected = 145.0f;  // 290 over two men, at the impact point
    // Changes expected in place. The team stands on the impact point, hence the distance of 0.
    ApplyRangeFalloff(expected, 0.0f, 0.01f);
    EXPECT_NEAR(team->hits[0], expected, 0.01f);
    EXPECT_EQ(team->creditedWhenHit, sniper);
    EXPECT_TRUE(empty->hits.empty());
    // The credit lasts only while the effect resolves; left set, later losses could be put down to
    // this sniper.
    EXPECT_EQ(gCreditedUnit, nullptr);
    EXPECT_EQ(effects.Pending().Count(), 0);
}

// One row of the table: an effect and which of four units near its impact it may hit.
struct FilterCase {
    const char* name;
    int32_t effectKind;
    int32_t weapon;
    int32_t timeOfDay;
    bool friendHit;    // a unit of the firing side near the point
    bool riderHit;     // an enemy riding
    bool infantryHit;  // an enemy on foot
    bool shooterHit;   // the firing unit itself, near the point
};

// The four units stand on the corners of a unit square with the impact at its centre, each about
// 0.71 away. Distance therefore cannot explain a miss, and only the side, riding and shooter rules
// tell them apart.
TEST_F(BattleEffectsTest, AreaEffectFilters)
{
    const FilterCase cases[] = {
        {"small arms by day", 0, 0, 0, false, false, true, false},
        {"small arms at night", 0, 0, 2, true, false, true, true},
        {"flame spares its shooter", 6, 0, 0, true, false, true, false},
        {"charge against vehicles only", 8, 100, 0, false, false, false, false},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        gameBattle.units.Clear(false);
        auto* shooter = Target(100.0f, 100.0f, SideByte::kGerman);
        auto* friendUnit = Target(101.0f, 100.0f, SideByte::kGerman);
        auto* rider = Target(100.0f, 101.0f, SideByte::kAllied);
        rider->riding = true;
        auto* enemy = Target(101.0f, 101.0f, SideByte::kAllied);
        battle.timeOfDay = c.timeOfDay;
        ScheduledEffect effect;
        effect.effectKind = c.effectKind;
        effect.weapon = c.weapon;
        effect.value = 50.0f;
        effect.sourceUnit = shooter;
        effect.sideByte = static_cast<uint8_t>(SideByte::kGerman);
        effect.impactPoint[2] = effect.sourcePoint[2] = battle.map->GroundHeightAt(100.0f, 100.0f);
        effect.impactPoint[0] = 100.5f;
        effect.impactPoint[1] = 100.5f;
        effect.sourcePoint[0] = 100.0f;
        effect.sourcePoint[1] = 100.0f;
        // Seeded for each row, so a result does not depend on how many draws the rows before it
        // made.
        SetRandomSeed(3);
        effects.ApplyAreaEffect(effect);
        EXPECT_EQ(!friendUnit->hits.empty(), c.friendHit);
        EXPECT_EQ(!rider->hits.empty(), c.riderHit);
        EXPECT_EQ(!enemy->hits.empty(), c.infantryHit);
        EXPECT_EQ(!shooter->hits.empty(), c.shooterHit);
    }
}

TEST_F(BattleEffectsTest, ExplosiveChargeMakesItsFriendlyFireDrawOnlyAtNight)
{
    auto* friendUnit = Target(101.0f, 100.0f, SideByte::kGerman);
    ScheduledEffect effect;
    effect.effectKind = 8;
    effect.weapon = 101;
    effect.sideByte = static_cast<uint8_t>(SideByte::kGerman);
    effect.impactPoint[0] = 100.0f;
    effect.impactPoint[1] = 100.0f;
    // By day no draw is made: the generator is where it was.
    SetRandomSeed(5);
    // The number that directly follows the seed. Had the area effect drawn anything, the next
    // RawRandom would return a later one.
    const int32_t first = RawRandom();
    SetRandomSeed(5);
    battle.map = nullptr;  // no fires, no features: only the area's draws
    effects.ApplyAreaEffect(effect);
    EXPECT_EQ(RawRandom(), first);
    EXPECT_TRUE(friendUnit->hits.empty());
    // At night one draw of two decides.
    int32_t hitNights = 0;
    battle.timeOfDay = 2;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(seed);
        // One friendly unit is in reach, so a single draw decides: 0 spares it, 1 hits it.
        const bool expected = RandomInt(2) != 0;
        SetRandomSeed(seed);
        friendUnit->hits.clear();
        effects.ApplyAreaEffect(effect);
        ASSERT_EQ(!friendUnit->hits.empty(), expected) << "seed " << seed;
        hitNights += expected ? 1 : 0;
    }
    // Both outcomes must occur among the forty seeds, or the comparison above would have tested
    // just one of them.
    EXPECT_GT(hitNights, 0);
    EXPECT_LT(hitNights, 40);
}

TEST_F(BattleEffectsTest, MortarBurstsInTreesOnTheSecondDraw)
{
    // Cell (5, 5) is woods: only the second draw (below 6 of 10) counts.
    int32_t bursts = 0;
    const int32_t rounds = 60;
    for (uint32_t seed = 1; seed <= static_cast<uint32_t>(rounds); ++seed) {
        SetRandomSeed(seed);
        (void)RandomInt(10);
        // The first draw is thrown away but must still be made, or this would test the wrong
        // number.
        const bool expected = RandomInt(10) < 6;
        battle.events.Clear(true);
        BattleEvent* shot = battle.events.NewEvent(0, 0);
        shot->kind = kBattleEventShot;
        shot->shot.endX = 110.0f;
        shot->shot.endY = 110.0f;
        shot->shot.endZ = battle.map->GroundHeightAt(110.0f, 110.0f);
        ScheduledEffect* effect = effects.Schedule(nullptr, nullptr, 0, 0, false);
        effect->effectKind = 4;
        effect->weapon = 79;  // 81 mm mortar
        effect->shotEvent = shot;
        // Saved beforehand, because a burst in the trees raises the shot's end by 6.
        const float ground = shot->shot.endZ;
        const int32_t objects = battle.map->TerrainObjects().Count() + battle.map->Marks().Count();
        // Seeded only after the shot and effect are set up, so the draws in ResolveDue begin at
        // the first number, as in the prediction.
        SetRandomSeed(seed);
        effects.ResolveDue(0);
        ASSERT_EQ(shot->shot.treeBurstCloud, expected) << "seed " << seed;
        if (expected) {
            ++bursts;
            EXPECT_FLOAT_EQ(shot->shot.endZ, ground + 6.0f);
            // A burst in the tree tops leaves no crater.
            EXPECT_EQ(battle.map->TerrainObjects().Count() + battle.map->Marks().Count(), objects);
        }
    }
    // Six in ten of 60 rounds is about 36; the bounds are 24 and 48.
    EXPECT_GT(bursts, rounds * 4 / 10);
    EXPECT_LT(bursts, rounds * 8 / 10);
}

// Predicts the end points by making the same draws in the same order: bearing, a fraction for x,
// one for y, the count for a large impact, then three steps for each ricochet.
TEST_F(BattleEffectsTest, RicochetsDrawInOrder)
{
    BattleEvent shot;
    shot.kind = kBattleEventShot;
    shot.x = 0.0f;
    shot.y = 0.0f;
    shot.z = 1.0f;
    shot.shot.endX = 300.0f;
    shot.shot.endY = 400.0f;
    shot.shot.endZ = 1.0f;
    shot.shot.flightTicks = 25;  // 20 units a tick
    battle.tick = 700;
    for (bool large : {false, true}) {
        SCOPED_TRACE(large);
        battle.events.Clear(true);
        SetRandomSeed(17);
        const float bearing = static_cast<float>(RandomInt(360)) * 0.017453292f;
        const float fx = RandomFraction();
        const float fy = RandomFraction();
        // A large impact throws 4 to 7 ricochets. A small one throws a single one and makes no
        // draw for the count.
        const int32_t count = large ? 4 + RandomInt(4) : 1;
        float x = 300.0f + fx * 400.0f * std::cos(bearing);
        float y = 400.0f + fy * 400.0f * std::sin(bearing);
        // The shot covers 500 units in 25 ticks, so 20 a tick. The first end height is 1 + 40 x
        // 0.1 x 20 = 81 for a small impact and 1 + 40 x 0.06 x 20 = 49 for a large one.
        float z = 1.0f + 40.0f * (large ? 0.06f : 0.1f) * 20.0f;
        std::vector<std::array<float, 3>> ends;
        for (int32_t i = 0; i < count; ++i) {
            ends.push_back({x, y, z});
            // The steps are drawn after the last end point too, although nothing uses them.
            // Leaving them out would shift the generator and fail the check on the next number.
            x += RandomFloat(300.0f) - 150.0f;
            y += RandomFloat(300.0f) - 150.0f;
            z += RandomFloat(300.0f) - 150.0f;
        }
        const int32_t next = RawRandom();
        SetRandomSeed(17);
        effects.AddImpactScatter(shot, large);
        EXPECT_EQ(RawRandom(), next) << "no further draws";
        ASSERT_EQ(battle.events.Count(), count);
        for (int32_t i = 0; i < count; ++i) {
            const BattleEvent& e = *battle.events.At(i);
            EXPECT_EQ(e.tick, 700);
            EXPECT_EQ(e.x, 300.0f);
            EXPECT_EQ(e.y, 400.0f);
            EXPECT_FLOAT_EQ(e.shot.endX, ends[static_cast<size_t>(i)][0]);
            EXPECT_FLOAT_EQ(e.shot.endY, ends[static_cast<size_t>(i)][1]);
            EXPECT_FLOAT_EQ(e.shot.endZ, ends[static_cast<size_t>(i)][2]);
            EXPECT_EQ(e.shot.effectType, large ? 4 : 3);
            EXPECT_TRUE(e.shot.noImpactCloud);
            EXPECT_TRUE(e.shot.alwaysVisible);
            EXPECT_EQ(e.shot.flightTicks, 40);
            EXPECT_EQ(e.shot.shooter, nullptr);
            EXPECT_EQ(e.shot.burstSize, 0.0f);
        }
    }
}

TEST_F(BattleEffectsTest, DueEffectsResolveInOrderAndLaterOnesWait)
{
    auto* target = Target(100.0f, 100.0f, SideByte::kAllied);
    for (int32_t due : {5, 3, 9}) {
        ScheduledEffect* e = effects.Schedule(nullptr, nullptr, due, static_cast<uint8_t>(SideByte::kGerman), false);
        // The strength equals the due tick, so the recorded hits tell which effect came first: 5
        // was scheduled before 3 and must hit harder.
        e->value = static_cast<float>(due);
        e->impactPoint[0] = 100.0f;
        e->impactPoint[1] = 100.0f;
        e->sourcePoint[0] = 100.0f;
        e->sourcePoint[1] = 90.0f;
    }
    effects.ResolveDue(5);
    ASSERT_EQ(target->hits.size(), 2u);
    // List order, not due order.
    EXPECT_GT(target->hits[0], target->hits[1]);
    ASSERT_EQ(effects.Pending().Count(), 1);
    EXPECT_EQ(effects.Pending().GetAs<ScheduledEffect>(0)->dueTick, 9);
    // Discards the effect due at 9 without resolving it.
    effects.DropPending();
    EXPECT_FALSE(effects.HasPending());
}

// The vehicle model's answers, recorded.
class HitHooks : public UnitRuleHooks {
public:
    HitHooks() { SetBattleUnitHooks(this); }
    ~HitHooks() override { SetBattleUnitHooks(nullptr); }
    // Reports a fixed location and returns true, so that the resolution goes on to TakeEventHit
    // with these two values.
    bool DetermineHitLocation(Vehicle& vehicle, ScheduledEffect& effect, int32_t& hitKind, int32_t& facing) override
    {
        (void)vehicle, (void)effect;
        hitKind = 2;
        facing = 1;
        ++located;
        return true;
    }
    // Marks the first and last of the seven outcomes, which shows up any slip in the copy to the
    // event, and takes one man so that the recorded crew loss is not zero.
    void TakeEventHit(Vehicle& vehicle, ScheduledEffect& effect, int32_t hitKind, int32_t facing, uint8_t outcome[7]) override
    {
        (void)effect, (void)facing;
        taken.push_back(hitKind);
        outcome[0] = 1;
        outcome[6] = 1;
        vehicle.casualties += 1;
    }
    int32_t located = 0;
    std::vector<int32_t> taken;
};

// The unit stands away from where the shot was aimed. The end moves to its present position plus
// the scatter, 150 + 2 and 150 - 3, and the height is read again at that new point.
TEST_F(BattleEffectsTest, AShotFollowsItsTargetAndLandsWithItsScatter)
{
    TargetUnit* target = Target(150.0f, 150.0f, SideByte::kAllied);
    BattleEvent* shot = battle.events.NewEvent(0, 0);
    shot->kind = kBattleEventShot;
    shot->shot.target = target;
    shot->shot.endX = 100.0f;
    shot->shot.endY = 100.0f;
    ScheduledEffect* effect = effects.Schedule(nullptr, target, 0, static_cast<uint8_t>(SideByte::kGerman), false);
    effect->shotEvent = shot;
    effect->scatterX = 2.0f;
    effect->scatterY = -3.0f;
    effect->impactPoint[2] = battle.map->GroundHeightAt(100.0f, 100.0f);
    effects.ResolveDue(0);
    EXPECT_EQ(shot->shot.endX, 152.0f);
    EXPECT_EQ(shot->shot.endY, 147.0f);
    EXPECT_EQ(shot->shot.endZ, battle.map->GroundHeightAt(152.0f, 147.0f));
}

TEST_F(BattleEffectsTest, AGunHitOnAVehicleIsRecordedTenTicksAhead)
{
    HitHooks hooks;
    auto* tank = Join(new Vehicle);
    tank->InitFromType(10, 0, 2, 150.0f, 150.0f, 0.0f);
    tank->inPlay = true;
    battle.tick = 500;
    ScheduledEffect* effect = effects.Schedule(nullptr, tank, 0, static_cast<uint8_t>(SideByte::kGerman), false);
    effect->effectKind = 2;
    effect->weapon = 45;
    effect->hitUnit = tank;
    effect->impactPoint[0] = 150.0f;
    effect->impactPoint[1] = 150.0f;
    // Counted before the hit, since the hook adds a casualty while the effect resolves.
    const int32_t men = tank->MenRemaining();
    effects.ResolveDue(500);
    EXPECT_EQ(hooks.located, 1);
    ASSERT_EQ(hooks.taken.size(), 1u);
    BattleEvent* hit = nullptr;
    for (int32_t i = 0; i < battle.events.Count(); ++i)
        if (battle.events.At(i)->kind == kBattleEventVehicleHit)
            hit = battle.events.At(i);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->tick, 510);
    EXPECT_EQ(hit->vehicleHit.hitUnit, tank);
    EXPECT_EQ(hit->vehicleHit.hitKind, 2);
    EXPECT_EQ(hit->vehicleHit.hitFacing, 1);
    EXPECT_EQ(hit->vehicleHit.hitCrew, men - tank->MenRemaining());
    // The event keeps each outcome one place higher than the hook wrote it: 0 goes to 1 and 6 to
    // 7. Place 2 matches the hook's untouched 1 and stays 0.
    EXPECT_EQ(hit->vehicleHit.outcome[1], 1);
    EXPECT_EQ(hit->vehicleHit.outcome[7], 1);
    EXPECT_EQ(hit->vehicleHit.outcome[2], 0);
}

// Same effect kind and weapon as the mortar round in the woods; the ammunition makes it lay smoke.
// The unit stands one unit from the impact, so distance is not what spares it.
TEST_F(BattleEffectsTest, ASmokeShellLaysSmokeAndHurtsNobody)
{
    TargetUnit* near = Target(150.0f, 150.0f, SideByte::kAllied);
    ScheduledEffect* effect = effects.Schedule(nullptr, nullptr, 0, static_cast<uint8_t>(SideByte::kGerman), false);
    effect->effectKind = 4;
    effect->weapon = 79;  // 81 mm mortar
    effect->ammoKind = kAmmoSmoke;
    effect->impactPoint[0] = 150.0f;
    effect->impactPoint[1] = 151.0f;
    effects.ResolveDue(0);
    EXPECT_TRUE(near->hits.empty());
    ASSERT_GE(battle.events.Count(), 1);
    const BattleEvent& smoke = *battle.events.At(0);
    EXPECT_EQ(smoke.kind, kBattleEventSmokeStart);
    // The shell's blast value for smoke, times 1.8, becomes the size of the cloud.
    EXPECT_FLOAT_EQ(smoke.smoke.smokeSize, HeBlastValue(79, kAmmoSmoke) * 1.8f);
    EXPECT_EQ(gCreditedUnit, nullptr);
}

}  // namespace
