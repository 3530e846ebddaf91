#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle_test_support.h"
#include "map/ground_object.h"
#include "map/map_changes.h"
#include "map/map_feature.h"
#include "map/smoke_source.h"
#include "media/sound_manager.h"
#include "platform/headless_backend.h"
#include "units/battle_records.h"
#include "units/unit_test_support.h"

namespace battletest {
namespace {

// A unit whose turn is a script: it counts the phase's calls and runs the
// test's actions at the ticks it is given.
class ScriptedUnit : public TestUnit {
public:
    using Action = std::function<void(ScriptedUnit&, int32_t)>;

    void BeginTurn() override { ++begins; }
    void Tick() override
    {
        const int32_t t = GetUnitServices().CurrentTick();
        if (firstTick < 0)
            firstTick = t;
        ++ticks;
        if (onTick)
            onTick(*this, t);
    }
    void AfterTurnTick(bool onlyIfChanged) override
    {
        const int32_t t = GetUnitServices().CurrentTick();
        if (onlyIfChanged)
            afterTicks.push_back(t);
        else
            ++plainAfterTicks;
        if (onAfter)
            onAfter(*this, t);
    }
    void EndTurn() override { ++ends; }

    Action onTick;
    Action onAfter;
    int32_t begins = 0;
    int32_t ends = 0;
    int32_t ticks = 0;
    int32_t firstTick = -1;
    int32_t plainAfterTicks = 0;
    std::vector<int32_t> afterTicks;
};

// The battle's answers, counting the command-link refreshes.
class CountingServices : public BattleUnitServices {
public:
    CountingServices() { SetUnitServices(this); }
    void UpdateCommandLinks() override { ++commandLinks; }
    int32_t commandLinks = 0;
};

class ActionPhaseTest : public BattleFixture {
protected:
    ScriptedUnit* Add(Battle& battle, SideByte side = SideByte::kAllied)
    {
        auto* unit = new ScriptedUnit;
        unit->side = side;
        battle.units.Append(unit);
        return unit;
    }

    static BattleEvent* Sound(Battle& battle, int32_t tick, int32_t kind, bool looping = false, Unit* unit = nullptr)
    {
        battle.tick = tick;
        BattleEvent* event = battle.NewBattleEvent(0);
        event->kind = kBattleEventSound;
        event->sound.soundKind = static_cast<int16_t>(kind);
        event->sound.soundNumber = static_cast<int16_t>(100 + kind);
        event->sound.looping = looping;
        event->sound.soundUnit = unit;
        event->sound.audible[0] = event->sound.audible[1] = true;
        return event;
    }

    static std::vector<std::string> Describe(const Battle& battle)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < battle.events.Count(); ++i) {
            auto* e = battle.events.GetAs<BattleEvent>(i);
            out.push_back(std::to_string(e->tick) + " " + std::to_string(e->kind) + " " + std::to_string(e->x) + " " +
                          std::to_string(e->sound.soundKind) + " " + std::to_string(e->state.presence));
        }
        return out;
    }
};

TEST_F(ActionPhaseTest, QuietTurnRunsEveryTickOnceAndOneAfterTick)
{
    Battle& battle = NewBattle();
    CountingServices services;
    ScriptedUnit* unit = Add(battle);
    auto* source = new SmokeSource;
    source->remainingTicks = 10000;
    source->smokeSize = 20.0f;
    battle.map->SmokeSources().Append(source);
    // A hidden foxhole nobody sees: each look at the hidden ground objects
    // asks about it once.
    struct BlindWatch : NullFoxholeWatch {
        bool FoxholeSeen(const GroundObject& object) override
        {
            (void)object;
            ++looks;
            return false;
        }
        int32_t looks = 0;
    } watch;
    MapEvent hole;
    hole.kind = kMapEventGroundObject;
    hole.x = hole.y = 100.0f;
    hole.size = 4.0f;
    hole.changesTerrain = 1;
    battle.map->AddGroundObject(hole);
    ASSERT_EQ(battle.map->TerrainObjects().GetAs<GroundObject>(0)->revealed, 0);
    battle.DeleteEvents();
    SetFoxholeWatch(&watch);
    battle.ComputeActionPhase(false);
    SetFoxholeWatch(nullptr);
    EXPECT_EQ(unit->begins, 1);
    EXPECT_EQ(unit->ticks, 2401);
    EXPECT_EQ(unit->firstTick, 0);
    EXPECT_EQ(unit->plainAfterTicks, 1);
    EXPECT_TRUE(unit->afterTicks.empty());
    EXPECT_EQ(unit->ends, 1);
    EXPECT_FALSE(battle.actionRunning);
    // Command links at 39, 199, ..., 2,279; hidden ground objects at 39,
    // 279, ..., 2,199; smoke ages at 39, 79, ..., 2,399.
    EXPECT_EQ(services.commandLinks, 15);
    EXPECT_EQ(watch.looks, 10);
    ASSERT_EQ(battle.events.Count(), 1);
    auto* smoke = battle.events.GetAs<BattleEvent>(0);
    EXPECT_EQ(smoke->kind, kBattleEventSmokeChange);
    EXPECT_EQ(smoke->smoke.remainingTicks, 10000 - 60 * 40);
    // An empty phase ends at 2,400: the smoke state is recorded one past it.
    EXPECT_EQ(smoke->tick, 2401);
    EXPECT_EQ(battle.tick, 2401);
}

TEST_F(ActionPhaseTest, EffectsPastThePhaseRunTheContinuation)
{
    struct Case {
        int32_t due;
        size_t afterTicks;
        int32_t firstAfterTick;
    };
    // Tick 2,401 resolves nothing: an effect due then waits for 2,402. One
    // due at 5,000 keeps the continuation going to 4,799 and is deleted.
    for (Case c : {Case{2401, 1, 2402}, Case{2402, 1, 2402}, Case{2500, 99, 2402}, Case{5000, 2398, 2402}}) {
        SCOPED_TRACE(c.due);
        Battle& battle = NewBattle();
        ScriptedUnit* unit = Add(battle);
        unit->onTick = [&](ScriptedUnit& self, int32_t t) {
            if (t == 100)
                battle.ScheduleEffect(&self, nullptr, c.due - 100, 0, false);
        };
        battle.ComputeActionPhase(false);
        EXPECT_EQ(unit->afterTicks.size(), c.afterTicks);
        ASSERT_FALSE(unit->afterTicks.empty());
        EXPECT_EQ(unit->afterTicks.front(), c.firstAfterTick);
        EXPECT_EQ(battle.effects.Pending().Count(), 0);
    }
}

TEST_F(ActionPhaseTest, LateSmokeStartIsResolvedAtTickOneOfTheNextPhase)
{
    Battle& battle = NewBattle();
    ScriptedUnit* unit = Add(battle);
    std::vector<int32_t> pendingAt;
    unit->onAfter = [&](ScriptedUnit& self, int32_t t) {
        if (t == 2450)
            battle.ScheduleEffect(&self, nullptr, 0, 0, true);
    };
    unit->onTick = [&](ScriptedUnit&, int32_t t) {
        // Keeps the continuation running past 2,450.
        if (t == 100)
            battle.ScheduleEffect(nullptr, nullptr, 2400, 0, false);
        if (t < 3)
            pendingAt.push_back(battle.effects.Pending().Count());
    };
    battle.ComputeActionPhase(false);
    EXPECT_EQ(battle.effects.Scheduled().Count(), 1);
    pendingAt.clear();
    unit->onAfter = nullptr;
    battle.ComputeActionPhase(false);
    // Moved in at tick 0, resolved at tick 1.
    EXPECT_EQ(pendingAt, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(battle.effects.Scheduled().Count(), 0);
}

TEST_F(ActionPhaseTest, PendingUnitTakesItsFirstTickAtTheNextTick)
{
    Battle& battle = NewBattle();
    ScriptedUnit* unit = Add(battle);
    ScriptedUnit* arrival = nullptr;
    unit->onTick = [&](ScriptedUnit&, int32_t t) {
        if (t == 700) {
            arrival = new ScriptedUnit;
            battle.AddPendingUnit(arrival);
        }
    };
    battle.ComputeActionPhase(false);
    ASSERT_NE(arrival, nullptr);
    EXPECT_EQ(arrival->firstTick, 701);
    EXPECT_EQ(arrival->ticks, 2400 - 700);
    EXPECT_EQ(battle.units.Count(), 2);
    EXPECT_EQ(battle.pendingUnits.Count(), 0);
}

// Three shots weigh 9,000: quiet for the computer's side (below 10,000),
// not for the player's (7,500 or more).
TEST_F(ActionPhaseTest, QuietTurnsCountAgainstEachSidesThreshold)
{
    Battle& battle = NewBattle();
    ScriptedUnit* german = Add(battle, SideByte::kGerman);
    ScriptedUnit* allied = Add(battle, SideByte::kAllied);
    for (ScriptedUnit* unit : {german, allied}) {
        unit->onTick = [](ScriptedUnit& self, int32_t t) {
            if (t == 10 || t == 20 || t == 30)
                GetUnitServices().CountShot(SideIndexOf(self.side));
        };
    }
    battle.quietTurns[0] = 3;
    battle.quietTurns[1] = 3;
    battle.ComputeActionPhase(false);
    EXPECT_EQ(battle.activity[0], 9000);
    EXPECT_EQ(battle.quietTurns[0], 0);
    EXPECT_EQ(battle.quietTurns[1], 4);
}

// Where more sounds overlap than voices exist, the lowest kinds go first;
// loops stay.
TEST_F(ActionPhaseTest, SoundThinningDropsTheLowestKinds)
{
    Battle& battle = NewBattle();
    // Slot 5 (ticks 100..119): kinds 24 (2 voices), 22, 8, 6 and 4; a loop
    // of kind 2 beside them.
    Sound(battle, 100, 24);
    Sound(battle, 100, 24);
    Sound(battle, 100, 22);
    Sound(battle, 105, 8);
    Sound(battle, 110, 6);
    Sound(battle, 110, 4);
    Sound(battle, 100, 2, true);
    // Heard by one side only: not counted, but dropped with its kind.
    BattleEvent* heardByOne = Sound(battle, 100, 4);
    heardByOne->sound.audible[1] = false;
    battle.ThinSoundEvents(4);
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < battle.events.Count(); ++i)
        kinds.push_back(battle.events.GetAs<BattleEvent>(i)->sound.soundKind);
    // 24 (2) + 22 (1) + 8 (1) reach four voices at kind 8: 6 and 4 go.
    EXPECT_EQ(kinds, (std::vector<int32_t>{24, 24, 22, 8, 2}));
    // With enough voices nothing goes.
    Battle& other = NewBattle();
    Sound(other, 100, 24);
    Sound(other, 100, 4);
    other.ThinSoundEvents(16);
    EXPECT_EQ(other.events.Count(), 2);
}

TEST_F(ActionPhaseTest, FeatureStatesAreRecordedAtTheEnd)
{
    PutInForce(nullptr);
    auto* battle = new Battle;
    battle->Clear();
    battle->cleared = false;
    PutInForce(battle);
    PaintBuilder paint(8, 8);
    paint.Code(3, 1, 59);
    battle->map = new BattleMap;
    ASSERT_TRUE(battle->map->LoadPaint(paint.Take()));
    ASSERT_GT(battle->map->Features().Count(), 0);
    battle->ComputeActionPhase(false);
    ASSERT_EQ(battle->events.Count(), battle->map->Features().Count());
    auto* e = battle->events.GetAs<BattleEvent>(0);
    EXPECT_EQ(e->kind, kBattleEventFeatureDamage);
    EXPECT_FLOAT_EQ(e->x, 70.0f);
    EXPECT_FLOAT_EQ(e->y, 30.0f);
    // An intact building stays intact through the playback's end.
    EXPECT_EQ(e->featureDamage.featureState, 0);
    battle->PlayToEnd();
    for (int32_t i = 0; i < battle->map->Features().Count(); ++i)
        EXPECT_EQ(battle->map->Features().GetAs<MapFeature>(i)->destroyed, 0) << i;
}

// Units that draw random numbers and record what they drew: the same seed
// gives the same events.
TEST_F(ActionPhaseTest, SameSeedGivesTheSameEvents)
{
    auto run = [&] {
        Battle& battle = NewBattle();
        SetRandomSeed(99);
        for (int32_t i = 0; i < 3; ++i) {
            ScriptedUnit* unit = Add(battle, i == 0 ? SideByte::kGerman : SideByte::kAllied);
            unit->onTick = [&battle](ScriptedUnit&, int32_t t) {
                if (RandomInt(200) != 0)
                    return;
                BattleEvent* e = battle.NewBattleEvent(RandomInt(10));
                e->kind = kBattleEventShot;
                e->x = RandomFloat(100.0f);
                (void)t;
            };
        }
        battle.ComputeActionPhase(false);
        return Describe(battle);
    };
    const std::vector<std::string> first = run();
    EXPECT_GT(first.size(), 10u);
    EXPECT_EQ(run(), first);
}

// The battle takes the map's changes: a crater of the phase is recorded, is
// gone when the playback rewinds to the start of the turn and is back at its
// end.
TEST_F(ActionPhaseTest, MapChangesOfThePhaseAreRecordedRewoundAndReplayed)
{
    Battle& battle = NewBattle();
    battle.setupPhase = false;
    ScriptedUnit* unit = Add(battle);
    unit->onTick = [&battle](ScriptedUnit&, int32_t t) {
        if (t == 300)
            battle.map->MakeCrater(55.0f, 65.0f, 2000.0f, true, false);
    };
    battle.RunActionPhase(true, false);
    int32_t craters = 0;
    for (int32_t i = 0; i < battle.events.Count(); ++i) {
        const BattleEvent* e = battle.events.At(i);
        // The crater shows a few ticks after the burst.
        if (e->kind == kBattleEventGroundObjectAdd && e->tick == 304)
            ++craters;
    }
    EXPECT_EQ(craters, 1);
    EXPECT_EQ(battle.map->GroundObjectKindAt(55.0f, 65.0f), 0);
    battle.PlayToEnd();
    EXPECT_EQ(battle.map->GroundObjectKindAt(55.0f, 65.0f), 2);
    EXPECT_TRUE(battle.playback.DrawnEffects().Count() == 0);
}

// A building that falls takes the unit upstairs with it; the map asks the
// battle, which asks the units.
TEST_F(ActionPhaseTest, ABuildingFallingOnAUnitUpstairsEliminatesIt)
{
    Battle& battle = NewBattle();
    battle.setupPhase = false;
    PaintBuilder paint(8, 8);
    paint.Code(3, 1, 59);
    DeleteAndNull(battle.map);
    battle.map = new BattleMap;
    ASSERT_TRUE(battle.map->LoadPaint(paint.Take()));
    auto* feature = battle.map->Features().GetAs<MapFeature>(0);
    ASSERT_NE(feature, nullptr);
    ScriptedUnit* upstairs = Add(battle);
    upstairs->x = feature->CentreX();
    upstairs->y = feature->CentreY();
    upstairs->heightAboveGround = 1.0f;
    upstairs->inPlay = true;
    ASSERT_TRUE(DamageMapFeature(*battle.map, *feature, 1.0e6f));
    EXPECT_FALSE(upstairs->inPlay);
    EXPECT_EQ(upstairs->heightAboveGround, 0.0f);
    // The fall is heard in the playback.
    ASSERT_GT(battle.events.Count(), 0);
    EXPECT_EQ(battle.events.At(battle.events.Count() - 1)->kind, kBattleEventSound);
}

// A minefield counts where its mines went off, within 12 of the point along
// both axes, anti-personnel or anti-tank as asked.
TEST_F(ActionPhaseTest, MinefieldsCoverTheirSquare)
{
    class Minefield : public TestUnit {
    public:
        Minefield(int32_t subtype, bool wentOff) : TestUnit(kUnitKindFortification), wentOff_(wentOff)
        {
            typeIndex = subtype;
            x = 100.0f;
            y = 100.0f;
        }
        bool MinesWentOff() const override { return wentOff_; }

    private:
        bool wentOff_;
    };
    struct Case {
        int32_t subtype;
        bool wentOff;
        float x, y;
        bool antiTank;
        bool covered;
    };
    const Case cases[] = {
        {4, true, 112.0f, 88.0f, false, true},     // the corner of the square
        {4, true, 112.01f, 100.0f, false, false},  // just past it
        {4, false, 100.0f, 100.0f, false, false},  // nothing went off there
        {4, true, 100.0f, 100.0f, true, false},    // not the mines asked for
        {5, true, 100.0f, 100.0f, true, true},
        {6, true, 90.0f, 111.0f, true, true},
        {6, true, 100.0f, 100.0f, false, false},
        {3, true, 100.0f, 100.0f, false, false},  // an ambush marker
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "subtype " << c.subtype << " at " << c.x << ", " << c.y);
        Battle& battle = NewBattle();
        battle.units.Append(new Minefield(c.subtype, c.wentOff));
        EXPECT_EQ(GetUnitServices().IsMinefieldAt(c.x, c.y, c.antiTank), c.covered);
    }
}

// What the vehicle model sets while a hit resolves ends up in the recorded
// hit, and the other small questions reach the battle.
TEST_F(ActionPhaseTest, UnitQuestionsAreAnsweredByTheBattle)
{
    Battle& battle = NewBattle();
    UnitServices& services = GetUnitServices();
    battle.weather = 3;
    EXPECT_EQ(services.Weather(), 3);
    services.AddActivity(SideIndex::kAllied);
    services.AddActivity(SideIndex::kAllied);
    EXPECT_EQ(battle.activity[1], 2);
    EXPECT_EQ(battle.activity[0], 0);

    Vehicle* tank = Tank(battle.units, kPanzerIvH, kForceGermanArmy, 100.0f, 100.0f);
    tank->inPlay = true;
    Vehicle sherman;
    sherman.InitFromType(kShermanM4, kForceUsArmy, 2, 0.0f, 0.0f, 0.0f);
    const int32_t gun = sherman.Type().mainWeapon;
    int32_t withOutcome = 0;
    int32_t hits = 0;
    for (int32_t shot = 0; shot < 20; ++shot) {
        ScheduledEffect* e = battle.ScheduleEffect(nullptr, tank, 0, 0, false);
        e->effectKind = 3;
        e->weapon = gun;
        e->ammoKind = kAmmoAp;
        e->value = 1.0f;
        e->hitUnit = tank;
        e->sourcePoint[0] = 400.0f;
        e->sourcePoint[1] = 100.0f;
        e->impactPoint[0] = 100.0f;
        e->impactPoint[1] = 100.0f;
        battle.effects.ResolveDue(battle.tick);
        for (int32_t i = 0; i < battle.events.Count(); ++i) {
            const BattleEvent* event = battle.events.At(i);
            if (event->kind != kBattleEventVehicleHit)
                continue;
            ++hits;
            const uint8_t* o = event->vehicleHit.outcome;
            if (o[kOutcomePenetrated + 1] || o[kOutcomeRicochet + 1] || o[kOutcomeShattered + 1])
                ++withOutcome;
        }
        battle.DeleteEvents();
        tank->inPlay = true;
    }
    EXPECT_EQ(hits, 20);
    EXPECT_GT(withOutcome, 0);
}

// The sound thinning counts on a fixed number of voices: a machine whose
// sound card gives few voices computes the same turn as one without sound.
TEST_F(ActionPhaseTest, TheComputedTurnDoesNotDependOnTheSoundManager)
{
    auto run = [&](int32_t thinAgain) {
        Battle& battle = NewBattle();
        ScriptedUnit* unit = Add(battle);
        unit->onTick = [&battle](ScriptedUnit&, int32_t t) {
            if (t % 20 == 0 && t <= 400) {
                for (int32_t kind : {24, 23, 15, 11, 8, 6, 4})
                    Sound(battle, t, kind);
            }
        };
        battle.ComputeActionPhase(false);
        if (thinAgain > 0)
            battle.ThinSoundEvents(thinAgain);
        return Describe(battle);
    };
    const std::vector<std::string> headless = run(0);
    // Three voices would have thinned the turn further.
    EXPECT_LT(run(3).size(), headless.size());

    platform::HeadlessBackend& backend = platform::InstallHeadlessBackend();
    gSoundManager = new SoundManager;
    gSoundManager->Init(backend.Audio(), GAME_BINARY_DIR, 0);
    EXPECT_TRUE(gSoundManager->IsInitialised());
    EXPECT_EQ(gSoundManager->Voices3D().Count(), 3);
    const std::vector<std::string> withSound = run(0);
    DeleteAndNull(gSoundManager);
    platform::InstallBackend(nullptr);
    EXPECT_EQ(withSound, headless);
}

}  // namespace
}  // namespace battletest
