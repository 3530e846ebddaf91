/*
 * Plays a computed action phase back against the wall clock, at 40 ticks a second. Step is the
 * frame: it turns landed shots into clouds, drops finished effects, applies the events between
 * windowStart_ and clock_, advances the units and then reads the next clock. Rewind, Seek and
 * FinishTurn move the clock, and the latter two run Step to apply what lies between. Events are
 * applied forward only, so going back means restoring the start and replaying. Shots become
 * entries of drawn_, while sounds wait in soundQueue_ for PlayQueuedSounds.
 */
#include "battle/battle_playback.h"

#include <algorithm>
#include <vector>

#include "battle/battle_codes.h"
#include "battle/battle_context.h"
#include "battle/battle_effects.h"
#include "battle/battle_events.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "map/map_changes.h"
#include "map/smoke_source.h"
#include "platform/clock.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kGoSound = 128;
constexpr int32_t kGoSoundKind = 25;
// The playback ends this long after the last event.
constexpr int32_t kEndMargin = 10;
constexpr int32_t kFlameJetType = 11;
constexpr int32_t kShortestFlameJet = 120;

uint32_t Now()
{
    return platform::TickCount();
}

// Milliseconds of playback for a clock value.
uint32_t MillisecondsOf(int32_t ticks)
{
    // A tick lasts 25 ms, so 2,400 ticks give 60,000. This must stay the inverse of the conversion
    // in Step, or a resumed playback would jump.
    return static_cast<uint32_t>(TruncateToInt32(static_cast<float>(ticks) * 25.0f));
}

// Coordinates are compared for exact equality, so an event finds a source only if it carries the
// very values the source stands at. The first match wins, and null means there is none.
SmokeSource* SmokeSourceAt(BattleMap& map, float x, float y)
{
    HandleList& sources = map.SmokeSources();
    for (int32_t i = 0; i < sources.Count(); ++i) {
        auto* source = sources.GetAs<SmokeSource>(i);
        if (source->x == x && source->y == y)
            return source;
    }
    return nullptr;
}

PlainEffectMaker gPlainMaker;
DrawnEffectMaker* gEffectMaker = &gPlainMaker;

}  // namespace

// Works once per shot, guarded by flameStarted; a second run would double the flight again. A
// flight of 40 ticks becomes 120, the minimum, and one of 70 becomes 140. The old flight stays in
// firstFlightTicks.
void ShotEffect::LengthenFlameJet()
{
    if (type != kFlameJetType || flameStarted)
        return;
    flameStarted = true;
    firstFlightTicks = flightTicks;
    flightTicks = std::max(2 * flightTicks, kShortestFlameJet);
    duration = flightTicks;
}

// The maker is not owned: whoever installs it must keep it alive until it is replaced. Null brings
// the plain maker back, so there is always one to call.
void SetDrawnEffectMaker(DrawnEffectMaker* maker)
{
    gEffectMaker = maker != nullptr ? maker : &gPlainMaker;
}

DrawnEffectMaker& GetDrawnEffectMaker()
{
    return *gEffectMaker;
}

BattlePlayback::BattlePlayback(BattleContext& battle) : battle_(battle)
{
    drawn_.Init();
    spawned_.Init();
    soundQueue_.Init();
    // The queue holds events that belong to the battle's event list, so it must never delete them.
    soundQueue_.SetNotOwning();
}

BattlePlayback::~BattlePlayback()
{
    soundQueue_.Clear(false);
    drawn_.Clear(true);
    spawned_.Clear(true);
}

int32_t BattlePlayback::EndTick() const
{
    // An empty list, or one ending before 2,400, gives 2,410; a last event at 2,500 gives 2,510.
    return battle_.Events().LastEventTick(false) + kEndMargin;
}

// Clouds go to spawned_ because Step is walking drawn_ when it calls this. They join drawn_ after
// the removal pass, so a new cloud is not tested for its end in the step that makes it.
void BattlePlayback::SpawnImpactCloud(const ShotEffect& shot)
{
    ParticleCloud* cloud = GetDrawnEffectMaker().NewCloud();
    // A tree burst takes precedence over a raised impact.
    cloud->cloudKind = shot.treeBurstCloud ? 2 : (shot.raised ? 1 : 0);
    cloud->buildingDust = false;
    for (int k = 0; k < 3; ++k)
        cloud->point[k] = shot.target[k];
    cloud->radius = shot.blastSize;
    const bool keepsRaise = shot.type == 0 || shot.type == 1 || shot.type == 2 || shot.type == 5;
    cloud->raised = keepsRaise && shot.raised;
    cloud->startTick = shot.startTick + shot.flightTicks;
    // Grenades and charges go off a while after they land.
    if (shot.type >= 8 && shot.type <= 10)
        cloud->startTick += 80;
    // A blast size of 10 gives (0.15 + 0.225) * 212 = 79.5, cut to 79 ticks.
    cloud->duration = TruncateToInt32((shot.blastSize * 0.015f + 0.225f) * 212.0f);
    cloud->Init();
    spawned_.Append(cloud);
}

// Does nothing while paused, which is why Seek and FinishTurn set kPlaying before they call it.
void BattlePlayback::Step()
{
    if (state_ == kPaused)
        return;
    for (int32_t i = 0; i < drawn_.Count(); ++i) {
        auto* effect = drawn_.GetAs<DrawnEffect>(i);
        if (!effect->IsShot())
            continue;
        const auto* shot = static_cast<const ShotEffect*>(effect);
        // Nothing marks a shot as having made its cloud. The removal pass below has to take the
        // landed shot away, or the next step would make another.
        if (shot->type < 13 && shot->explosive && clock_ >= shot->startTick + shot->flightTicks)
            SpawnImpactCloud(*shot);
    }
    // The tick this frame applies, kept because clock_ has already moved on when the end is tested
    // below.
    const int32_t clock = clock_;
    drawn_.RemoveIf(
        [clock](BaseObject* e) {
            auto* effect = static_cast<DrawnEffect*>(e);
            // Must come before the test of life, which then goes by the longer duration.
            if (effect->IsShot())
                static_cast<ShotEffect*>(effect)->LengthenFlameJet();
            return !effect->IsAliveAt(clock);
        },
        true);
    for (int32_t i = 0; i < spawned_.Count(); ++i)
        drawn_.Append(spawned_.Get(i));
    // drawn_ owns the clouds now, so they are let go here without being deleted.
    spawned_.Clear(false);

    BattleEventList& events = battle_.Events();
    for (int32_t i = 0; i < events.Count(); ++i)
        Dispatch(*events.At(i));

    HandleList& units = battle_.Units();
    for (int32_t i = 0; i < units.Count(); ++i) {
        // Runs after the events, so units advance from the states recorded for this frame. The
        // first tick stops at 2,400 while the real clock runs on: at 2,405 the unit gets 2,400 and
        // 2,405.
        if (auto* unit = dynamic_cast<Unit*>(units.Get(i)))
            unit->AdvanceTo(std::min(clock_, kLastPhaseTick), clock_, clock_ - windowStart_);
    }

    // Set before the new clock is read, so that the next window begins where this one ended and no
    // event is skipped or applied twice.
    windowStart_ = clock_;
    // 1,250 ms give tick 50. The product is taken in 64 bits, since milliseconds times 40 can
    // outgrow 32.
    clock_ = static_cast<int32_t>(static_cast<uint64_t>(Now() - startTime_) * 40 / 1000);

    // Ended only by a clock this frame has applied: a slow frame that jumps
    // past the end must still play the turn's last records before it stops.
    if (drawn_.Count() == 0 && clock >= EndTick()) {
        // Reached only when no effect is left, so a lingering cloud delays the end of the
        // playback.
        battle_.PlaySound(kGoSound, kGoSoundKind);
        BattleUnitHooks& hooks = GetBattleUnitHooks();
        for (int32_t i = 0; i < units.Count(); ++i) {
            if (auto* unit = dynamic_cast<Unit*>(units.Get(i)))
                hooks.SettleAfterPlayback(*unit);
        }
        battle_.EnableEndTurn();
        battle_.ShowTurnFigures(true);
        // Later steps now return at once, so the end is handled a single time unless the playback
        // is started again.
        state_ = kPaused;
        battle_.ResetActivityCounter(false);
        battle_.ShowPlayButton(true);
    }
    // In a jump the clock just read still counts from the old startTime_; Seek corrects it and
    // shows the time itself.
    if (!fastForward_)
        battle_.ShowClock(clock_ / 40);
    battle_.ValidateSelection();
}

// Restores units and map to the start of the turn. Drawn effects and state_ are left alone, so
// callers clear the effects themselves.
void BattlePlayback::Rewind()
{
    BattleUnitHooks& hooks = GetBattleUnitHooks();
    HandleList& units = battle_.Units();
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (auto* unit = dynamic_cast<Unit*>(units.Get(i)))
            hooks.ResetPlaybackCounters(*unit);
    }
    // The records before tick 0 give each unit its state at the start of
    // the turn (a crew made during it waits inside its vehicle), so that
    // nothing of the turn's end shows before its time.
    BattleEventList& records = battle_.Events();
    for (int32_t i = 0; i < records.Count(); ++i) {
        const BattleEvent& event = *records.At(i);
        if (event.kind == kBattleEventUnitState && event.tick < 0 && event.state.unit != nullptr)
            event.state.unit->ApplyRecordedState(event);
    }
    clock_ = 0;
    // Opens the window (-1, 0], which lets events at tick 0 play in the next step. Those before 0
    // can never fall into a window, hence the loop above.
    windowStart_ = -1;
    startTime_ = Now();
    if (BattleMap* map = battle_.Map()) {
        // The features the turn destroys paint their terrain again.
        std::vector<MapEvent> destroyed;
        BattleEventList& events = battle_.Events();
        for (int32_t i = 0; i < events.Count(); ++i) {
            if (events.At(i)->kind == kBattleEventFeatureDestroyed)
                destroyed.push_back(MapEventOf(*events.At(i)));
        }
        map->RestoreSnapshot(destroyed);
    }
    battle_.ShowTurnFigures(false);
}

// Jumps forward by applying everything after windowStart_ up to tick in a single step. To go back,
// Rewind must come first.
void BattlePlayback::Seek(int32_t tick)
{
    clock_ = tick;
    fastForward_ = true;
    const int32_t remembered = state_;
    state_ = kPlaying;
    Step();
    fastForward_ = false;
    // If the step found the end it has paused the playback, and that must stand; otherwise a
    // paused playback is paused again.
    if (state_ != kPaused)
        state_ = remembered;
    // Step has overwritten the clock from the wall time, so all three values are set anew. For
    // tick 399 the clock becomes 400, startTime_ lies 10,000 ms back and second 10 is shown.
    windowStart_ = tick;
    clock_ = tick + 1;
    startTime_ = Now() - MillisecondsOf(tick + 1);
    battle_.ShowClock((tick + 1) / 40);
}

void BattlePlayback::FinishTurn()
{
    const int32_t last = battle_.Events().LastEventTick(false);
    if (clock_ > last)
        return;
    // Whether it was paused or not, the rest of the turn applies.
    clock_ = last + 1;
    fastForward_ = true;
    state_ = kPlaying;
    Step();
    fastForward_ = false;
}

void BattlePlayback::Control(int32_t command)
{
    // A step is 400 ticks, or 10 seconds; with Shift it is 80 ticks, or 2 seconds.
    const int32_t step = battle_.IsShiftDown() ? kLastPhaseTick / 30 : kLastPhaseTick / 6;
    if (command == kBattleCommandStepBack) {
        battle_.EmptySoundHook();
        const int32_t t = clock_ - step;
        if (t <= 1) {
            command = kBattleCommandRewind;
        } else {
            battle_.SilenceSounds();
            // From 1,000 a plain step back goes to 600 by restoring the start and applying ticks 0
            // to 600 again. The effects are cleared before Seek so that none from the later time
            // remains.
            Rewind();
            ClearDrawnEffects();
            Seek(t);
        }
    }
    switch (command) {
    case kBattleCommandRewind:
        battle_.BeginRewindDisplay();
        battle_.SilenceSounds();
        Rewind();
        ClearDrawnEffects();
        battle_.RefreshPanel();
        battle_.EndRewindDisplay();
        break;
    case kBattleCommandPause:
        battle_.ResetActivityCounter(false);
        if (state_ != kPaused) {
            battle_.ShowPlayButton(true);
            state_ = kPaused;
        }
        break;
    case kBattleCommandPlay:
        battle_.ResetActivityCounter(true);
        if (state_ != kPlaying) {
            battle_.ShowPlayButton(false);
            // Wall time went on during the pause. Moving the start makes the clock continue from
            // where it stopped: at tick 400 the start is put 10,000 ms back.
            startTime_ = Now() - MillisecondsOf(clock_);
            state_ = kPlaying;
        }
        break;
    case kBattleCommandStepForward: {
        int32_t t = clock_ + step;
        const int32_t end = EndTick();
        const bool reachesEnd = t >= end;
        if (reachesEnd)
            t = end;
        // At the end the capped target may not lie ahead of windowStart_. Seeking there would set
        // the window back and apply events a second time.
        if (t > windowStart_) {
            Seek(t);
            if (reachesEnd) {
                // Again without the clouds, so that the end is found now.
                ClearDrawnEffects();
                // The first seek left windowStart_ at t, so this window is empty and no event is
                // applied twice.
                Seek(t);
            }
        }
        break;
    }
    default:
        break;
    }
    // Steps show their time inside Seek; a step back that was turned into a rewind is shown here.
    if (command == kBattleCommandRewind || command == kBattleCommandPause || command == kBattleCommandPlay)
        battle_.ShowClock(clock_ / 40);
    battle_.DeselectUnseen();
}

void BattlePlayback::Dispatch(BattleEvent& event)
{
    // Open at the start and closed at the end: after a step at 10, a step at 12 plays ticks 11 and
    // 12.
    if (!(windowStart_ < event.tick && event.tick <= clock_))
        return;
    BattleMap* map = battle_.Map();
    switch (event.kind) {
    case kBattleEventUnitState:
        if (event.state.unit != nullptr)
            event.state.unit->ApplyRecordedState(event);
        return;
    case kBattleEventShot:
        CreateShotEffect(event);
        return;
    case kBattleEventSound:
        // A jump does not play the one-shots it passes over.
        if (!fastForward_ || event.sound.looping)
            QueueSound(event);
        return;
    case kBattleEventVehicleHit:
        if (auto* vehicle = dynamic_cast<Vehicle*>(event.vehicleHit.hitUnit))
            GetBattleUnitHooks().LoadHitReport(*vehicle, event);
        return;
    default:
        break;
    }
    // Unit states, shots, sounds and hit reports work without a map; the kinds below all change
    // it.
    if (map == nullptr)
        return;
    switch (event.kind) {
    case kBattleEventFire:
        map->StartFire(event.x, event.y, false);
        break;
    case kBattleEventFeatureDestroyed:
        map->DestroyFeatureAt(event.x, event.y, event.tick);
        break;
    case kBattleEventSmokeStart:
        AddSmokeSourceFromEvent(*map, event);
        break;
    case kBattleEventSmokeEnd:
        if (SmokeSource* source = SmokeSourceAt(*map, event.x, event.y))
            map->SmokeSources().Remove(source, true);
        break;
    case kBattleEventGroundObjectAdd:
        map->AddGroundObject(MapEventOf(event));
        break;
    case kBattleEventGroundObjectRemove:
        map->RemoveMarkAt(MapEventOf(event));
        break;
    case kBattleEventGroundObjectReveal:
        map->RevealGroundObjectAt(event.x, event.y);
        break;
    case kBattleEventFeatureDamage:
        map->ApplyFeatureDamageEvent(MapEventOf(event));
        break;
    case kBattleEventSmokeChange:
        if (SmokeSource* source = SmokeSourceAt(*map, event.x, event.y)) {
            source->remainingTicks = event.smoke.remainingTicks;
            source->startTick = 0;
        }
        break;
    default:
        break;
    }
}

void BattlePlayback::QueueSound(BattleEvent& event)
{
    const int32_t side = battle_.ViewingSide() == 0 ? 0 : 1;
    // The event itself is queued, not a copy, so it must stay in the event list until the queue is
    // played or cleared. Any viewing side other than 0 uses the second flag.
    if (event.sound.audible[side])
        soundQueue_.Append(&event);
}

void BattlePlayback::PlayQueuedSounds()
{
    // Only the last loop of each unit within a frame starts.
    int32_t i = 0;
    while (i < soundQueue_.Count()) {
        const auto* event = soundQueue_.GetAs<BattleEvent>(i);
        bool later = false;
        if (event->sound.looping && event->sound.soundUnit != nullptr) {
            for (int32_t j = i + 1; j < soundQueue_.Count() && !later; ++j) {
                const auto* other = soundQueue_.GetAs<BattleEvent>(j);
                later = other->sound.looping && other->sound.soundUnit == event->sound.soundUnit;
            }
        }
        // For loops of units A, B and A again, the first is dropped and the other two play. The
        // index stays after a removal because another entry has moved into its place. One-shots
        // and loops without a unit are all kept.
        if (later)
            soundQueue_.RemoveAt(i, false);
        else
            ++i;
    }
    for (int32_t k = 0; k < soundQueue_.Count(); ++k)
        battle_.PlayRecordedSound(*soundQueue_.GetAs<BattleEvent>(k));
    soundQueue_.Clear(false);
}

// Drops only the unit's loops, its one-shots still play. Null would match the loops that have no
// unit.
void BattlePlayback::DropQueuedSounds(Unit* unit)
{
    soundQueue_.RemoveIf(
        [unit](BaseObject* e) {
            const auto* event = static_cast<BattleEvent*>(e);
            return event->sound.looping && event->sound.soundUnit == unit;
        },
        false);
}

void BattlePlayback::CreateShotEffect(const BattleEvent& s)
{
    const ShotRecord& shot = s.shot;
    ShotEffect* effect = GetDrawnEffectMaker().NewShot();
    effect->type = shot.effectType;
    effect->startTick = s.tick;
    effect->flightTicks = shot.flightTicks;
    effect->duration = shot.flightTicks;
    // A shot without flight time is never always visible, whatever the record or the shooter says.
    effect->alwaysVisible =
        (shot.alwaysVisible || (shot.shooter != nullptr && shot.shooter->FireIsVisible())) && shot.flightTicks > 0;
    effect->raised = shot.raisedImpact;
    effect->blastSize = shot.burstSize;
    effect->muzzleHeight = shot.muzzleHeight;
    effect->treeBurstCloud = shot.treeBurstCloud;
    effect->target[0] = shot.endX;
    effect->target[1] = shot.endY;
    effect->target[2] = shot.endZ;
    effect->heading = AngleOfVector(shot.endX - s.x, shot.endY - s.y);
    // Together with a type below 13, this decides whether Step makes an impact cloud; a burst size
    // of 0 makes none.
    effect->explosive = !shot.noImpactCloud && shot.burstSize > 0.0f;
    effect->shooter = shot.shooter;
    effect->hasOrigin = shot.effectType < 13;
    if (effect->hasOrigin) {
        effect->origin[0] = s.x;
        effect->origin[1] = s.y;
        effect->origin[2] = s.z;
    }
    // From here drawn_ owns the effect and deletes it on removal.
    drawn_.Append(effect);
}

void BattlePlayback::AddParticleCloud(float x, float y, bool large, int32_t start)
{
    ParticleCloud* cloud = GetDrawnEffectMaker().NewCloud();
    cloud->cloudKind = 1;
    cloud->buildingDust = true;
    cloud->raised = true;
    cloud->point[0] = x;
    cloud->point[1] = y;
    BattleMap* map = battle_.Map();
    cloud->point[2] = map != nullptr ? map->GroundHeightAt(x, y) : 0.0f;
    // The radius is 90 for a large cloud and 60 for others.
    cloud->radius = large ? 20.0f * 4.5f : 20.0f * 3.0f;
    cloud->startTick = start < 0 ? clock_ : start;
    // If the random part is 1.0, a large cloud lasts 9.5 seconds or 380 ticks, a small one 8
    // seconds or 320.
    const float seconds = RandomFloat(2.0f) + 7.0f + (large ? 1.5f : 0.0f);
    cloud->duration = TruncateToInt32(seconds * 40.0f);
    cloud->Init();
    drawn_.Append(cloud);
}

void BattlePlayback::DrawEffects()
{
    for (int32_t i = 0; i < drawn_.Count(); ++i)
        drawn_.GetAs<DrawnEffect>(i)->Draw(clock_);
}
