#include "battle/battle_playback.h"
#include "replay_test_support.h"
#include "map/ground_object.h"
#include "map/map_changes.h"
#include "map/smoke_source.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kStart = 100000;

class BattlePlaybackTest : public BattleFixture {
protected:
    void SetUp() override
    {
        BattleFixture::SetUp();
        platform::UseVirtualClock(true, kStart);
        PaintBuilder b(20, 20);
        battle.map = &UseMap(b);
        battle.map->TakeSnapshot();
    }
    void TearDown() override
    {
        playback.ClearSoundQueue();
        platform::UseVirtualClock(false);
        BattleFixture::TearDown();
    }

    BattleEvent* Event(int32_t tick, BattleEventKind kind)
    {
        BattleEvent* e = battle.events.NewEvent(tick, 0);
        e->kind = kind;
        return e;
    }
    BattleEvent* Sound(int32_t tick, Unit* unit, bool looping, int16_t number)
    {
        BattleEvent* e = Event(tick, kBattleEventSound);
        e->sound.soundUnit = unit;
        e->sound.looping = looping;
        e->sound.soundNumber = number;
        e->sound.audible[0] = e->sound.audible[1] = true;
        return e;
    }

    // Starts as the action phase leaves it, then plays in steps of the
    // given milliseconds until the playback ends; the last clock it played.
    int32_t PlayToEnd(uint32_t stepMs)
    {
        playback.Rewind();
        playback.SetState(BattlePlayback::kPlaying);
        for (int i = 0; i < 100000 && playback.State() == BattlePlayback::kPlaying; ++i) {
            playback.Step();
            platform::AdvanceVirtualClock(stepMs);
        }
        return playback.WindowStart();
    }
    // From the start to a tick of the turn by the real time passed, with
    // the events up to it applied.
    void PlayTo(int32_t tick)
    {
        playback.Rewind();
        playback.SetState(BattlePlayback::kPlaying);
        platform::AdvanceVirtualClock(static_cast<uint32_t>(tick) * 25);
        playback.Step();
        playback.Step();
        ASSERT_EQ(playback.Clock(), tick);
        ASSERT_EQ(playback.WindowStart(), tick);
    }

    BattlePlayback playback{battle};
};

TEST_F(BattlePlaybackTest, EndsTenTicksAfterTheLastEventAndNotBefore2410)
{
    struct Case {
        int32_t lastEvent;
        int32_t end;
    };
    for (Case c : {Case{1000, 2410}, Case{2600, 2610}}) {
        SCOPED_TRACE(c.lastEvent);
        battle.events.Clear(true);
        battle.sounds.clear();
        battle.endTurnEnabled = 0;
        battle.figuresShown.clear();
        Event(c.lastEvent, kBattleEventFire);
        // One tick a step: the end comes at the first clock played that
        // reaches it.
        EXPECT_EQ(PlayToEnd(25), c.end);
        EXPECT_EQ(battle.endTurnEnabled, 1);
        // The strip: the turn's start from the rewind, its end at the end.
        EXPECT_EQ(battle.figuresShown, (std::vector<bool>{false, true}));
        ASSERT_EQ(battle.sounds.size(), 1u);
        EXPECT_EQ(battle.sounds[0], std::make_pair(128, 25));
        EXPECT_TRUE(battle.playButton);
    }
}

TEST_F(BattlePlaybackTest, DoesNotEndWhileADrawnEffectLives)
{
    Event(1000, kBattleEventFire);
    playback.Rewind();
    playback.AddParticleCloud(50.0f, 50.0f, false, 2450);
    const int32_t cloudEnd = 2450 + playback.DrawnEffects().GetAs<DrawnEffect>(0)->duration;
    playback.SetState(BattlePlayback::kPlaying);
    while (playback.State() == BattlePlayback::kPlaying) {
        playback.Step();
        platform::AdvanceVirtualClock(25);
    }
    // The cloud goes at the step whose clock reaches its end; the clock then
    // moves on one tick.
    EXPECT_EQ(playback.Clock(), cloudEnd + 1);
    EXPECT_EQ(playback.DrawnEffects().Count(), 0);
}

// A slow frame whose clock jumps past the end still plays the turn's last
// records before the playback stops: a unit's state at the end must not
// depend on how fast the machine drew the frames.
TEST_F(BattlePlaybackTest, AFrameThatJumpsPastTheEndPlaysTheLastRecordsFirst)
{
    auto* unit = Join(new TestUnit(kUnitKindInfantry));
    for (uint32_t frameMs : {25u, 400u, 2000u}) {
        SCOPED_TRACE(frameMs);
        battle.events.Clear(true);
        unit->x = 10.0f;
        BattleEvent* last = Event(2405, kBattleEventUnitState);
        last->state.unit = unit;
        last->state.presence = 1;
        last->x = 77.0f;
        PlayTo(2380);
        ASSERT_EQ(unit->x, 10.0f);
        for (int i = 0; i < 1000 && playback.State() == BattlePlayback::kPlaying; ++i) {
            platform::AdvanceVirtualClock(frameMs);
            playback.Step();
        }
        EXPECT_EQ(playback.State(), BattlePlayback::kPaused);
        EXPECT_EQ(unit->x, 77.0f);
    }
}

TEST_F(BattlePlaybackTest, StepForwardNearTheEndEndsAtOnce)
{
    Event(2400, kBattleEventFire);
    PlayTo(2350);
    playback.AddParticleCloud(50.0f, 50.0f, false, 2300);  // still alive at 2410
    playback.Control(15);
    EXPECT_EQ(playback.State(), BattlePlayback::kPaused);
    EXPECT_EQ(battle.endTurnEnabled, 1);
    EXPECT_EQ(playback.WindowStart(), 2410);
    EXPECT_EQ(playback.Clock(), 2411);
    EXPECT_EQ(battle.clock, 2411 / 40);
    EXPECT_EQ(playback.DrawnEffects().Count(), 0);
}

TEST_F(BattlePlaybackTest, StepsBackAndForwardByShiftOrNot)
{
    Event(2400, kBattleEventFire);
    PlayTo(60);
    battle.shift = true;
    playback.Control(12);  // 60 - 80: back to the start instead
    EXPECT_EQ(playback.Clock(), 0);
    EXPECT_EQ(playback.WindowStart(), -1);
    EXPECT_EQ(battle.soundStops, 1);
    EXPECT_EQ(battle.panelRedraws, 1);
    EXPECT_EQ(battle.clock, 0);

    PlayTo(1000);
    battle.shift = false;
    playback.Control(12);  // 1000 - 400
    EXPECT_EQ(playback.WindowStart(), 600);
    EXPECT_EQ(playback.Clock(), 601);
    EXPECT_EQ(playback.State(), BattlePlayback::kPlaying);
    playback.Control(15);  // 601 + 400
    EXPECT_EQ(playback.Clock(), 1002);
    battle.shift = true;
    playback.Control(15);
    EXPECT_EQ(playback.Clock(), 1083);
    EXPECT_EQ(battle.deselectChecks, 4);
}

TEST_F(BattlePlaybackTest, PauseFreezesAndPlayGoesOnFromTheClock)
{
    Event(2400, kBattleEventFire);
    PlayTo(400);
    playback.Control(13);
    EXPECT_EQ(playback.State(), BattlePlayback::kPaused);
    EXPECT_TRUE(battle.playButton);
    platform::AdvanceVirtualClock(10000);
    playback.Step();
    EXPECT_EQ(playback.Clock(), 400);
    playback.Control(14);
    EXPECT_FALSE(battle.playButton);
    platform::AdvanceVirtualClock(250);
    playback.Step();
    EXPECT_EQ(playback.Clock(), 410);
}

TEST_F(BattlePlaybackTest, SeekPlaysLoopsAndSkipsOneShots)
{
    auto* tank = Join(new TestUnit(kUnitKindVehicle));
    BattleEvent* loop = Sound(100, tank, true, 20);
    Sound(150, tank, false, 21);
    Event(2400, kBattleEventFire);
    playback.Rewind();
    playback.Seek(200);
    ASSERT_EQ(playback.SoundQueue().Count(), 1);
    EXPECT_EQ(playback.SoundQueue().Get(0), loop);
    EXPECT_EQ(playback.WindowStart(), 200);
    EXPECT_EQ(playback.Clock(), 201);
    EXPECT_FALSE(playback.FastForward());
    // Played in real time, both are heard.
    playback.ClearSoundQueue();
    PlayTo(200);
    EXPECT_EQ(playback.SoundQueue().Count(), 2);
}

TEST_F(BattlePlaybackTest, OnlyTheLastLoopOfAUnitStartsInAFrame)
{
    auto* tank = Join(new TestUnit(kUnitKindVehicle));
    auto* other = Join(new TestUnit(kUnitKindVehicle));
    BattleEvent* idle = Sound(10, tank, true, 1);
    BattleEvent* shot1 = Sound(10, tank, false, 2);
    BattleEvent* otherLoop = Sound(10, other, true, 3);
    BattleEvent* moving = Sound(10, tank, true, 4);
    BattleEvent* shot2 = Sound(10, tank, false, 5);
    for (BattleEvent* e : {idle, shot1, otherLoop, moving, shot2})
        playback.QueueSound(*e);
    playback.PlayQueuedSounds();
    const std::vector<const BattleEvent*> expected = {shot1, otherLoop, moving, shot2};
    EXPECT_EQ(battle.played, expected);
    EXPECT_EQ(playback.SoundQueue().Count(), 0);

    // A unit about to go takes its loops out of the queue.
    playback.QueueSound(*idle);
    playback.QueueSound(*shot1);
    playback.DropQueuedSounds(tank);
    ASSERT_EQ(playback.SoundQueue().Count(), 1);
    EXPECT_EQ(playback.SoundQueue().Get(0), shot1);
}

TEST_F(BattlePlaybackTest, ASoundIsQueuedOnlyForTheSideThatHearsIt)
{
    BattleEvent* e = Sound(10, nullptr, false, 1);
    e->sound.audible[0] = false;
    battle.localSide = 0;
    playback.QueueSound(*e);
    EXPECT_EQ(playback.SoundQueue().Count(), 0);
    battle.localSide = 1;
    playback.QueueSound(*e);
    EXPECT_EQ(playback.SoundQueue().Count(), 1);
}

TEST_F(BattlePlaybackTest, ACraterOfThePhaseGoesAtTheRewindAndComesBackAtTheEnd)
{
    MapEvent crater;
    crater.kind = kMapEventGroundObject;
    crater.x = 55.0f;
    crater.y = 65.0f;
    crater.size = 3.0f;
    crater.changesTerrain = 1;
    battle.map->AddGroundObject(crater);
    battle.events.RecordMapEvent(300, crater);
    ASSERT_EQ(battle.map->TerrainObjects().Count(), 1);
    playback.Rewind();
    EXPECT_EQ(battle.map->TerrainObjects().Count(), 0);
    playback.SetState(BattlePlayback::kPlaying);
    playback.FinishTurn();
    EXPECT_EQ(battle.map->TerrainObjects().Count(), 1);
    EXPECT_EQ(battle.map->GroundObjectKindAt(55.0f, 65.0f), 2);
}

TEST_F(BattlePlaybackTest, SmokeEventsMakeChangeAndEndTheirSource)
{
    BattleEvent* start = Event(100, kBattleEventSmokeStart);
    start->x = 40.0f;
    start->y = 50.0f;
    start->smoke = {100, 2000, 12.0f};
    BattleEvent* change = Event(200, kBattleEventSmokeChange);
    change->x = 40.0f;
    change->y = 50.0f;
    change->smoke.remainingTicks = 640;
    BattleEvent* missed = Event(200, kBattleEventSmokeEnd);
    missed->x = 40.5f;  // no source there
    missed->y = 50.0f;
    Event(300, kBattleEventSmokeEnd)->x = 40.0f;
    battle.events.At(3)->y = 50.0f;
    Event(2400, kBattleEventFire);

    // Each rewind puts back the map's list of the start of the turn.
    PlayTo(150);
    ASSERT_EQ(battle.map->SmokeSources().Count(), 1);
    const auto* source = battle.map->SmokeSources().GetAs<SmokeSource>(0);
    EXPECT_EQ(source->startTick, 100);
    EXPECT_EQ(source->remainingTicks, 2000);
    EXPECT_EQ(source->smokeSize, 12.0f);
    PlayTo(250);
    ASSERT_EQ(battle.map->SmokeSources().Count(), 1);
    source = battle.map->SmokeSources().GetAs<SmokeSource>(0);
    EXPECT_EQ(source->remainingTicks, 640);
    EXPECT_EQ(source->startTick, 0);
    PlayTo(350);
    EXPECT_EQ(battle.map->SmokeSources().Count(), 0);
}

TEST_F(BattlePlaybackTest, ExplosiveShotLeavesACloudAtTheEndOfItsFlight)
{
    BattleEvent* shot = Event(100, kBattleEventShot);
    shot->x = 10.0f;
    shot->y = 10.0f;
    shot->shot.endX = 110.0f;
    shot->shot.endY = 10.0f;
    shot->shot.flightTicks = 20;
    shot->shot.burstSize = 2.0f;
    shot->shot.effectType = 9;  // a grenade: its cloud waits 80 ticks
    shot->shot.raisedImpact = true;
    Event(2400, kBattleEventFire);
    PlayTo(100);
    ASSERT_EQ(playback.DrawnEffects().Count(), 1);
    const auto* effect = playback.DrawnEffects().GetAs<ShotEffect>(0);
    EXPECT_TRUE(effect->explosive);
    EXPECT_TRUE(effect->hasOrigin);
    EXPECT_EQ(effect->heading, 0.0f);
    platform::AdvanceVirtualClock(20 * 25);
    playback.Step();  // the flight ends at 120
    platform::AdvanceVirtualClock(25);
    playback.Step();
    ASSERT_EQ(playback.DrawnEffects().Count(), 1);
    const auto* cloud = playback.DrawnEffects().GetAs<ParticleCloud>(0);
    EXPECT_FALSE(cloud->IsShot());
    EXPECT_EQ(cloud->startTick, 200);
    EXPECT_EQ(cloud->duration, static_cast<int32_t>((2.0f * 0.015f + 0.225f) * 212.0f));
    EXPECT_EQ(cloud->cloudKind, 1);
    EXPECT_FALSE(cloud->raised);  // grenades do not keep the raise
    EXPECT_EQ(cloud->point[0], 110.0f);
}

TEST_F(BattlePlaybackTest, UnitStatesApplyInTheirWindowOnly)
{
    auto* unit = Join(new TestUnit(kUnitKindInfantry));
    unit->inPlay = true;
    BattleEvent* state = Event(50, kBattleEventUnitState);
    state->state.unit = unit;
    state->state.presence = 1;
    state->x = 77.0f;
    state->y = 88.0f;
    Event(2400, kBattleEventFire);
    // A step applies what lies between the last clock and its own.
    PlayTo(49);
    playback.Step();
    EXPECT_NE(unit->x, 77.0f);
    platform::AdvanceVirtualClock(25);
    playback.Step();
    playback.Step();
    EXPECT_EQ(unit->x, 77.0f);
    EXPECT_EQ(unit->y, 88.0f);
}

// A rewind starts every unit's playback from before tick 0, where the
// records made as the turn begins start it: the frame at clock 0 shows the
// step of tick 0, for a unit with no such record as for one with it, and
// however far the last playback had gone.
TEST_F(BattlePlaybackTest, ARewindPlaysEveryUnitFromBeforeTickZero)
{
    auto* recorded = Join(new TestUnit(kUnitKindVehicle));
    auto* unrecorded = Join(new TestUnit(kUnitKindVehicle));
    BattleEvent* start = Event(0, kBattleEventUnitState);
    start->tick = -1;
    start->x = 50.0f;
    start->y = 40.0f;
    start->state.unit = recorded;
    start->state.presence = 0;
    start->state.speed = 0.5f;
    for (int32_t i = 0; i < kUnitWeapons; ++i)
        start->state.weapons[i].state = recorded->weaponStates[i];
    Event(2400, kBattleEventFire);
    for (int32_t pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // Where the turn left them.
        for (TestUnit* u : {recorded, unrecorded}) {
            u->tickCounter = 2400;
            u->firingTimer = 1.5f;
        }
        unrecorded->inPlay = true;
        unrecorded->x = 50.0f;
        unrecorded->y = 60.0f;
        unrecorded->heading = 0.0f;
        unrecorded->speed = 0.5f;
        PlayTo(0);
        EXPECT_FLOAT_EQ(recorded->x, 50.5f);
        EXPECT_FLOAT_EQ(unrecorded->x, 50.5f);
        EXPECT_EQ(unrecorded->firingTimer, 0.0f);
    }
}

}  // namespace
