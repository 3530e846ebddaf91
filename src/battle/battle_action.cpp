// The action phase: 60 seconds of battle in ticks of 1/40 s, recorded as
// events for the playback.
#include <cstring>

#include "battle/battle.h"
#include "battle/battle_view.h"
#include "foundation/truncate.h"
#include "game/game_session.h"
#include "game/net_protocol.h"
#include "map/battle_map.h"
#include "map/map_feature.h"
#include "media/sound_instance.h"
#include "media/sound_manager.h"
#include "net/net_session.h"
#include "units/battle_records.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle_contact.h"

namespace {

constexpr int32_t kContinuationBound = 4800;
constexpr int32_t kCommandLinkPeriod = 160;
constexpr int32_t kMapHookPeriod = 80;
constexpr int32_t kHiddenObjectPeriod = 240;
constexpr int32_t kSmokePeriod = 40;
constexpr int32_t kPeriodPhase = 39;
constexpr int32_t kQuietThresholdPlayer = 7500;
constexpr int32_t kQuietThresholdComputer = 10000;
// Sound thinning: 160 slots of 20 ticks, 26 sound kinds.
constexpr int32_t kSoundSlots = 160;
constexpr int32_t kSoundKinds = 26;
// The voices the sound thinning counts on. The sound manager's own count
// follows the machine's speed; the computed turn must not, since another
// machine, with or without sound, plays it back or computes the next one.
constexpr int32_t kThinningVoiceLimit = 16;
constexpr int32_t kPreloadedSounds = 200;

// Slots a one-shot sound of a kind lasts; 0 is not counted.
int32_t SoundSlotsOfKind(int32_t kind)
{
    switch (kind) {
    case 4:
        return 1;
    case 6: case 9: case 14: case 17: case 18: case 19:
        return 2;
    case 7: case 22:
        return 3;
    case 8: case 13: case 16: case 21:
        return 4;
    case 10: case 11:
        return 5;
    case 23:
        return 6;
    case 15:
        return 10;
    case 24:
        return 25;
    default:
        return 0;
    }
}

int32_t SoundSlot(int32_t tick)
{
    return TruncateToInt32(static_cast<float>(tick) * 2.0f * 0.025f);
}

bool IsSound(const BattleEvent* event)
{
    return event != nullptr && event->kind == kBattleEventSound;
}

}  // namespace

template <class F>
void Battle::ForEachUnit(F&& visit)
{
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = ListUnitAt(units, i))
            visit(*unit);
    }
}

void Battle::RunActionPhase(bool compute, bool waiting)
{
    PrepareActionPhase();
    if (compute)
        ComputeActionPhase(waiting);
    else
        events.SortForPlayback();
    StartPlayback(compute);
}

void Battle::PrepareActionPhase()
{
    // The fires' sounds are recorded at the start of the turn, as when the
    // screen opens: a game read back from its file records the same ones.
    tick = 0;
    if (map != nullptr)
        map->RespawnFireEffects();
    BattleView& view = GetBattleView();
    view.ShowStripControl(*this, StripControl::kGo, false);
    view.EnableEndTurn(*this, false);
    if (map != nullptr) {
        map->TakeSnapshot();
        map->FreeLosCache();
    }
}

void Battle::ComputeActionPhase(bool waiting)
{
    BeginActionPhase(waiting);
    FinishActionPhase();
}

void Battle::BeginActionPhase(bool waiting)
{
    GameSession* const session = Session();
    BattleView& view = GetBattleView();
    const bool screen = view.HasStrip(*this);
    actionRunning = true;
    if (!waiting && screen) {
        ForEachUnit([](Unit& unit) { unit.UpdateAnimation(); });
        view.DrawFrames(2);
    }
    if (session != nullptr)
        session->SeedSharedRandom();
    activity[0] = activity[1] = 0;
    selectionBeforePhase_ = selectedUnit;
    selectedUnit = nullptr;
    selectedWaypoint = -1;
    view.SetSceneState(*this, 0);
    if (screen)
        view.SetCursorVisible(false);
    UpdateProgress(0, true);
    view.ShowProgress(*this, true);

    // Smoke starts the last continuation scheduled are overdue: they join at
    // tick 0 and are resolved at tick 1, whatever tick they were meant for.
    HandleList& overdue = effects.Scheduled();
    for (int32_t i = 0; i < overdue.Count(); ++i)
        overdue.GetAs<ScheduledEffect>(i)->dueTick = 0;
    // The orders as given: later drags are held near them, and the
    // computer reads what was ordered rather than what was taken up since.
    ForEachUnit([](Unit& unit) { unit.SnapshotOrders(); });
    tick = -1;
    ForEachUnit([](Unit& unit) { unit.BeginTurn(); });
    UpdateProgress(0, true);
    tick = 0;
}

void Battle::ComputePhaseTick()
{
    if (tick < 0 || tick > kLastPhaseTick)
        return;
    effects.ResolveDue(tick);
    effects.JoinScheduled();
    JoinPendingUnits();
    {
        // The vehicles' contact grid follows them through the unit ticks.
        ContactIndexScope contacts(&units);
        ForEachUnit([](Unit& unit) { unit.Tick(); });
    }
    if (tick % kCommandLinkPeriod == kPeriodPhase)
        GetUnitServices().UpdateCommandLinks();
    if (tick % kMapHookPeriod == kPeriodPhase && map != nullptr)
        map->PeriodicTick();
    if (tick % kHiddenObjectPeriod == kPeriodPhase && map != nullptr)
        UpdateHiddenGroundObjects(*map, false);
    if (tick % kSmokePeriod == kPeriodPhase) {
        effects.AgeSmokeSources();
        UpdateProgress(tick, false);
        NetIdle();
    }
    ++tick;
}

void Battle::FinishActionPhase()
{
    GameSession* const session = Session();
    // The ticks not computed yet (all of them, for ComputeActionPhase).
    while (tick >= 0 && tick <= kLastPhaseTick)
        ComputePhaseTick();

    // The continuation runs only while effects are pending; the first tick
    // after the phase resolves none.
    ForEachUnit([](Unit& unit) { unit.AfterTurnTick(false); });
    ++tick;
    while (effects.HasPending() && tick < kContinuationBound) {
        effects.ResolveDue(tick);
        JoinPendingUnits();
        ForEachUnit([](Unit& unit) { unit.AfterTurnTick(true); });
        ++tick;
    }

    effects.DropPending();
    ForEachUnit([](Unit& unit) { unit.EndTurn(); });
    RecordFeatureStates();
    ThinSoundEvents(kThinningVoiceLimit);
    SelectUnit(selectionBeforePhase_);
    selectionBeforePhase_ = nullptr;
    events.SortForPlayback();
    tick = events.LastEventTick(true) + 1;
    effects.RecordSmokeStates();
    events.KeepStoredPrecision();
    BattleView& view = GetBattleView();
    view.ShowProgress(*this, false);
    view.SetSceneState(*this, 2);
    if (view.HasStrip(*this))
        view.SetCursorVisible(true);
    // Nothing is computed any more; the playback, when there is one, follows.
    actionRunning = false;

    const bool twoPlayers = session != nullptr && session->playerMode == 2;
    const int32_t localSide = session != nullptr ? session->localSide : 0;
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t threshold =
            side == localSide || twoPlayers ? kQuietThresholdPlayer : kQuietThresholdComputer;
        if (activity[side] < threshold)
            ++quietTurns[side];
        else
            quietTurns[side] = 0;
    }
}

void Battle::UpdateProgress(int32_t t, bool forced)
{
    GetBattleView().SetProgress(*this, t < kLastPhaseTick ? t : kLastPhaseTick, forced || t <= 0);
}

void Battle::RecordFeatureStates()
{
    if (map == nullptr)
        return;
    HandleList& features = map->Features();
    for (int32_t i = 0; i < features.Count(); ++i) {
        auto* feature = dynamic_cast<MapFeature*>(features.Get(i));
        if (feature == nullptr)
            continue;
        BattleEvent* event = NewBattleEvent(0);
        event->kind = kBattleEventFeatureDamage;
        event->x = feature->CentreX();
        event->y = feature->CentreY();
        event->featureDamage.damage = feature->damage;
        // The destroyed byte only: the playback sets it as it stands, so a
        // building's joins there would knock down every intact building.
        event->featureDamage.featureState = feature->destroyed != 0 ? 1 : 0;
    }
}

void Battle::ThinSoundEvents(int32_t voiceLimit)
{
    static int32_t counters[kSoundSlots][kSoundKinds];
    int32_t cutOff[kSoundSlots] = {};
    std::memset(counters, 0, sizeof counters);
    for (int32_t i = 0; i < events.Count(); ++i) {
        BattleEvent* event = events.At(i);
        if (!IsSound(event) || !event->sound.audible[0] || !event->sound.audible[1])
            continue;
        const int32_t s = SoundSlot(event->tick);
        const int32_t k = event->sound.soundKind;
        if (k < 0 || k >= kSoundKinds)
            continue;
        int32_t d = 0;
        if (event->sound.looping) {
            if (event->sound.soundUnit == nullptr) {
                d = kSoundSlots - 1 - s;
            } else {
                for (int32_t j = i + 1; j < events.Count(); ++j) {
                    BattleEvent* next = events.At(j);
                    if (IsSound(next) && next->sound.looping && next->sound.soundUnit == event->sound.soundUnit) {
                        d = SoundSlot(next->tick) - (s + 1);
                        break;
                    }
                }
            }
        } else {
            d = SoundSlotsOfKind(k);
        }
        if (d == 0 || s >= kSoundSlots)
            continue;
        for (int32_t n = d - 1; n >= 0; --n) {
            if (s + n >= 0 && s + n < kSoundSlots)
                ++counters[s + n][k];
        }
        if (s > 0)
            ++counters[s - 1][k];
    }
    for (int32_t slot = kSoundSlots - 1; slot >= 0; --slot) {
        int32_t sum = 0;
        for (int32_t k = kSoundKinds - 1; k >= 1; --k) {
            if (counters[slot][k] == 0)
                continue;
            const int32_t limit = MaxVoicesForSoundKind(RemapSoundKind(k));
            sum += counters[slot][k] < limit ? counters[slot][k] : limit;
            if (sum >= voiceLimit) {
                cutOff[slot] = k;
                break;
            }
        }
    }
    events.RemoveIf(
        [&](BaseObject* element) {
            auto* event = static_cast<BattleEvent*>(element);
            if (!IsSound(event) || event->sound.looping)
                return false;
            const int32_t s = SoundSlot(event->tick);
            return s >= 0 && s < kSoundSlots && event->sound.soundKind < cutOff[s];
        },
        true);
}

void Battle::StartPlayback(bool computed)
{
    GameSession* const session = Session();
    BattleView& view = GetBattleView();
    if (session != nullptr && view.HasStrip(*this))
        host_->SetScreenMode(kScreenModePlayback);
    playback.SetState(BattlePlayback::kPlaying);
    if (host_ != nullptr)
        host_->ResetActivityCounter(true);
    view.ShowStripControl(*this, StripControl::kPlay, false);
    const bool netPlayback = session != nullptr && session->sessionState == kNetStateExchangeDone;
    view.ShowStripControl(*this, StripControl::kPlayback, !netPlayback);
    view.ShowClock(*this, 0);
    if (gSoundManager != nullptr && session != nullptr && (session->localSide == 0 || session->localSide == 1)) {
        int32_t numbers[kPreloadedSounds];
        uint8_t variants[kPreloadedSounds];
        int32_t count = 0;
        for (int32_t i = 0; i < events.Count() && count < kPreloadedSounds; ++i) {
            BattleEvent* event = events.At(i);
            if (!IsSound(event) || !event->sound.audible[session->localSide])
                continue;
            numbers[count] = event->sound.soundNumber;
            variants[count] = event->sound.looping ? 1 : 0;
            ++count;
        }
        gSoundManager->PreloadSounds(count, numbers, variants);
    }
    actionRunning = false;
    playback.Rewind();
    if (computed && !netPlayback)
        playback.Step();
    else
        playback.Control(kBattleCommandPause);
}
